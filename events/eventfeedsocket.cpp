/*
 * Receives events over a WebSocket and watches that the connection stays up. open starts the
 * handshake, the time measurement and the repeating timer; each tick then pings, waits or asks the
 * owner through reopenRequested to call open again. Incoming text is checked, parsed into an Event
 * and passed on by signal, except for actor events.
 */
#include "events/eventfeedsocket.h"

#include "connection/omconnection.h"

#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QWebSocket>

EventFeedSocket::EventFeedSocket(QObject *parent) : QObject(parent)
{
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::Version13, this);
    m_socket->setMaxAllowedIncomingMessageSize(MaxMessageBytes);
    m_socket->setMaxAllowedIncomingFrameSize(MaxMessageBytes);
    // Closed that way, the feed is opened again by the keep-alive as after any loss.
    connect(m_socket, &QWebSocket::disconnected, m_socket, [this] {
        if (m_socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
            qWarning("Metadata feed: a message of more than %d bytes, the feed is closed",
                     MaxMessageBytes);
    }, Qt::DirectConnection);
    connect(m_socket, &QWebSocket::sslErrors, m_socket, [this](const QList<QSslError> &) {
        // Once the connection object is gone, or its chain check fails, the errors stand and the
        // handshake fails.
        if (m_connection && m_connection->isTrustedChain(m_socket->sslConfiguration().peerCertificateChain()))
            m_socket->ignoreSslErrors();
    }, Qt::DirectConnection);
    connect(m_socket, &QWebSocket::textMessageReceived, m_socket,
            [this](const QString &message) { onTextMessage(message); }, Qt::DirectConnection);
    connect(&m_keepAlive, &QTimer::timeout, this, &EventFeedSocket::keepAlive);
}

EventFeedSocket::~EventFeedSocket()
{
    m_keepAlive.stop();
    // The lambdas above use this object's members, so they are cut off before close can emit
    // signals during destruction.
    m_socket->disconnect();
    m_socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
}

void EventFeedSocket::setIntervals(int keepAliveMs, int connectTimeoutMs)
{
    m_keepAliveMs = keepAliveMs;
    m_connectTimeoutMs = connectTimeoutMs;
    // A running timer restarts with the new period; a stopped one takes it at the next open.
    if (m_keepAlive.isActive())
        m_keepAlive.start(m_keepAliveMs);
}

QUrl EventFeedSocket::socketUrl(const QUrl &url)
{
    // The live service is announced with its HTTP scheme; the socket upgrades on the same port.
    QUrl socket = url;
    if (url.scheme() == QLatin1String("http"))
        socket.setScheme(QStringLiteral("ws"));
    else if (url.scheme() == QLatin1String("https"))
        socket.setScheme(QStringLiteral("wss"));
    return socket;
}

void EventFeedSocket::open(const QNetworkRequest &request, OmConnection *connection)
{
    m_connection = connection;
    // abort drops the old connection at once, without a closing handshake, so the new open starts
    // from an unconnected socket.
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    QNetworkRequest upgrade = request;
    upgrade.setUrl(socketUrl(request.url()));
    m_socket->open(upgrade);
    m_openedAt.start();
    m_keepAlive.start(m_keepAliveMs);
}

void EventFeedSocket::close()
{
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
}

void EventFeedSocket::keepAlive()
{
    switch (m_socket->state()) {
    case QAbstractSocket::ConnectedState:
        m_socket->ping();
        return;
    case QAbstractSocket::UnconnectedState:
        emit reopenRequested();
        return;
    default:
        // A handshake slower than one period is left to finish, up to the time-out.
        if (m_openedAt.isValid() && m_openedAt.elapsed() < m_connectTimeoutMs)
            return;
        // Aborting first means the owner finds the socket unconnected when it reacts to the
        // signal.
        m_socket->abort();
        emit reopenRequested();
        return;
    }
}

void EventFeedSocket::onTextMessage(const QString &message)
{
    const QByteArray bytes = message.toUtf8();
    if (!Event::isEventMessage(bytes)) {
        qDebug("Metadata feed: a message that is no event object is dropped");
        return;
    }
    const Event event(bytes);
    // The dot counts: "Actor.x" is dropped, a plain "actor" passes.
    if (event.type().startsWith(QLatin1String("actor."), Qt::CaseInsensitive))
        return;
    emit eventReceived(event);
}
