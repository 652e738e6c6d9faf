#pragma once

#include "model/exports/omvideo.h"

#include <QJsonObject>
#include <QObject>
#include <QUrl>

#include <functional>

class OmConnection;
class QNetworkReply;

// The recordings a server protects from being overwritten: protecting an interval, removing a
// protection or one protected period, and listing them. Every call sends at most one request
// and answers once, from the event loop, with an empty error text on success; nothing is called
// once the context object or the collection is gone.
class OmProtects : public QObject
{
    Q_OBJECT

public:
    using RecordDone = std::function<void(const OmVideo &record, const QString &error)>;
    using ListDone = std::function<void(const QList<OmVideo> &records, const QString &error)>;
    using Done = std::function<void(const QString &error)>;

    OmProtects(OmConnection *connection, QObject *parent);

    OmConnection *connection() const { return m_connection; }

    virtual void create(const OmVideo &video, QObject *context, const RecordDone &done) = 0;
    virtual void remove(const OmVideo &record, QObject *context, const Done &done) = 0;
    virtual void removeComment(const OmVideo::Period &period, QObject *context,
                               const Done &done) = 0;
    // The reply belongs to the caller, who deletes it.
    virtual QNetworkReply *search(const QString &cameraId, const QDateTime &from,
                                  const QDateTime &to, QObject *context,
                                  const ListDone &done) = 0;
    virtual QUrl apiUrl() const = 0;
    virtual QUrl recordUrl(const OmVideo &record) const = 0;

    // A protected recording of a reply, with its periods; it carries no "id".
    OmVideo parseRecord(const QJsonObject &object) const;
    static QString errorText(const QNetworkReply *reply, const QByteArray &body);

private:
    OmConnection *m_connection = nullptr;
};
