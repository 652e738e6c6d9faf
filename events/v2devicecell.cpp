#include "v2devicecell.h"

#include "livelistwidget.h"
#include "v12connection.h"

#include <QJsonDocument>
#include <QNetworkRequest>
#include <QTimer>
#include <QWebSocket>

V2DeviceCell::V2DeviceCell(const QSharedPointer<Context> &context, QWidget *parent) : DeviceCell(context, parent)
{
    m_keepAliveTimer = new QTimer(this);
    connect(m_keepAliveTimer, &QTimer::timeout, this, &V2DeviceCell::keepAlive);
}

V2DeviceCell::~V2DeviceCell()
{
    m_keepAliveTimer->stop();
    if (m_socket) {
        m_socket->disconnect();
        m_socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
    }
}

void V2DeviceCell::startFeed()
{
    if (m_socket)
        return;
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::Version13, this);
    connect(m_socket, &QWebSocket::sslErrors, this, &V2DeviceCell::onSslErrors);
    connect(m_socket, &QWebSocket::textMessageReceived, m_socket,
            [this](const QString &text) { onTextMessage(text); }, Qt::DirectConnection);
    connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this](QAbstractSocket::SocketError) {
        qDebug("V2DeviceCell: event socket of %s: %s", qPrintable(sourceId()), qPrintable(m_socket->errorString()));
    });
}

QString V2DeviceCell::feedUrl() const
{
    auto *v12 = qobject_cast<V12Connection *>(connection());
    if (!v12)
        return {};
    const ServiceEndpoint live = v12->liveService();
    return QStringLiteral("%1://%2:%3%4%5")
        .arg(live.scheme, v12->server().url().host())
        .arg(live.port)
        .arg(live.base, device().streamUrl());
}

void V2DeviceCell::openFeed()
{
    auto *v12 = qobject_cast<V12Connection *>(connection());
    if (!m_socket || !v12)
        return;
    QNetworkRequest request{QUrl(feedUrl())};
    v12->applyAuth(request);
    m_socket->open(request);
    m_keepAliveTimer->start(m_keepAliveMs);
}

void V2DeviceCell::keepAlive()
{
    if (!m_socket)
        return;
    switch (m_socket->state()) {
    case QAbstractSocket::ConnectedState:
        m_socket->ping(QByteArray());
        break;
    case QAbstractSocket::UnconnectedState:
        openFeed();
        break;
    default:
        // A handshake in progress is left to finish (or fail) on its own.
        break;
    }
}

void V2DeviceCell::stopFeed()
{
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
}

void V2DeviceCell::onTextMessage(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    // A message that holds no event object is not an event.
    if (!document.isObject()) {
        qDebug("V2DeviceCell: message without an event object dropped");
        return;
    }
    Event event(document.object());
    if (event.type().startsWith(QLatin1String("actor."), Qt::CaseInsensitive))
        return;
    liveList()->describe(event);
    liveList()->addEvent(event);
}

void V2DeviceCell::onSslErrors(const QList<QSslError> &)
{
    OmConnection *source = connection();
    if (source && source->isTrustedChain(m_socket->sslConfiguration().peerCertificateChain()))
        m_socket->ignoreSslErrors();
}
