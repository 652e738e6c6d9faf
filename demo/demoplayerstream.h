#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QProcess;
class QTcpSocket;

// The video of one player: the HTTP/1.0 answer, then pictures of the recorded time that ffmpeg
// makes while they are shown, each followed by the status line that tells the viewer which
// recorded time it shows (a still picture, repeated for the viewer, only the first time). A
// segment is a run of pictures from one time in one direction at one speed. The picture is a
// function of the recorded time: the camera's pattern, looped every ten seconds, at the picture
// of that time, so that a paused player shows one still picture and a step shows the next; it
// carries the recorded clock, burnt in as text and as a row of bits that a test can read (the
// seconds of the day, local time).
class DemoPlayerStream : public QObject
{
    Q_OBJECT

public:
    struct Segment
    {
        QString source;     // an ffmpeg test source with its filters after a comma
        QString title;      // burnt into the picture
        qint64 start = 0;   // recorded time of the first picture, ms since the epoch
        int direction = 0;  // 1 forward, -1 backward, 0 a still picture
        double speed = 1.0; // recorded seconds per second shown
        qint64 length = 0;  // recorded ms the segment covers
        // Unrecorded spans that the pictures leave out, forward only: after `shownMs` of the
        // segment's recorded time, the clock jumps `skippedMs` ahead (an export over a gap).
        struct Skip
        {
            qint64 shownMs = 0;
            qint64 skippedMs = 0;
        };
        QList<Skip> skips;
    };

    // The row of bits: its cells, in picture pixels, from the picture's top right corner (the
    // client's status overlay covers the bottom of the picture).
    static constexpr int CodeBits = 17;
    static constexpr int CodeCell = 12;
    static constexpr int CodeMargin = 16;

    explicit DemoPlayerStream(QTcpSocket *socket, QObject *parent = nullptr);
    ~DemoPlayerStream() override;

    void show(const Segment &segment);
    // Ends the current segment; the last picture stays and the viewer is told playback stopped.
    void stop(qint64 time);

    // The recorded pictures lie 1 / FramesPerSecond apart from the epoch on: the picture of a
    // time, and the time at which a picture begins.
    static qint64 pictureOf(qint64 time);
    static qint64 pictureStart(qint64 picture);

    // Pictures go out as they are shown, or as fast as ffmpeg makes them (into a file).
    enum class Pacing { Shown, AsMade };
    // The ffmpeg arguments of a segment's pictures on the standard output, H.264; and of the
    // first picture of a segment as one JPEG.
    static QStringList arguments(const Segment &segment, Pacing pacing = Pacing::Shown);
    static QStringList pictureArguments(const Segment &segment);

signals:
    // A picture of that recorded time went out.
    void shown(qint64 time);
    // The current segment showed its last picture.
    void segmentEnded();
    void ended();

private:
    void onOutput();
    void onFinished();
    void send(const QByteArray &accessUnit);
    void stopProcess();

    QTcpSocket *m_socket;
    QProcess *m_process = nullptr;
    Segment m_segment;
    QByteArray m_buffer;
    qint64 m_frames = 0;        // pictures of the current segment sent
    qint64 m_lastMicros = 0;    // timestamp of the last picture sent
    bool m_opened = false;      // the format header and parameter sets went out
};
