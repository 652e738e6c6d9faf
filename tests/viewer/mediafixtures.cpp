/*
 * Produces media for tests and an independent reading of it to compare against. Clips are
 * generated by the external ffmpeg tool from its synthetic test sources, and the reference
 * pictures come from the same tool as one raw file that is cut into equal pieces. The coded
 * packets are read in process through libavformat instead. The packet builders at the end wrap
 * such bytes in the structures that the viewer's queues carry, so a test can go from clip to
 * decoder without a network. Failures come back as false or as empty results.
 */
#include "mediafixtures.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryFile>

#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
}

namespace MediaFixtures {

bool runProcess(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that can't be started also ends here as false, since waitForFinished fails at once
    // for it; one that runs past 60 s counts as failed too.
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
           && process.exitCode() == 0;
}

bool runFfmpeg(const QStringList &arguments, QString *errorText)
{
    QProcess process;
    // The -y matters: the reference functions pass the name of a temporary file that already
    // exists, and without it ffmpeg would not overwrite that file.
    process.start("ffmpeg", QStringList{"-y", "-hide_banner", "-loglevel", "error"} + arguments);
    if (!process.waitForFinished(60000)) {
        if (errorText)
            *errorText = "ffmpeg did not finish";
        return false;
    }
    // Filled on success as well as on failure, so a caller judges by the return value and uses the
    // text only to explain it.
    if (errorText)
        *errorText = QString::fromLocal8Bit(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool makeVideoClip(const QString &path, int width, int height, const QStringList &codecArguments)
{
    // The codec arguments stand between the input and the output path because ffmpeg applies
    // options to the file that follows them.
    return runFfmpeg(
        QStringList{"-f", "lavfi", "-i",
                    QString("testsrc=size=%1x%2:rate=25:duration=1").arg(width).arg(height)}
        + codecArguments + QStringList{path});
}

bool makeAudioVideoClip(const QString &path, const QStringList &audioArguments)
{
    return runFfmpeg(QStringList{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1",
                                 "-f", "lavfi", "-i",
                                 "sine=frequency=440:sample_rate=8000:duration=1", "-c:v", "mjpeg"}
                     + audioArguments + QStringList{path});
}

QList<QByteArray> referencePictures(const QString &path, int width, int height, bool scaled)
{
    // Opening creates the file and fixes its name; closing lets ffmpeg write to it by that name.
    // The file is removed when raw goes out of scope, after its content has been read.
    QTemporaryFile raw;
    raw.open();
    raw.close();
    QList<QByteArray> pictures;
    QStringList arguments{"-i", path};
    if (scaled)
        arguments << "-vf" << QString("scale=%1:%2:flags=fast_bilinear").arg(width).arg(height);
    if (!runFfmpeg(arguments + QStringList{"-pix_fmt", "bgra", "-sws_flags", "fast_bilinear", "-f",
                                           "rawvideo", raw.fileName()}))
        return pictures;
    QFile file(raw.fileName());
    file.open(QIODevice::ReadOnly);
    const QByteArray all = file.readAll();
    // Raw BGRA has no headers or row padding, so each picture takes four bytes per pixel: 160x120
    // gives 76800. The loop takes whole pictures only and ignores a shorter tail.
    const int size = width * height * 4;
    for (int offset = 0; offset + size <= all.size(); offset += size)
        pictures << all.mid(offset, size);
    return pictures;
}

QList<QByteArray> referencePlanarPictures(const QString &path, int width, int height)
{
    QTemporaryFile raw;
    raw.open();
    raw.close();
    QList<QByteArray> pictures;
    if (!runFfmpeg({"-i", path, "-vf",
                    QString("scale=%1:%2:flags=fast_bilinear").arg(width).arg(height), "-pix_fmt",
                    "yuv420p", "-f", "rawvideo", raw.fileName()}))
        return pictures;
    QFile file(raw.fileName());
    file.open(QIODevice::ReadOnly);
    const QByteArray all = file.readAll();
    // Each chroma plane rounds its halves up, which matters for odd sizes: 5x3 needs 15 bytes of Y
    // and 3x2 for each of U and V, 27 in all.
    const int size = width * height + 2 * ((width + 1) / 2) * ((height + 1) / 2);
    for (int offset = 0; offset + size <= all.size(); offset += size)
        pictures << all.mid(offset, size);
    return pictures;
}

StreamInfo readStream(const QString &path, bool audio)
{
    StreamInfo info;
    AVFormatContext *context = nullptr;
    // A failed open leaves no context to close, so this early return skips avformat_close_input.
    if (avformat_open_input(&context, path.toLocal8Bit().constData(), nullptr, nullptr) < 0)
        return info;
    if (avformat_find_stream_info(context, nullptr) >= 0) {
        const int index = av_find_best_stream(
            context, audio ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (index >= 0) {
            const AVCodecParameters *parameters = context->streams[index]->codecpar;
            info.sampleRate = parameters->sample_rate;
            info.channels = parameters->ch_layout.nb_channels;
            info.bitRate = int(parameters->bit_rate);
            // One packet object serves the whole loop. Its data is released by the unref in each
            // round, so the bytes are copied into the list before that.
            AVPacket *packet = av_packet_alloc();
            while (av_read_frame(context, packet) >= 0) {
                if (packet->stream_index == index)
                    info.packets << QByteArray(reinterpret_cast<const char *>(packet->data),
                                               packet->size);
                av_packet_unref(packet);
            }
            av_packet_free(&packet);
        }
    }
    avformat_close_input(&context);
    return info;
}

std::unique_ptr<VideoPacket> videoData(const QByteArray &bytes, int64_t timestamp, uint32_t flags)
{
    auto packet = std::make_unique<VideoPacket>();
    packet->type = PacketType::Data;
    packet->size = uint64_t(bytes.size());
    // The packet owns a malloc'ed copy, so the QByteArray may change or go away once the packet is
    // in a queue.
    packet->data = static_cast<uint8_t *>(malloc(size_t(bytes.size())));
    memcpy(packet->data, bytes.constData(), size_t(bytes.size()));
    packet->timestamp = timestamp;
    packet->flags = flags;
    return packet;
}

std::unique_ptr<VideoPacket> videoFormat(int32_t codec, int width, int height)
{
    auto packet = std::make_unique<VideoPacket>();
    packet->type = PacketType::Format;
    packet->format.codec = codec;
    packet->format.chroma = VideoChroma::YUV420;
    packet->format.frameRateNum = 25;
    packet->format.frameRateDen = 1;
    packet->format.codedWidth = width;
    packet->format.codedHeight = height;
    // The right and bottom edges equal the coded size, so these two edges crop nothing from the
    // picture.
    packet->format.right = width;
    packet->format.bottom = height;
    return packet;
}

std::unique_ptr<AudioPacket> audioData(const QByteArray &bytes, int64_t timestamp)
{
    auto packet = std::make_unique<AudioPacket>();
    packet->type = PacketType::Data;
    packet->size = uint64_t(bytes.size());
    packet->data = static_cast<uint8_t *>(malloc(size_t(bytes.size())));
    memcpy(packet->data, bytes.constData(), size_t(bytes.size()));
    packet->timestamp = timestamp;
    return packet;
}

std::unique_ptr<AudioPacket> audioFormat(const AudioFormat &format)
{
    auto packet = std::make_unique<AudioPacket>();
    packet->type = PacketType::Format;
    packet->format = format;
    return packet;
}

} // namespace MediaFixtures
