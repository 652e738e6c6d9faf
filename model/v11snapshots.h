/*
 * Declares how snapshots are created, updated and searched on the server. The calls return before
 * the server has answered, and outcomes arrive through the callbacks passed in. URL and body
 * building are separate public methods that send nothing.
 */
#pragma once

#include "model/omsnapshots.h"

// The snapshot service of v1.1 and later servers, under "/api/v1.1/snapshots".
class V11Snapshots : public OmSnapshots
{
    Q_OBJECT

public:
    V11Snapshots(OmConnection *connection, QObject *parent = nullptr);

    QUrl apiUrl() const override;
    QUrl snapshotUrl(const OmSnapshot &snapshot) const override;
    void create(const OmSnapshot &snapshot, const Completion &done) override;
    void update(const OmSnapshot &snapshot, const Completion &done) override;
    // The default page size of -1 adds no limit to the query.
    QNetworkReply *search(const QString &cameraFilter, const QDateTime &from, const QDateTime &to,
                          int page, QObject *context, const SearchResult &result,
                          int pageSize = -1,
                          const SearchFailure &failed = SearchFailure()) override;

    // Static, so a body can be built without a service or a connection.
    static QByteArray snapshotBody(const OmSnapshot &snapshot);
    QUrl searchUrl(const QString &cameraFilter, const QDateTime &from, const QDateTime &to,
                   int page, int pageSize) const;

    // The snapshots and paging of a search reply's body.
    void readPage(const QJsonObject &body, OmSnapshotList &snapshots, Paging &paging) const;

private:
    // Common path of create() and update(); successStatus is the one HTTP status taken as success.
    void send(const QUrl &url, const QString &method, const OmSnapshot &snapshot,
              int successStatus, const Completion &done);
};
