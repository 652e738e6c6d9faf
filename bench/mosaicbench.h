#pragma once

#include <QString>

#include <sys/types.h>

class BenchTable;

// N real viewer widgets in one window playing a live 25 fps stream, with the Qt display or the
// OpenGL display: pictures shown per wall second and viewer, CPU and resident memory per
// stream, and latency (now minus the shown picture's timestamp).
class MosaicBench
{
public:
    MosaicBench(BenchTable &table, const QString &url, const QString &streamName, pid_t xServer);
    void run(int decoderType, int viewers, int warmupMs, int windowMs);

private:
    BenchTable &m_table;
    QString m_url;
    QString m_streamName;
    pid_t m_xServer;
};
