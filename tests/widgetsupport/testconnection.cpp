#include "testconnection.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

TestConnection::TestConnection(const OmServer &server, int nodeId, QObject *parent)
    : OmConnection(server, parent)
{
    setNodeId(nodeId);
}

OmConnection *TestConnection::newNodeConnection(const OmServer &server, QObject *parent)
{
    return new TestConnection(server, 0, parent);
}

QNetworkReply *TestConnection::request(const QUrl &url, const QString &method, const QByteArray &body,
                                       const QString &contentType, QObject *receiver, const char *member)
{
    requests << method.toUpper() + QLatin1Char(' ') + url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    // A server that answers nothing: an address no one listens on, unless a test server is set.
    QUrl target = m_forward.isValid() ? m_forward : QUrl(QStringLiteral("http://127.0.0.1:9"));
    target.setPath(url.path());
    target.setQuery(url.query());
    QNetworkRequest request(target);
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    auto *manager = findChild<QNetworkAccessManager *>();
    if (!manager)
        manager = new QNetworkAccessManager(this);
    QNetworkReply *reply = manager->sendCustomRequest(request, method.toUpper().toLatin1(), body);
    if (receiver && member)
        connect(reply, SIGNAL(finished()), receiver, member);
    return reply;
}
