/*
 * Stands in for a server connection in the model tests, so that a collection can send requests and
 * get replies without a network. A test fills the answers by path and query; request() notes the
 * request, looks its key up and returns a reply owned by this connection. Once forwardTo() has set
 * a valid address, the table is no longer consulted. Control text passed to scamdWrite() is
 * collected in lines and goes nowhere else.
 */
#pragma once

#include "cannedreply.h"

#include "omconnection.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QStringList>

// A connection of no generation: answers requests from a table of canned replies, records
// every request path and control line, and joins a cluster through the master's node list.
class FakeConnection : public OmConnection
{
    Q_OBJECT

public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
    };

    explicit FakeConnection(const OmServer &server, int nodeId = 0, QObject *parent = nullptr)
        : OmConnection(server, parent)
    {
        setNodeId(nodeId);
    }

    void answer(const QString &pathAndQuery, const Answer &answer) { answers.insert(pathAndQuery, answer); }
    // Sends the requests to a real HTTP server instead, keeping only their path and query.
    void forwardTo(const QUrl &server) { m_forward = server; }

    QStringList requests;
    QStringList lines;
    QHash<QString, Answer> answers;
    int live = 8001;
    int version = 10000;

    OmConnection *newNodeConnection(const OmServer &server, QObject *parent) override
    {
        // The new node starts with id 0 and an empty table: neither the answers nor the forward
        // address of this connection are handed on.
        return new FakeConnection(server, 0, parent);
    }
    int serverVersion() const override { return version; }
    int livePort() const override { return live; }
    int controlPort() const override { return 8003; }
    int recordsPort() const override { return 8002; }
    int permissions() const override { return 0; }
    QNetworkReply *request(const QUrl &url, const QString &method, const QByteArray &, const QString &,
                           QObject *receiver, const char *member) override
    {
        const QString key = url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority);
        requests << method.toUpper() + " " + key;
        if (m_forward.isValid()) {
            QUrl target = m_forward;
            target.setPath(url.path());
            target.setQuery(url.query());
            // The forwarded request is a GET without body, whatever the method; requests still
            // shows the method asked for.
            QNetworkReply *reply = m_network.get(QNetworkRequest(target));
            if (receiver && member)
                connect(reply, SIGNAL(finished()), receiver, member);
            return reply;
        }
        // A key that is not in the table gets a 404.
        const Answer a = answers.value(key, Answer{404, {}, QNetworkReply::ContentNotFoundError});
        auto *reply = new CannedReply(url, a.status, a.body, a.error, this);
        if (receiver && member)
            connect(reply, SIGNAL(finished()), receiver, member);
        return reply;
    }
    IndexConnection *newIndexConnection(QObject *) override { return nullptr; }
    PlayerConnection *newPlayerConnection(QObject *) override { return nullptr; }
    QString sessionCookie() const override { return {}; }
    bool hasMaps() const override { return false; }
    bool isAdministrator() const override { return false; }
    QUrl webInterfaceUrl() const override { return {}; }
    void scamdReload() override {}

public slots:
    void connectToServer() override {}
    void disconnectFromServer() override {}
    void scamdWrite(QString data) override { lines << data; }

private:
    QUrl m_forward;
    QNetworkAccessManager m_network;
};
