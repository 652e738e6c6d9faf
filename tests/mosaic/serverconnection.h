/*
 * Rewrites each request to the scheme, host and port of a test server, keeping its path and query,
 * and logs it in requests before sending.
 */
#pragma once

#include "fakeconnection.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

// A fake connection that sends every request, whatever its method, with its body to a test
// server.
class ServerConnection : public FakeConnection
{
public:
    // Static because it feeds the base constructor, which runs before m_server exists. The id is
    // fixed, so connections built separately describe the same server.
    static OmServer record(const QUrl &url)
    {
        OmServer server;
        server.setId(QUuid::fromString(QStringLiteral("{3c1f7a52-8d9e-4b0a-9c1d-2e3f4a5b6c7d}")));
        server.setName(QStringLiteral("Main"));
        server.setUrl(url);
        return server;
    }

    explicit ServerConnection(const QUrl &server) : FakeConnection(record(server)), m_server(server) {}

    QNetworkReply *request(const QUrl &url, const QString &method, const QByteArray &body, const QString &type,
                           QObject *receiver, const char *member) override
    {
        requests << method.toUpper() + " " + url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority);
        QUrl target = m_server;
        // Path and query are copied in encoded form and set in strict mode, so an escape such as
        // %2F reaches the server unchanged instead of turning into a slash.
        target.setPath(url.path(QUrl::FullyEncoded), QUrl::StrictMode);
        target.setQuery(url.query(QUrl::FullyEncoded), QUrl::StrictMode);
        QNetworkRequest sent(target);
        sent.setHeader(QNetworkRequest::ContentTypeHeader,
                       type.isEmpty() ? QStringLiteral("application/x-www-form-urlencoded") : type);
        QNetworkReply *reply = m_network.sendCustomRequest(sent, method.toUpper().toLatin1(), body);
        if (receiver && member)
            connect(reply, SIGNAL(finished()), receiver, member);
        return reply;
    }

private:
    QUrl m_server;
    QNetworkAccessManager m_network;
};
