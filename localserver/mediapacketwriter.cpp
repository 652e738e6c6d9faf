/*
 * Builds binary packets of a media stream, singly or from a whole elementary stream. Each specific
 * builder lays out its payload and hands it to packet(), which puts the type and length in front.
 * fromAnnexB() splits the stream at its start codes, gathers slices into pictures and wraps each
 * picture with a computed time. No state is kept between calls.
 */
#include "localserver/mediapacketwriter.h"

#include <QtEndian>

namespace MediaPacketWriter {

namespace {

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray timestamp(qint64 micros)
{
    // Two 32-bit numbers, whole seconds and the remaining microseconds: 1500000 becomes 1 and
    // 500000.
    return be32(quint32(micros / 1000000)) + be32(quint32(micros % 1000000));
}

struct NalUnit
{
    int type = 0;
    QByteArray bytes; // without the start code
};

QList<NalUnit> splitAnnexB(const QByteArray &stream, bool hevc)
{
    QList<NalUnit> units;
    int start = -1;
    for (int i = 0; i + 3 <= stream.size();) {
        const bool code3 = stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1;
        if (!code3) {
            ++i;
            continue;
        }
        if (start >= 0) {
            // A NAL unit does not end in a zero byte, so zeros here belong to the next start code.
            // In 67 AA 00 00 00 01 the three-byte code matches from the second zero, and this loop
            // drops the first, leaving 67 AA.
            int end = i;
            while (end > start && stream[end - 1] == 0)
                --end;
            units.append({0, stream.mid(start, end - start)});
        }
        start = i + 3;
        i += 3;
    }
    if (start >= 0 && start < stream.size())
        units.append({0, stream.mid(start)});
    for (NalUnit &unit : units) {
        const quint8 first = quint8(unit.bytes.isEmpty() ? 0 : unit.bytes[0]);
        // H.264 keeps the type in the low five bits (0x67 gives 7), H.265 in the six bits below
        // the top one (0x40 gives 32).
        unit.type = hevc ? (first >> 1) & 0x3F : first & 0x1F;
    }
    return units;
}

} // namespace

QByteArray packet(char type, const QByteArray &payload)
{
    // The length counts the payload alone: three payload bytes give a packet of eight bytes with a
    // length of 3.
    return QByteArray(1, type) + be32(quint32(payload.size())) + payload;
}

QByteArray videoHeader(char type, quint32 width, quint32 height, quint32 fps)
{
    return packet(type, QByteArray(1, 'H') + be32(width) + be32(height) + be32(fps));
}

QByteArray videoFrame(char type, char subtype, qint64 time, const QByteArray &frame)
{
    return packet(type, QByteArray(1, subtype) + timestamp(time) + frame);
}

QByteArray streamParameters(char type, const QByteArray &text)
{
    return packet(type, QByteArray(1, 'S') + text);
}

QByteArray audioHeader(char codecLetter, quint8 channels, quint32 sampleRate)
{
    return packet('A', QByteArray(1, 'S') + QByteArray(1, codecLetter) + QByteArray(1, char(channels))
                           + be32(sampleRate));
}

QByteArray audioFrame(qint64 time, const QByteArray &frame)
{
    return packet('A', QByteArray(1, 'A') + timestamp(time) + frame);
}

QByteArray jpeg(const QByteArray &image)
{
    return packet('J', image);
}

QByteArray metadata(char kind, quint32 seconds, quint32 micros, const QByteArray &text)
{
    return packet(kind, QByteArray(1, '\0') + be32(seconds) + be32(micros) + text);
}

QByteArray icon(const QByteArray &image)
{
    return packet('I', QByteArray(4, '\0') + image);
}

QByteArray control(const QByteArray &text)
{
    // The last payload byte is not part of the text.
    return packet('S', text + QByteArray(1, '\0'));
}

QList<QByteArray> fromAnnexB(char type, const QByteArray &stream, quint32 width, quint32 height,
                             quint32 fps, qint64 start)
{
    const bool hevc = type == '5';
    QList<QByteArray> packets{videoHeader(type, width, height, fps)};
    QList<QByteArray> parameterSets;
    QByteArray accessUnit;
    bool intra = false;
    qint64 frameIndex = 0;
    auto flush = [&] {
        if (accessUnit.isEmpty())
            return;
        // Multiplying before dividing keeps rounding from adding up: at 30 fps the offsets are 0,
        // 33333, 66666, 100000. fps must not be zero.
        const qint64 time = start + frameIndex * 1000000 / fps;
        packets.append(videoFrame(type, intra ? 'I' : 'P', time, accessUnit));
        ++frameIndex;
        accessUnit.clear();
        intra = false;
    };
    for (const NalUnit &unit : splitAnnexB(stream, hevc)) {
        const bool isParameterSet = hevc ? (unit.type >= 32 && unit.type <= 34)
                                         : (unit.type == 7 || unit.type == 8);
        const bool isPicture = hevc ? unit.type <= 31 : (unit.type >= 1 && unit.type <= 5);
        if (isParameterSet) {
            flush();
            if (parameterSets.size() < (hevc ? 3 : 2))
                parameterSets.append(unit.bytes.toBase64());
            // A size of 1 means that only the format header is out, so the parameter text is sent
            // at most once and before any frame. Sets repeated later in the stream are ignored.
            if (parameterSets.size() == (hevc ? 3 : 2) && packets.size() == 1)
                packets.append(streamParameters(type, parameterSets.join(',')));
            continue;
        }
        if (!isPicture)
            continue;
        // A new picture starts when its first slice begins at macroblock / segment 0.
        const bool firstSlice = unit.bytes.size() > (hevc ? 2 : 1)
            && (quint8(unit.bytes[hevc ? 2 : 1]) & 0x80);
        // The top bit tested is first_mb_in_slice coded as 0 in H.264, or the first-slice flag
        // after the two-byte H.265 header. Flushing comes before the slice is added, so the
        // finished picture keeps its own time and intra mark.
        if (firstSlice)
            flush();
        intra = intra || (hevc ? (unit.type >= 16 && unit.type <= 21) : unit.type == 5);
        // The explicit length is needed because the literal begins with zero bytes. Every slice
        // gets a four-byte start code, whichever form the source used.
        accessUnit += QByteArray("\0\0\0\1", 4) + unit.bytes;
    }
    // No later slice pushes out the last picture, so it is flushed here.
    flush();
    return packets;
}

} // namespace MediaPacketWriter
