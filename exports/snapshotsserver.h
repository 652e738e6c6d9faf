#pragma once

#include "model/omsnapshot.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>

class OmConnection;
class QNetworkReply;

// One connection a snapshots window searches: the snapshots and paging of its last answered
// search, and the reply of the search in progress. Only the search in progress reports back.
class SnapshotsServer : public QObject
{
    Q_OBJECT

public:
    SnapshotsServer(OmConnection *connection, QObject *parent);

    // Null once the connection is gone.
    OmConnection *connection() const { return m_connection.data(); }
    void setConnection(OmConnection *connection) { m_connection = connection; }
    // In the reverse of the order of the server's answer.
    QList<OmSnapshot> snapshots() const { return m_snapshots; }
    void setSnapshots(const QList<OmSnapshot> &snapshots) { m_snapshots = snapshots; }
    int currentPage() const { return m_currentPage; }
    void setCurrentPage(int page) { m_currentPage = page; }
    int pageCount() const { return m_pageCount; }
    void setPageCount(int count) { m_pageCount = count; }
    // Why the last answered search failed; empty when it did not.
    QString error() const { return m_error; }

    // Replaces the search in progress; false when the connection offers no snapshots.
    bool search(const QString &cameraFilter, const QDateTime &from, const QDateTime &to, int page);
    // Drops the results and aborts the search in progress, whose answer is then left out.
    void cancel();

signals:
    void loaded();

private:
    // Lets go of the answered reply.
    void release();

    QPointer<OmConnection> m_connection;
    QList<OmSnapshot> m_snapshots;
    int m_pageCount = 1;
    int m_currentPage = 0;
    QString m_error;
    QPointer<QNetworkReply> m_reply;
    // Stamps each search, so that an aborted one answers nothing.
    quint64 m_generation = 0;
};
