/*
 * Synthesises a two-burst click and plays it through an audio sink that deletes itself afterwards.
 * play() first tries the replaceable player and makes the samples only when none is set and the
 * default device takes their format. once() wraps a play call so that it fires a single time.
 */
#include "mosaic/shuttersound.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QPointer>
#include <QtEndian>

#include <cmath>
#include <memory>

namespace {

ShutterSound::Player &player()
{
    // Built on first use, so setPlayer() works however early it is called.
    static ShutterSound::Player current;
    return current;
}

} // namespace

std::function<void()> ShutterSound::once(QObject *owner, const std::function<void()> &play)
{
    QPointer<QObject> alive = owner;
    // Copies of the returned call-back share this flag, so one call through any of them uses up
    // the single play.
    auto played = std::make_shared<bool>(false);
    return [alive, played, play] {
        if (alive && !*played && play) {
            *played = true;
            play();
        }
    };
}

void ShutterSound::setPlayer(const Player &next)
{
    player() = next;
}

QByteArray ShutterSound::samples()
{
    // The opening and the closing of the shutter, 60 ms apart.
    const int total = SampleRate * 120 / 1000;
    // 120 ms at 22050 Hz are 2646 samples, and the second burst starts at sample 1323.
    const int second = SampleRate * 60 / 1000;
    QByteArray pcm(total * 2, Qt::Uninitialized);
    quint32 noise = 0x2545F491u;
    for (int i = 0; i < total; ++i) {
        // Unsigned arithmetic wraps by definition, and the fixed seed makes each call return the
        // same bytes.
        noise = noise * 1664525u + 1013904223u;
        const double white = double(int(noise >> 16) - 32768) / 32768.0;
        const int since = i < second ? i : i - second;
        // The level falls by a factor e every 8 ms, so the first burst has all but died out when
        // the second begins. The peak of 0.8 keeps the value within 16 bits.
        const double envelope = std::exp(-double(since) / (SampleRate * 0.008)) * (i < second ? 0.8 : 0.6);
        const qint16 value = qint16(std::lround(white * envelope * 32767.0));
        qToLittleEndian(value, pcm.data() + 2 * i);
    }
    return pcm;
}

void ShutterSound::play(QObject *parent)
{
    if (player()) {
        player()(parent);
        return;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    QAudioFormat format;
    format.setSampleRate(SampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (device.isNull() || !device.isFormatSupported(format))
        return;
    auto *sink = new QAudioSink(device, format, parent);
    // The buffer is a child of the sink: it must last as long as the sink reads from it, and goes
    // with it.
    auto *buffer = new QBuffer(sink);
    buffer->setData(samples());
    buffer->open(QIODevice::ReadOnly);
    // The sink goes once the sound has played, or failed to.
    QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State state) {
        // Idle means that the buffer has been read to its end. Deletion is deferred because the
        // sink is still emitting this signal.
        if (state == QAudio::IdleState || state == QAudio::StoppedState)
            sink->deleteLater();
    });
    sink->start(buffer);
}
