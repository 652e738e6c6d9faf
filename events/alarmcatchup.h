#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QMap>
#include <QObject>
#include <QPointer>

class OmConnection;
class QNetworkReply;

// Asks a server of the cluster, page by page, for the alarms of its history in a span of time:
// what the live list missed while the server could not be reached. One span per node at a time;
// a new span of a node drops the pages still on their way for the earlier one. A span not read
// to its end (a page that could not be asked, or whose answer could not be read) is owed: the
// next span of its node starts where it started, so that none of it is lost.
class AlarmCatchUp : public QObject
{
    Q_OBJECT

public:
    static constexpr int PageSize = 20;

    explicit AlarmCatchUp(QObject *parent = nullptr);
    ~AlarmCatchUp() override;

    // The alarms the connection's server raised from `from` up to `to`, both on the server's
    // clock, newest first, at most `maxRecords` of them.
    void ask(OmConnection *connection, const QDateTime &from, const QDateTime &to, int maxRecords);

signals:
    void received(OmConnection *connection, const QJsonArray &records);

private:
    struct Span
    {
        QPointer<OmConnection> connection;
        QDateTime from;
        QDateTime to;
        int maxRecords = 0;
        int offset = 0;
        QPointer<QNetworkReply> pending;
    };

    void askPage(int nodeId);
    void onReply(QNetworkReply *reply, int nodeId);

    // The spans being read or owed, by node id; a span read to its end leaves.
    QMap<int, Span> m_spans;
};
