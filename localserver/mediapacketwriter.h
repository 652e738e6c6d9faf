#pragma once

#include <QByteArray>
#include <QList>

// Builds packets of the servers' media stream: a type byte, a big-endian length and a payload.
namespace MediaPacketWriter {

QByteArray packet(char type, const QByteArray &payload);
QByteArray videoHeader(char type, quint32 width, quint32 height, quint32 fps);
QByteArray videoFrame(char type, char subtype, qint64 timestamp, const QByteArray &frame);
QByteArray streamParameters(char type, const QByteArray &text);
QByteArray audioHeader(char codecLetter, quint8 channels, quint32 sampleRate);
QByteArray audioFrame(qint64 timestamp, const QByteArray &frame);
QByteArray jpeg(const QByteArray &image);
QByteArray metadata(char kind, quint32 seconds, quint32 micros, const QByteArray &text);
QByteArray icon(const QByteArray &image);
QByteArray control(const QByteArray &text);

// An Annex-B elementary stream (H.264 or H.265) cut into the packets a server sends: the
// format header, the parameter sets as Base64 texts, then one packet per access unit with
// timestamps 1 / fps apart from `start` (microseconds).
QList<QByteArray> fromAnnexB(char type, const QByteArray &stream, quint32 width, quint32 height,
                             quint32 fps, qint64 start);

} // namespace MediaPacketWriter
