#pragma once

#include "connection/serverreply.h"
#include "records/tagcount.h"
#include "records/tagmodel.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>

class OmConnection;
class QNetworkReply;
class TagTimeLine;

// The alarms and snapshots of a played interval, fetched from the camera's server and handed to
// the tag toolbar as whole lists: every tag page by page for an interval of at most a day, the
// counts per day for a longer one. Alarms and snapshots are two sides, each with at most one
// request in flight; a new interval cancels both, and a cancelled answer is never read.
class TagFeeds : public QObject
{
    Q_OBJECT

public:
    static constexpr int PageSize = 100;
    // A server that pages without end is stopped after this many pages of a side.
    static constexpr int MaxPages = 100;
    static constexpr qint64 DaySeconds = 86400;

    TagFeeds(TagTimeLine *toolbar, QObject *parent);

    // Starts the feeds of a new interval through the camera's connection; nothing without one.
    void refresh(OmConnection *connection, int cameraId, const QDateTime &begin, const QDateTime &end);
    void cancel();

    void fetchAlarms(const QDateTime &from, const QDateTime &to, int cameraId, int limit, int offset);
    void fetchSnapshots(const QDateTime &from, const QDateTime &to, int cameraId, int limit, int page);
    void countAlarms(const QDateTime &from, const QDateTime &to, int cameraId, int period);
    void countSnapshots(const QDateTime &from, const QDateTime &to, int cameraId, int period);

    const QList<TagModel> &tags() const { return m_tags; }
    const QList<TagCount> &tagCounts() const { return m_tagCounts; }

private:
    struct Side
    {
        QPointer<QNetworkReply> reply;
        // Raised by every request and cancellation: an answer of an older one is dropped.
        int generation = 0;
        int pages = 0;
    };

    using Query = QList<QPair<QString, QString>>;
    using Handler = std::function<void(const ServerReply::Answer &)>;

    // Sends the request on that side; the handler sees only the answer of the side's latest one.
    void get(Side &side, const QString &path, const Query &query, const Handler &handle);
    QNetworkReply *send(Side &side, const QString &path, const Query &query);
    void cancel(Side &side);
    // Adds a tag not seen yet in this interval; false for a repeat.
    bool addTag(const TagModel &tag);

    TagTimeLine *m_toolbar = nullptr;
    QPointer<OmConnection> m_connection;
    QList<TagModel> m_tags;
    QSet<QString> m_tagKeys;
    QList<TagCount> m_tagCounts;
    Side m_alarms;
    Side m_snapshots;
};
