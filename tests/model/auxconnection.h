#pragma once

#include "fakeconnection.h"

// A fake connection that also keeps the method, body and content type of every request.
class AuxConnection : public FakeConnection
{
    Q_OBJECT

public:
    struct Sent
    {
        QString method;
        QString path;
        QByteArray body;
        QString contentType;
    };

    using FakeConnection::FakeConnection;

    QNetworkReply *request(const QUrl &url, const QString &method, const QByteArray &body,
                           const QString &contentType, QObject *receiver, const char *member) override
    {
        sent.append({method.toUpper(), url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority), body,
                     contentType});
        return FakeConnection::request(url, method, body, contentType, receiver, member);
    }

    QList<Sent> sent;
};
