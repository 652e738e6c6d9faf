/*
 * Sorts the packets cut from an H.264 stream by the subtype byte at offset 5: one format header,
 * one parameter packet, and the pictures, which begin with a key frame.
 */
#include "democlip.h"

#include "localserver/mediapacketwriter.h"

#include <QtEndian>

namespace {

// Type, length, subtype, then seconds and microseconds.
constexpr int SubtypeOffset = 5;
constexpr int TimestampOffset = 6;

} // namespace

DemoClip::DemoClip(const QByteArray &annexB)
{
    const QList<QByteArray> packets =
        MediaPacketWriter::fromAnnexB('H', annexB, Width, Height, FramesPerSecond, 0);
    for (const QByteArray &packet : packets) {
        const char subtype = packet.size() > SubtypeOffset ? packet.at(SubtypeOffset) : '\0';
        if (subtype == 'H')
            m_header = packet;
        else if (subtype == 'S')
            m_parameters = packet;
        else if (subtype == 'I' || subtype == 'P')
            m_frames.append(packet);
    }
    // A loop must start on a key frame, or every viewer waits for the next one.
    while (!m_frames.isEmpty() && !isKeyFrame(0))
        m_frames.removeFirst();
}

bool DemoClip::isKeyFrame(int index) const
{
    return index >= 0 && index < m_frames.size() && m_frames.at(index).at(SubtypeOffset) == 'I';
}

QByteArray DemoClip::frame(int index, qint64 micros) const
{
    QByteArray packet = m_frames.value(index);
    // An index out of range gives an empty packet, which leaves here before a stamp could be
    // written past its end.
    if (packet.size() < TimestampOffset + 8)
        return packet;
    // Bytes 6 to 9 take the seconds, 10 to 13 the rest: 2500000 becomes 2 and 500000. Only this
    // copy changes, not the stored frame.
    qToBigEndian(quint32(micros / 1000000), packet.data() + TimestampOffset);
    qToBigEndian(quint32(micros % 1000000), packet.data() + TimestampOffset + 4);
    return packet;
}
