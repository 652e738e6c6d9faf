#pragma once

#include "connection/omconnection.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

// Re-indexing of a camera's recordings over an interval, run as a job on the server.
// isIndexingChanged carries 0 when a job starts, -1 when it can no longer be followed,
// 3 when it was cancelled, and otherwise the end status the server reported. The server
// connection may go before the job's channel; the channel then asks nothing more.
class IndexConnection : public QObject
{
    Q_OBJECT

public:
    enum Status { Running = 0, Lost = -1, Cancelled = 3 };

    IndexConnection(OmConnection *connection, QObject *parent = nullptr);

    virtual bool isIndexing() const = 0;
    virtual double progress() const = 0;

    OmConnection *connection() const { return m_connection; }

public slots:
    virtual void startIndexing(int cameraId, QDateTime from, QDateTime to) = 0;
    virtual void stopIndexing() = 0;

signals:
    void started();
    void stopped();
    void isIndexingChanged(int status);
    void progressChanged(double progress);

protected:
    QPointer<OmConnection> m_connection;
};
