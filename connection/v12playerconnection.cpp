/*
 * Carries the playback protocol over a QWebSocket and leaves the meaning of the answers to the
 * base class. connectToServer() opens the address that channelUrl() builds for the played camera,
 * and each text message received goes to handleAnswer(). Because the camera is part of that
 * address, changing it means closing the socket and opening a new one. m_reconnect holds whether
 * the channel is meant to be open, and m_pingTimer runs from a successful opening until the next
 * end or error.
 */
#include "connection/v12playerconnection.h"

#include "connection/serviceendpoint.h"
#include "connection/v12connection.h"
#include "model/omcamera.h"

#include <QDebug>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QWebSocket>

V12PlayerConnection::V12PlayerConnection(OmConnection *connection, QObject *parent)
    : LegacyPlayerConnection(connection, parent)
    , m_webSocket(new QWebSocket(QString(), QWebSocketProtocol::Version13, this))
{
    // A message is one answer line: a larger one closes the channel instead of filling memory.
    m_webSocket->setMaxAllowedIncomingMessageSize(MaxLineLength);
    // A message may arrive in several frames, so the single frame gets the same bound as the whole
    // message.
    m_webSocket->setMaxAllowedIncomingFrameSize(MaxLineLength);
    m_pingTimer.setInterval(PingIntervalMs);
    connect(&m_pingTimer, &QTimer::timeout, this, &V12PlayerConnection::pingTimeout);

    connect(m_webSocket, &QWebSocket::connected, this, &V12PlayerConnection::_onConnected);
    connect(m_webSocket, &QWebSocket::disconnected, this, &V12PlayerConnection::_onDisconnected);
    connect(m_webSocket, &QWebSocket::stateChanged, this, &PlayerConnection::stateChanged);
    connect(m_webSocket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            &V12PlayerConnection::_onError);
    connect(m_webSocket, &QWebSocket::textMessageReceived, this,
            &V12PlayerConnection::onTextMessageReceived);
    connect(m_webSocket, &QWebSocket::sslErrors, this, &V12PlayerConnection::onSslErrors);
}

// The signals are cut before abort(), which would otherwise report the end to _onDisconnected() of
// an object that is being destroyed.
V12PlayerConnection::~V12PlayerConnection()
{
    m_pingTimer.stop();
    m_webSocket->disconnect(this);
    m_webSocket->abort();
}

bool V12PlayerConnection::isOpen() const
{
    return m_webSocket->state() == QAbstractSocket::ConnectedState;
}

bool V12PlayerConnection::isReady() const
{
    return isOpen() && m_ready;
}

QAbstractSocket::SocketState V12PlayerConnection::state() const
{
    return m_webSocket->state();
}

QAbstractSocket::SocketError V12PlayerConnection::error() const
{
    return m_webSocket->error();
}

QString V12PlayerConnection::errorString() const
{
    return m_webSocket->errorString();
}

QUrl V12PlayerConnection::channelUrl() const
{
    auto *v12 = qobject_cast<V12Connection *>(m_connection);
    if (!v12)
        return QUrl();
    const ServiceEndpoint endpoint = v12->playerControlService();
    QUrl url = m_connection->server().url();
    // The handshake is authenticated by its headers; the saved credentials stay off the address.
    url.setUserInfo(QString());
    url.setScheme(endpoint.scheme);
    url.setPort(endpoint.port);
    url.setPath(endpoint.path(), QUrl::DecodedMode);
    url.setQuery(QStringLiteral("id=%1").arg(camera().id()));
    url.setFragment(QString());
    return url;
}

// The wish to be connected is noted before the checks, so it holds even when an opening is already
// under way and no second one is started.
void V12PlayerConnection::connectToServer()
{
    m_reconnect = true;
    auto *v12 = qobject_cast<V12Connection *>(m_connection);
    if (!v12 || m_webSocket->state() != QAbstractSocket::UnconnectedState)
        return;
    QNetworkRequest request(channelUrl());
    v12->applyAuth(request);
    m_webSocket->open(request);
}

void V12PlayerConnection::disconnectFromServer()
{
    // Withdrawn before close(), because closing can report the end of the socket to
    // _onDisconnected().
    m_reconnect = false;
    m_reconnectTimer->stop();
    m_webSocket->close();
}

void V12PlayerConnection::closeSocket()
{
    m_webSocket->close();
    // A socket that was not open reports no end; it is reopened all the same.
    if (m_webSocket->state() == QAbstractSocket::UnconnectedState)
        scheduleReconnect();
}

// The new reference is stored first: the reopened channel reads it through camera() when
// channelUrl() builds the address.
void V12PlayerConnection::setCameraRef(const OmCameraRef &ref)
{
    keepCameraRef(ref);
    closeSocket();
}

void V12PlayerConnection::closeStream()
{
    qDebug().noquote() << logPrefix() + "] Player stream closed";
    m_reconnect = true;
    closeSocket();
}

// Empty until m_playerId is set, since the stream is addressed by it: id 42 gives a query of
// id=42. The URL is built from nothing and takes just the host from the server's address, so the
// saved credentials do not get into it.
QString V12PlayerConnection::streamUrl() const
{
    auto *v12 = qobject_cast<V12Connection *>(m_connection);
    if (!v12 || m_playerId == 0)
        return QString();
    const ServiceEndpoint endpoint = v12->playerVideoService();
    QUrl url;
    url.setScheme(endpoint.scheme);
    url.setHost(m_connection->server().url().host(QUrl::FullyDecoded));
    url.setPort(endpoint.port);
    url.setPath(endpoint.path(), QUrl::DecodedMode);
    url.setQuery(QStringLiteral("id=%1").arg(m_playerId));
    return url.toString();
}

void V12PlayerConnection::onTextMessageReceived(QString message)
{
    qDebug().noquote() << logPrefix() + "] Player input -" << message;
    handleAnswer(message);
}

// Data for a channel that is not open is dropped, not queued for the next opening.
void V12PlayerConnection::_send(const QByteArray &data)
{
    if (!isOpen())
        return;
    qDebug().noquote() << logPrefix() + "] Player output -" << QString::fromUtf8(data);
    m_webSocket->sendTextMessage(QString::fromUtf8(data));
}

void V12PlayerConnection::pingTimeout()
{
    if (isOpen())
        m_webSocket->ping();
}

void V12PlayerConnection::_onConnected()
{
    m_pingTimer.start();
    LegacyPlayerConnection::_onConnected();
}

void V12PlayerConnection::_onDisconnected()
{
    m_pingTimer.stop();
    LegacyPlayerConnection::_onDisconnected();
}

void V12PlayerConnection::_onError(QAbstractSocket::SocketError error)
{
    // The cell says why its recordings cannot be reached (a closed port, a refused certificate).
    emit errorChanged(error);
    m_pingTimer.stop();
    // Every failed opening is tried again while the channel is meant to be open.
    if (!isOpen())
        scheduleReconnect();
}

// When this returns without ignoreSslErrors(), Qt ends the handshake and the socket does not open.
void V12PlayerConnection::onSslErrors(const QList<QSslError> &errors)
{
    // Only the chain the operator accepted for this server lets the handshake go on.
    if (m_connection
        && m_connection->isTrustedChain(m_webSocket->sslConfiguration().peerCertificateChain())) {
        m_webSocket->ignoreSslErrors();
        return;
    }
    qWarning().noquote() << logPrefix() + "] Player TLS errors, certificate chain not trusted:"
                         << errors.size();
}
