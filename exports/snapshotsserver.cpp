/*
 * Runs one paged search at a time against a connection's snapshot service and keeps the outcome
 * for its owner to read when loaded is emitted. Success, failure and a request that could not be
 * sent end in that same signal, so the receiver needs no second path for errors. A generation
 * number ties the callbacks to the search that made them.
 */
#include "exports/snapshotsserver.h"

#include "connection/omconnection.h"
#include "connection/serverreply.h"
#include "model/omsnapshots.h"

#include <QNetworkReply>

SnapshotsServer::SnapshotsServer(OmConnection *connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
}

bool SnapshotsServer::search(const QString &cameraFilter, const QDateTime &from,
                             const QDateTime &to, int page)
{
    cancel();
    OmSnapshots *service = m_connection ? m_connection->snapshots() : nullptr;
    if (!service)
        return false;
    const quint64 generation = m_generation;
    // A failed search answers an empty page with the reason: the server then adds nothing and
    // one page, and the window tells why.
    const auto fail = [this, generation](const QString &error) {
        if (generation != m_generation)
            return;
        m_snapshots.clear();
        m_currentPage = 0;
        m_pageCount = 1;
        m_error = error;
        release();
        emit loaded();
    };
    m_reply = service->search(
        cameraFilter, from, to, page, this,
        [this, generation](const OmSnapshotList &found, const OmSnapshots::Paging &paging) {
            if (generation != m_generation)
                return;
            m_snapshots.clear();
            for (auto it = found.crbegin(); it != found.crend(); ++it)
                m_snapshots.append(*it);
            m_currentPage = paging.current;
            // A count of zero or less becomes one, so there is a page to stand on even without
            // results.
            m_pageCount = paging.count > 0 ? paging.count : 1;
            release();
            emit loaded();
        },
        -1, fail);
    // Queued, so that loaded comes after the caller has seen true and counted this search.
    if (!m_reply) {
        // The connection refused to send it.
        QMetaObject::invokeMethod(this, [fail] { fail(ServerReply::notSentText()); },
                                  Qt::QueuedConnection);
    }
    return true;
}

void SnapshotsServer::release()
{
    if (QNetworkReply *reply = m_reply.data()) {
        m_reply = nullptr;
        reply->deleteLater();
    }
}

void SnapshotsServer::cancel()
{
    // Raised before abort(), which can emit finished at once: a callback that captured 3 then
    // finds 4 and returns without touching the results.
    ++m_generation;
    m_snapshots.clear();
    m_error.clear();
    if (QNetworkReply *reply = m_reply.data()) {
        m_reply = nullptr;
        reply->abort();
        reply->deleteLater();
    }
}
