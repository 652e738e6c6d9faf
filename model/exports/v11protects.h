#pragma once

#include "model/exports/omprotects.h"

// The protected recordings of a v1.1 server, under "/api/v1.1/precords". Construction sends no
// request.
class V11Protects : public OmProtects
{
    Q_OBJECT

public:
    V11Protects(OmConnection *connection, QObject *parent);

    void create(const OmVideo &video, QObject *context, const RecordDone &done) override;
    void remove(const OmVideo &record, QObject *context, const Done &done) override;
    // A v1.1 server cannot remove one period: nothing is sent, and the answer says so.
    void removeComment(const OmVideo::Period &period, QObject *context,
                       const Done &done) override;
    QNetworkReply *search(const QString &cameraId, const QDateTime &from, const QDateTime &to,
                          QObject *context, const ListDone &done) override;
    QUrl apiUrl() const override;
    QUrl recordUrl(const OmVideo &record) const override;

    // The body of a protection: every parameter of the job, the times in UTC.
    static QByteArray createBody(const OmVideo &video);
    QUrl searchUrl(const QString &cameraId, const QDateTime &from, const QDateTime &to) const;
};
