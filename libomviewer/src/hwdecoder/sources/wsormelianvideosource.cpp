/*
 * Runs a media stream over a WebSocket by handing the connection work to a worker on its own Qt
 * thread. Start creates thread and worker once; later calls, like restart, store the URL and emit
 * doConnect, which is queued to that thread. The worker calls back from there with state changes
 * and messages, and the messages go through the inherited packet decoding. The destructor ends the
 * thread first, because the worker keeps a pointer to this object.
 */
#include "wsormelianvideosource.h"

#include "urltext.h"
#include "wsormelianvideosourcethread.h"

#include <QMutexLocker>
#include <QThread>

WSOrmelianVideoSource::WSOrmelianVideoSource(VideoPacketQueue *videoPackets,
                                             AudioPacketQueue *audioPackets, QObject *parent)
    : QObject(parent), OrmelianVideoSource(videoPackets, audioPackets)
{
}

WSOrmelianVideoSource::~WSOrmelianVideoSource()
{
    Stop();
    if (m_workerThread) {
        // The worker decodes into this object: it must be gone before this object is.
        if (m_workerThread->isRunning()) {
            // The socket and timer belong to the worker's thread, so they are shut down there; the
            // blocking call would deadlock if made from that same thread.
            QMetaObject::invokeMethod(m_worker, &WSOrmelianVideoSourceThread::shutdown,
                                      Qt::BlockingQueuedConnection);
            m_workerThread->quit();
            m_workerThread->wait();
        }
        delete m_worker;
        delete m_workerThread;
    }
}

std::string WSOrmelianVideoSource::statusText() const
{
    return "WSOrmelianVideoSource: url=" + withoutUserInfo(url()) + AudioVideoSource::statusText();
}

void WSOrmelianVideoSource::Start(const std::string &url)
{
    if (m_workerThread && m_worker) {
        restart(url);
        return;
    }
    storeUrl(url);
    m_running = true;
    m_workerThread = new QThread;
    m_worker = new WSOrmelianVideoSourceThread(this);
    m_worker->moveToThread(m_workerThread);
    connect(m_worker, &WSOrmelianVideoSourceThread::sendStatus, this, &WSOrmelianVideoSource::sendStatus);
    connect(this, &WSOrmelianVideoSource::doConnect, m_worker, &WSOrmelianVideoSourceThread::doConnect);
    m_workerThread->start(QThread::InheritPriority);
    requestConnect();
}

void WSOrmelianVideoSource::restart(const std::string &url)
{
    m_running = true;
    storeUrl(url);
    if (!m_worker)
        return;
    // The queued request is handled later on the worker's thread, where connectSocket clears the
    // stop flag again.
    m_worker->requestStop();
    requestConnect();
}

void WSOrmelianVideoSource::Stop()
{
    m_running = false;
    if (m_worker)
        m_worker->requestStop();
}

void WSOrmelianVideoSource::requestConnect()
{
    emit doConnect(QString::fromStdString(url()), QString::fromStdString(user()),
                   QString::fromStdString(password()), int(serverTimeOffset()));
}

void WSOrmelianVideoSource::setTrustedCertificates(const QList<QSslCertificate> &certificates)
{
    QMutexLocker lock(&m_trustMutex);
    m_trusted = certificates;
}

QList<QSslCertificate> WSOrmelianVideoSource::trustedCertificates() const
{
    // The worker reads the list during the TLS handshake while another thread may replace it, so a
    // copy is returned under the lock.
    QMutexLocker lock(&m_trustMutex);
    return m_trusted;
}

void WSOrmelianVideoSource::decodeMessage(const QByteArray &message)
{
    const auto *data = reinterpret_cast<const uint8_t *>(message.constData());
    // GetPacketLength judges against this window, so it is set first; a result of 0 or -1 drops
    // the message.
    setWindow(0, uint64_t(message.size()));
    const int64_t length = GetPacketLength(data);
    // Bytes after the packet are ignored; a message too short for its packet is dropped.
    if (length > 0 && length <= message.size())
        DecodePacket(data);
}

void WSOrmelianVideoSource::markConnecting()
{
    setConnectionState(Connecting);
}

void WSOrmelianVideoSource::markConnected()
{
    clearFlushPending();
    setConnectionState(Connected);
}

void WSOrmelianVideoSource::markDisconnected()
{
    setConnectionState(Disconnected);
}

void WSOrmelianVideoSource::sendStatus(const QString &rStatus)
{
    reportStatus(rStatus.toStdString());
}
