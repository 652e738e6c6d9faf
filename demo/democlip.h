#pragma once

#include <QByteArray>
#include <QList>

// One camera's clip in the server's media packets: the format header, the parameter sets and
// one packet per picture. The clip plays in a loop; each frame is sent with a fresh timestamp.
class DemoClip
{
public:
    static constexpr int Width = 640;
    static constexpr int Height = 360;
    static constexpr int FramesPerSecond = 15;

    DemoClip() = default;
    // Cuts an H.264 elementary stream into packets; the clip is empty when it holds no picture.
    explicit DemoClip(const QByteArray &annexB);

    bool isEmpty() const { return m_frames.isEmpty(); }
    int frameCount() const { return int(m_frames.size()); }
    // The packets a stream opens with.
    QByteArray opening() const { return m_header + m_parameters; }
    bool isKeyFrame(int index) const;
    // Frame `index` stamped with `micros` (microseconds since the epoch).
    QByteArray frame(int index, qint64 micros) const;

private:
    QByteArray m_header;
    QByteArray m_parameters;
    QList<QByteArray> m_frames;
};
