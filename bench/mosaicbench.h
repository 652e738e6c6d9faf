#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <sys/types.h>

class BenchTable;

// N real viewer widgets in one window playing a live 25 fps stream, with the Qt display or the
// OpenGL display: pictures painted per wall second and viewer, CPU per stream and per painted
// picture, resident memory of the whole process per stream, and latency from each picture's
// timestamp to its first paint. Each run adds its rows to the table and one row to the matrix.
class MosaicBench
{
public:
    MosaicBench(BenchTable &table, pid_t xServer, const QSize &windowSize);
    // The columns of the rows run() adds to the table's matrix.
    static QStringList matrixHeader();
    void run(const QString &url, const QString &streamName, int decoderType, int viewers,
             int warmupMs, int windowMs);

private:
    BenchTable &m_table;
    pid_t m_xServer;
    QSize m_windowSize;
};
