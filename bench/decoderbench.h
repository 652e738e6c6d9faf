#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class BenchTable;

// CPU time per picture of the software decoder (decoding plus the conversion to BGRA) against
// the ffmpeg tool doing the same work on the same clip, with one thread and with its default
// threads. Ours is the decoding thread's own CPU clock; the tool's is its whole process, less a
// run that stops after the first picture (process start, probing, first picture), so that
// neither side pays for starting up.
class DecoderBench
{
public:
    struct Clip
    {
        QString name;
        QString path;
        int codec = 0; // VideoCodec
        int width = 0;
        int height = 0;
    };

    DecoderBench(BenchTable &table, int repeats);
    void run(const Clip &clip);

private:
    // Seconds of CPU per coded picture; pictures receives how many the display side took.
    double oursPerPicture(const Clip &clip, const QList<QByteArray> &packets, int &pictures);
    double ffmpegPerPicture(const Clip &clip, bool oneThread, int frames);

    BenchTable &m_table;
    int m_repeats;
};
