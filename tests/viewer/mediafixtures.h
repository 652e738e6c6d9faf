#pragma once

#include "mediapacket.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Small media clips made at test time with the ffmpeg tool, and FFmpeg's own reading of them.
namespace MediaFixtures {

// Runs a tool; true on exit code 0.
bool runProcess(const QString &program, const QStringList &arguments);

// Runs the ffmpeg tool with the arguments (after "-y -loglevel error"); true on exit code 0.
bool runFfmpeg(const QStringList &arguments, QString *errorText = nullptr);

// A 1 s 25 fps test picture clip of the given size encoded with the given ffmpeg arguments.
bool makeVideoClip(const QString &path, int width, int height, const QStringList &codecArguments);

// A clip with test pictures and a sine tone encoded with the given audio arguments.
bool makeAudioVideoClip(const QString &path, const QStringList &audioArguments);

// The clip's pictures decoded by the ffmpeg tool, converted to BGRA as the decoder does; with
// scaled, also scaled to width x height as the decoder does.
QList<QByteArray> referencePictures(const QString &path, int width, int height, bool scaled = false);
// The same, scaled, as tightly packed YUV 4:2:0 planes (Y, U, V; chroma of half the sizes
// rounded up), as the decoder scales for a display that takes planar pictures.
QList<QByteArray> referencePlanarPictures(const QString &path, int width, int height);

// The coded packets of the first stream of the kind (video or audio) as libavformat reads
// them, and the stream's sample rate, channel count and bit rate for audio.
struct StreamInfo
{
    QList<QByteArray> packets;
    int sampleRate = 0;
    int channels = 0;
    int bitRate = 0;
};
StreamInfo readStream(const QString &path, bool audio);

// A data packet with a copy of the bytes.
std::unique_ptr<VideoPacket> videoData(const QByteArray &bytes, int64_t timestamp, uint32_t flags);
std::unique_ptr<VideoPacket> videoFormat(int32_t codec, int width, int height);
std::unique_ptr<AudioPacket> audioData(const QByteArray &bytes, int64_t timestamp);
std::unique_ptr<AudioPacket> audioFormat(const AudioFormat &format);

} // namespace MediaFixtures
