#pragma once

#include "connection/indexconnection.h"
#include "connection/indexprocess.h"

#include <QList>
#include <QPointer>
#include <QRegularExpression>

class QNetworkReply;
class QTimer;

// Re-indexing through the legacy server's process script, which runs and lists "seqindex".
class LegacyIndexConnection : public IndexConnection
{
    Q_OBJECT

public:
    static constexpr int IdlePollMs = 10000;
    static constexpr int JobPollMs = 1000;

    LegacyIndexConnection(OmConnection *connection, QObject *parent = nullptr);

    bool isIndexing() const override;
    double progress() const override;

    const IndexProcess &currentJob() const { return m_currentJob; }
    const QList<IndexProcess> &processes() const { return m_processes; }
    int pollInterval() const;

    // The process described by one line of the list answer; null when the line holds none.
    static IndexProcess parseProcessLine(const QString &line);

public slots:
    void startIndexing(int cameraId, QDateTime from, QDateTime to) override;
    void stopIndexing() override;
    void _doListProcsRequest();
    void _onListProcsResponse();

private:
    void updateState();
    void sendKill(int pid);
    void onRunResponse(QNetworkReply *reply, const IndexProcess &job, quint64 serial);

    IndexProcess m_currentJob;
    QList<IndexProcess> m_processes;
    QTimer *m_pollTimer = nullptr;
    QPointer<QNetworkReply> m_listReply;
    QRegularExpression m_pidPattern;
    // Counts started jobs, so that an answer can tell which job it was asked for.
    quint64 m_jobSerial = 0;
};
