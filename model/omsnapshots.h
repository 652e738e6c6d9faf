#pragma once

#include "model/omsnapshot.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QNetworkReply;

// A server's snapshot service: searching, creating and changing snapshots. It holds no list.
class OmSnapshots : public QObject
{
    Q_OBJECT

public:
    struct Paging
    {
        qint32 count = 0;
        qint32 current = 0;
        QString first;
        QString previous;
        QString next;
        QString last;
    };

    using Completion = std::function<void(const OmSnapshot &snapshot, const QString &error)>;
    using SearchResult = std::function<void(const OmSnapshotList &snapshots, const Paging &paging)>;
    using SearchFailure = std::function<void(const QString &error)>;

    OmSnapshots(OmConnection *connection, QObject *parent = nullptr);

    OmConnection *connection() const { return m_connection; }

    virtual QUrl apiUrl() const = 0;
    virtual QUrl snapshotUrl(const OmSnapshot &snapshot) const = 0;
    virtual void create(const OmSnapshot &snapshot, const Completion &done) = 0;
    virtual void update(const OmSnapshot &snapshot, const Completion &done) = 0;
    // The reply belongs to the caller, which may abort it and deletes it. A failed search
    // (refused, unreachable, unreadable) goes to failed when one is given, so that it is not
    // taken for an empty page; without it, it reaches result as an empty page.
    virtual QNetworkReply *search(const QString &cameraFilter, const QDateTime &from,
                                  const QDateTime &to, int page, QObject *context,
                                  const SearchResult &result, int pageSize = -1,
                                  const SearchFailure &failed = SearchFailure()) = 0;

private:
    OmConnection *m_connection;
};

Q_DECLARE_METATYPE(OmSnapshots::Paging)
