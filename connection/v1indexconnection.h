#pragma once

#include "connection/indexconnection.h"

#include <QPointer>

class QNetworkReply;
class QTimer;

// Re-indexing through the indexing job resource of API v1 and later: the job is created by a
// POST, followed by polling its URL and cancelled by a DELETE.
class V1IndexConnection : public IndexConnection
{
    Q_OBJECT

public:
    static constexpr int FirstPollDelayMs = 3000;
    static constexpr int PollMs = 500;

    V1IndexConnection(OmConnection *connection, QObject *parent = nullptr);

    bool isIndexing() const override;
    double progress() const override;

    const QString &jobUrl() const { return m_jobUrl; }
    bool isPolling() const;

public slots:
    void startIndexing(int cameraId, QDateTime from, QDateTime to) override;
    void stopIndexing() override;

private:
    void onStartResponse(QNetworkReply *reply);
    void poll();
    void onPollResponse(QNetworkReply *reply, const QString &jobUrl);
    void onCancelResponse(QNetworkReply *reply, const QString &jobUrl);
    void endJob(int status);

    QString m_jobUrl;
    double m_progress = 0;
    QTimer *m_pollTimer = nullptr;
    QPointer<QNetworkReply> m_pollReply;
    QTimer *m_firstPollTimer = nullptr;
};
