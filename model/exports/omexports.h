#pragma once

#include "model/exports/omdisk.h"
#include "model/exports/omvideo.h"

#include <QJsonObject>
#include <QObject>
#include <QUrl>

#include <functional>

class OmConnection;
class QNetworkReply;

// The exports a server keeps for its cameras: creating, following, listing, archiving and
// deleting them, their checksums, the server disks that can receive a copy, and the request
// that downloads an export's file. Every call sends one request and answers once, from the
// event loop, with an empty error text on success; nothing is called once the context object
// or the collection is gone.
class OmExports : public QObject
{
    Q_OBJECT

public:
    using VideoDone = std::function<void(const OmVideo &video, const QString &error)>;
    using ListDone = std::function<void(const QList<OmVideo> &exports, const QString &error)>;
    using Done = std::function<void(const QString &error)>;
    using DisksDone = std::function<void(const OmDiskList &disks, const QString &error)>;

    OmExports(OmConnection *connection, QObject *parent);

    OmConnection *connection() const { return m_connection; }
    void setConnection(OmConnection *connection) { m_connection = connection; }

    virtual void create(const OmVideo &video, QObject *context, const VideoDone &done) = 0;
    virtual void get(const OmVideo &video, QObject *context, const VideoDone &done) = 0;
    // The collection deletes the reply once it has answered.
    virtual QNetworkReply *search(const QString &cameraId, const QDateTime &from,
                                  const QDateTime &to, QObject *context,
                                  const ListDone &done) = 0;
    // The request of the export's file; the caller reads and deletes the reply. Null when the
    // record has no "downloadPath" or the request could not be sent.
    virtual QNetworkReply *download(const OmVideo &video) = 0;
    virtual void archive(const OmVideo &video, QObject *context, const Done &done) = 0;
    virtual void md5sum(const OmVideo &video, QObject *context, const Done &done) = 0;
    virtual void remove(const OmVideo &video, QObject *context, const Done &done) = 0;
    // An empty list with the error text when the request failed or its answer could not be read.
    virtual void disks(QObject *context, const DisksDone &done) = 0;
    virtual QUrl apiUrl() const = 0;
    virtual QUrl videoUrl(const OmVideo &video) const = 0;
    virtual QUrl md5sumUrl(const OmVideo &video) const = 0;

    static QString errorText(const QNetworkReply *reply, const QByteArray &body);
    // The body of a creation: every parameter of the job, the times in UTC, "downloadPath"
    // under the server's own key "downloadUrl"; the record itself is not changed.
    static QByteArray createBody(const OmVideo &video);
    // An export object of a reply, every key read with its default when absent or mistyped;
    // the record belongs to this collection's connection.
    OmVideo readVideo(const QJsonObject &object) const;

private:
    OmConnection *m_connection = nullptr;
};
