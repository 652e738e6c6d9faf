#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QPointer>
#include <QString>

class OmConnection;
class QNetworkReply;
class QObject;

// The one request of a server's alarm history, newest first, as the console's lists read it page
// by page; each caller keeps its own cursor (the offset) and its pending reply.
namespace AlarmHistory {

struct Query
{
    int limit = 0;
    int offset = 0;
    // Either end left invalid leaves the span open on that side; "to" is not included.
    QDateTime from;
    QDateTime to;
    // The ids of the cameras to ask, separated by commas; empty for every camera.
    QString cameraIds;
};

struct Page
{
    // At most the limit asked: a server that sends more is not taken at its word.
    QJsonArray alarms;
    // Empty when the page was read; otherwise why it was not, which is never an empty page.
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// The most an alarm of a page may take, and what a page holds besides its alarms: a page is
// bounded by the alarms asked (ServerReply::setBound), and one past it is refused before it is
// read. A server that sent 59.5 MB for each page of twenty alarms held the window for a second
// or more at each.
constexpr qint64 MaxAlarmBytes = 16 * 1024;
constexpr qint64 PageOverheadBytes = 64 * 1024;

// Sends the query on the connection; null when the connection sends nothing (then nothing is on
// its way).
QNetworkReply *ask(OmConnection *connection, const Query &query);

// Reads the finished reply of a query of `limit` alarms.
Page read(QNetworkReply *reply, int limit);

// Drops a reply still on its way, so that its answer is never read as one.
void drop(QPointer<QNetworkReply> &pending);

} // namespace AlarmHistory
