/*
 * Keeps one WebSocket connected to the media server and passes its binary messages to the source
 * object. doConnect stores the parameters and connectSocket opens the socket, adding a password
 * digest header if there is a password. From then on a repeating timer drives the connection: it
 * pings while connected and otherwise calls connectSocket again with the stored parameters. Socket
 * signals update the state and the source. Socket and timer are used on the worker's thread, so
 * shutdown has to run there while that thread is alive.
 */
#include "wsormelianvideosourcethread.h"

#include "logger.h"
#include "wsormelianvideosource.h"

#include <QCryptographicHash>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <random>

namespace {

// 52 letters, matching the index range 0 to 51 in createNonce; the terminating null is never
// picked.
const char NonceLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// A close frame only makes sense on an open connection; a pending one is dropped.
void closeNormally(QWebSocket *socket)
{
    if (socket->state() == QAbstractSocket::ConnectedState)
        socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
    else
        socket->abort();
}

} // namespace

WSOrmelianVideoSourceThread::WSOrmelianVideoSourceThread(WSOrmelianVideoSource *source, QObject *parent)
    : QObject(parent), m_timer(new QTimer(this)), m_source(source)
{
    // The timer is a child of this object and so moves with it to the worker's thread, where
    // connectSocket starts it.
    m_timer->setInterval(TimerMillis);
    connect(m_timer, &QTimer::timeout, this, &WSOrmelianVideoSourceThread::onTimer);
}

WSOrmelianVideoSourceThread::~WSOrmelianVideoSourceThread()
{
    shutdown();
}

void WSOrmelianVideoSourceThread::shutdown()
{
    if (m_timer)
        m_timer->stop();
    if (m_socket) {
        // Signals are cut before closing, so that the close cannot call back into the source while
        // it is being destroyed. A second call, from the destructor, finds no socket and does
        // nothing more.
        m_socket->disconnect(this);
        closeNormally(m_socket);
        delete m_socket;
        m_socket = nullptr;
    }
}

QString WSOrmelianVideoSourceThread::createNonce(const QDateTime &utc)
{
    // Day, time and milliseconds give 11 digits; a random letter goes between each pair, making 21
    // characters. Digits 05123456789 could become 0a5B1c2D3e4F5g6H7i8J9.
    const QString digits = utc.toUTC().toString(QStringLiteral("ddHHmmsszzz"));
    std::random_device device;
    std::mt19937 generator(device());
    std::uniform_int_distribution<int> letter(0, 51);
    QString nonce;
    for (int i = 0; i < digits.size(); ++i) {
        nonce += digits[i];
        if (i + 1 < digits.size())
            nonce += QLatin1Char(NonceLetters[letter(generator)]);
    }
    return nonce;
}

QString WSOrmelianVideoSourceThread::createdText(const QDateTime &utc, int clockOffsetMillis)
{
    // The offset is subtracted to get server time: with an offset of 1500, a local 12:00:02.000 is
    // sent as 12:00:00.500.
    return utc.toUTC().addMSecs(-clockOffsetMillis).toString(Qt::ISODateWithMs);
}

QByteArray WSOrmelianVideoSourceThread::passwordDigest(const QString &nonce, const QString &created,
                                                       const QString &password)
{
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    // The order nonce, created, password is part of the digest, and the first two must be the very
    // strings sent in the header.
    sha1.addData(nonce.toLatin1());
    sha1.addData(created.toLatin1());
    sha1.addData(password.toLatin1());
    return sha1.result().toBase64();
}

void WSOrmelianVideoSourceThread::doConnect(const QString &url, const QString &user,
                                            const QString &password, int clockOffset)
{
    m_url = url;
    m_user = user;
    m_password = password;
    m_clockOffset = clockOffset;
    connectSocket();
}

