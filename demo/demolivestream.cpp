/*
 * Sends one viewer a camera's clip, one frame per timer tick, until the connection closes. The
 * constructor takes over the socket, writes the HTTP header and opens the first clip before the
 * timer starts, so the viewer gets header, clip opening and status ahead of any frame. Each tick
 * then asks the feeds for the camera's current key and reopens when it differs.
 */
#include "demolivestream.h"

#include "localserver/mediapacketwriter.h"

#include <QDateTime>
#include <QTime>
#include <QTcpSocket>
#include <QTimer>

DemoLiveStream::DemoLiveStream(QTcpSocket *socket, int cameraId, int streamId, const Feeds &feeds,
                               QObject *parent)
    : QObject(parent), m_socket(socket), m_cameraId(cameraId), m_streamId(streamId), m_feeds(feeds)
    , m_timer(new QTimer(this))
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::disconnected, this, &DemoLiveStream::ended);
    socket->write("HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n"
                  "Cache-Control: no-cache\r\n\r\n");
    m_startMicros = QDateTime::currentMSecsSinceEpoch() * 1000;
    open(m_feeds.clipKey(cameraId));
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &DemoLiveStream::onTick);
    m_timer->start(1000 / DemoClip::FramesPerSecond);
    onTick();
}

void DemoLiveStream::open(const QString &key)
{
    m_key = key;
    m_clip = m_feeds.clip(key);
    m_index = 0;
    m_socket->write(m_clip.opening());
    // "<time> status <camera>.<stream> connect <recording flags> <alarm>": connected, recording.
    m_socket->write(MediaPacketWriter::control(
        QStringLiteral("%1 status %2.%3 connect 1 0")
            .arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")))
            .arg(m_cameraId)
            .arg(m_streamId)
            .toLatin1()));
}

void DemoLiveStream::onTick()
{
    // The timer goes on after the viewer has left, until the object is deleted.
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    const QString key = m_feeds.clipKey(m_cameraId);
    if (key != m_key)
        open(key);
    if (m_clip.isEmpty())
        return;
    if (m_index >= m_clip.frameCount())
        m_index = 0;
    // Timestamps follow the frame count, not the timer, so that they stay evenly spaced.
    const qint64 micros = m_startMicros + m_sent * 1000000 / DemoClip::FramesPerSecond;
    ++m_sent;
    const int index = m_index++;
    if (m_socket->bytesToWrite() > MaxQueuedBytes)
        m_skipping = true;
    // Skipping ends only at a key frame, even if the queue has emptied before, because the frames
    // between build on ones that were not sent.
    if (m_skipping && !m_clip.isKeyFrame(index))
        return;
    m_skipping = false;
    m_socket->write(m_clip.frame(index, micros));
}
