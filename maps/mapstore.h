#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>

class OmConnection;
class QNetworkReply;

// The server's map interface for one map cell: one load and one write at a time. A newer load
// replaces the one in flight, whose answer is then dropped; a write is never cut short, so a
// second one is refused while the first is pending.
class MapStore : public QObject
{
    Q_OBJECT

public:
    explicit MapStore(QObject *parent = nullptr);

    // GET of the map document; false when nothing could be sent.
    bool load(OmConnection *connection, const QString &uuid);
    // POST (no uuid), PUT or DELETE; false when a write is pending or nothing could be sent.
    bool write(OmConnection *connection, const QString &method, const QString &uuid,
               const QJsonObject &body);
    bool isLoading() const { return m_loading; }
    bool isWriting() const { return m_writing; }

    static QString mapPath(const QString &uuid);

signals:
    // The "map" object of the answer; empty when the answer had none or failed.
    void loaded(QJsonObject map);
    // Every write ends here: status 0 for a request that failed without one (or was not sent).
    void written(QString method, int status, QJsonObject map);

private:
    void onWritten(const QString &method, int status, const QByteArray &body);

    QPointer<QNetworkReply> m_load;
    int m_loadGeneration = 0;
    bool m_loading = false;
    bool m_writing = false;
};