void WSOrmelianVideoSourceThread::connectSocket()
{
    m_stopRequested = false;
    // State 1 is connecting, 2 connected, 0 closed or failed. Anything but 2 makes the next timer
    // tick connect again, so an attempt still pending by then is aborted and started anew.
    m_state = 1;
    if (m_socket) {
        m_timer->stop();
        closeNormally(m_socket);
    }
    // With an empty URL the old connection is closed and the timer stays stopped, so nothing
    // retries.
    if (m_url.isEmpty())
        return;
    m_timer->start();

    QNetworkRequest request(QUrl(m_url, QUrl::TolerantMode));
    if (!m_password.isEmpty()) {
        // One time value serves both nonce and creation text, and it is taken afresh for every
        // attempt, reconnects included.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QString nonce = createNonce(now);
        const QString created = createdText(now, m_clockOffset);
        const QByteArray digest = passwordDigest(nonce, created, m_password);
        request.setRawHeader("Authorization", "WSSE profile=\"UsernameToken\"");
        request.setRawHeader("X-WSSE",
                             QStringLiteral("UsernameToken Username=\"%1\", PasswordDigest=\"%2\", "
                                            "Nonce=\"%3\", Created=\"%4\"")
                                 .arg(m_user, QString::fromLatin1(digest), nonce, created)
                                 .toLatin1());
    }
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("OrmelianViewer"));
    request.setRawHeader("Accept", "application/vnd.ormelian.v1b");

    // The socket is created once, on the worker's thread, and reused for reconnects; connecting
    // the signals again each time would run every handler repeatedly. It has no parent, so
    // shutdown deletes it.
    if (!m_socket) {
        m_socket = new QWebSocket(QString(), QWebSocketProtocol::Version13, nullptr);
        // A message is one packet, which the HTTP carrier's buffer bounds too: a larger one closes
        // the stream instead of filling memory.
        m_socket->setMaxAllowedIncomingMessageSize(OrmelianVideoSource::BufferCapacity);
        m_socket->setMaxAllowedIncomingFrameSize(OrmelianVideoSource::BufferCapacity);
        connect(m_socket, &QWebSocket::connected, this, &WSOrmelianVideoSourceThread::onConnected);
        connect(m_socket, &QWebSocket::disconnected, this, &WSOrmelianVideoSourceThread::onDisconnected);
        connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, &WSOrmelianVideoSourceThread::onError);
        connect(m_socket, &QWebSocket::sslErrors, this, &WSOrmelianVideoSourceThread::onSslErrors);
        connect(m_socket, &QWebSocket::binaryMessageReceived, this,
                &WSOrmelianVideoSourceThread::onBinaryMessageReceived);
    }
    m_socket->open(request);
    m_source->markConnecting();
}

void WSOrmelianVideoSourceThread::closeSocket()
{
    m_timer->stop();
    if (m_socket)
        closeNormally(m_socket);
}

void WSOrmelianVideoSourceThread::onTimer()
{
    // A stopped source does not reconnect on its own; Start or restart does.
    if (!m_socket || m_stopRequested)
        return;
    if (m_state != 2)
        connectSocket();
    else
        m_socket->ping(QByteArray());
}

void WSOrmelianVideoSourceThread::onConnected()
{
    m_state = 2;
    m_source->markConnected();
    emit sendStatus(QStringLiteral("0 status 0 connect 0 0"));
}

void WSOrmelianVideoSourceThread::onDisconnected()
{
    if (m_socket && m_socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
        OMV_LOG(3, "a message of more than " + std::to_string(OrmelianVideoSource::BufferCapacity)
                       + " bytes, the stream is closed");
    // The timer keeps running after a disconnect or an error, so its next tick reconnects unless a
    // stop was requested.
    m_state = 0;
    m_source->markDisconnected();
    emit sendStatus(QStringLiteral("0 status 0 disconn 0 0"));
}

void WSOrmelianVideoSourceThread::onError(QAbstractSocket::SocketError)
{
    qDebug("onError : %s", qPrintable(m_socket ? m_socket->errorString() : QString()));
    m_state = 0;
    m_source->markDisconnected();
    emit sendStatus(QStringLiteral("0 status 0 onerror 0 0"));
}

void WSOrmelianVideoSourceThread::onSslErrors(const QList<QSslError> &errors)
{
    // Only errors about a certificate the operator accepted for this server are forgiven.
    const QList<QSslCertificate> trusted = m_source->trustedCertificates();
    // Returning without ignoring the errors lets the TLS handshake fail, which is the outcome for
    // any certificate not accepted.
    if (trusted.isEmpty() || !m_socket)
        return;
    for (const QSslError &error : errors) {
        // A single error without a certificate, or about one not in the list, is enough to refuse
        // the whole set.
        if (error.certificate().isNull() || !trusted.contains(error.certificate()))
            return;
    }
    // This only works while the signal is being handled, which holds because socket and handler
    // share a thread.
    m_socket->ignoreSslErrors(errors);
}

void WSOrmelianVideoSourceThread::onBinaryMessageReceived(const QByteArray &message)
{
    // After a stop request the message is dropped undecoded, and the socket is closed here, on its
    // own thread.
    if (m_stopRequested) {
        closeSocket();
        return;
    }
    m_source->decodeMessage(message);
}
