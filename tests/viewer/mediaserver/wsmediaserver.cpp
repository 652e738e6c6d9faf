/*
 * Accepts WebSocket clients on a free local port, keeps what each one sent in its handshake and
 * broadcasts binary messages to those still connected. Work is driven by Qt signals, so the thread
 * that owns the object must run an event loop for clients to be noticed. Handshake records stay
 * after a client leaves, while the client list shrinks.
 */
#include "wsmediaserver.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QRegularExpression>
#include <QWebSocket>
#include <QWebSocketServer>

WsMediaServer::WsMediaServer(const QString &password, const QSslConfiguration &ssl, QObject *parent)
    : QObject(parent),
      m_server(new QWebSocketServer(QStringLiteral("media"),
                                    ssl.isNull() ? QWebSocketServer::NonSecureMode
                                                 : QWebSocketServer::SecureMode,
                                    this)),
      m_password(password)
{
    if (!ssl.isNull())
        m_server->setSslConfiguration(ssl);
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QWebSocketServer::newConnection, this, &WsMediaServer::onNewConnection);
}

WsMediaServer::~WsMediaServer()
{
    closeClients();
}

quint16 WsMediaServer::port() const
{
    return m_server->serverPort();
}

void WsMediaServer::onNewConnection()
{
    while (QWebSocket *client = m_server->nextPendingConnection()) {
        Handshake handshake;
        handshake.request = client->request();
        const QString wsse = QString::fromLatin1(handshake.request.rawHeader("X-WSSE"));
        // Picks one quoted value from the header: Username="bob" yields bob, and a field that is
        // absent yields an empty string.
        auto field = [&wsse](const char *name) {
            const QRegularExpression re(QStringLiteral("%1=\"([^\"]*)\"").arg(QLatin1String(name)));
            return re.match(wsse).captured(1);
        };
        handshake.user = field("Username");
        handshake.nonce = field("Nonce");
        handshake.created = field("Created");
        // The digest recomputed from what was received.
        const QByteArray expected =
            QCryptographicHash::hash((handshake.nonce + handshake.created + m_password).toLatin1(),
                                     QCryptographicHash::Sha1)
                .toBase64();
        // The nonce enters the hash as the text found in the header, without base64 decoding, so
        // the client must hash that same text.
        handshake.digestValid = !wsse.isEmpty() && field("PasswordDigest").toLatin1() == expected;
        m_handshakes.append(handshake);
        m_clients.append(client);
        connect(client, &QWebSocket::disconnected, this, [this, client] {
            m_clients.removeAll(client);
            client->deleteLater();
        });
    }
}

void WsMediaServer::send(const QByteArray &message)
{
    for (QWebSocket *client : std::as_const(m_clients))
        client->sendBinaryMessage(message);
}

void WsMediaServer::sendAll(const QList<QByteArray> &messages)
{
    for (const QByteArray &m : messages)
        send(m);
}

void WsMediaServer::closeClients()
{
    // The list is emptied and the disconnected handler is detached before closing; otherwise the
    // handler would alter the list and schedule a second deletion.
    const QList<QWebSocket *> clients = m_clients;
    m_clients.clear();
    for (QWebSocket *client : clients) {
        client->disconnect(this);
        client->close();
        client->deleteLater();
    }
}
