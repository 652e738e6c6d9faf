#pragma once

#include "model/exports/omexports.h"

// The exports of a v1.1 or v1.2 server, under "/api/v1.1/exports". Construction sends no
// request.
class V11Exports : public OmExports
{
    Q_OBJECT

public:
    V11Exports(OmConnection *connection, QObject *parent);

    void create(const OmVideo &video, QObject *context, const VideoDone &done) override;
    void get(const OmVideo &video, QObject *context, const VideoDone &done) override;
    QNetworkReply *search(const QString &cameraId, const QDateTime &from, const QDateTime &to,
                          QObject *context, const ListDone &done) override;
    QNetworkReply *download(const OmVideo &video) override;
    void archive(const OmVideo &video, QObject *context, const Done &done) override;
    void md5sum(const OmVideo &video, QObject *context, const Done &done) override;
    void remove(const OmVideo &video, QObject *context, const Done &done) override;
    void disks(QObject *context, const DisksDone &done) override;
    QUrl apiUrl() const override;
    QUrl videoUrl(const OmVideo &video) const override;
    QUrl md5sumUrl(const OmVideo &video) const override;

    QUrl searchUrl(const QString &cameraId, const QDateTime &from, const QDateTime &to) const;

private:
    // One request whose answer is an export object under "export".
    void sendForVideo(const QUrl &url, const QString &method, const QByteArray &body,
                      QObject *context, const VideoDone &done);
    // A record that no server gave has no address: refused without a request.
    bool refuseWithoutUrl(const OmVideo &video, QObject *context, const Done &done);
};
