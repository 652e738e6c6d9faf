/*
 * Holds one saved picture as a copyable value: identifiers, time, comment and paths on the server.
 * Links, local time and camera are worked out anew at each call from these fields and the
 * connection, so they follow later changes of either. Since fromJson sets no connection, a
 * snapshot constructed without one stays invalid until setConnection is called.
 */
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QUrl>

class OmCamera;
class OmConnection;

// A picture an operator saved on a server, with its comment and report.
class OmSnapshot
{
public:
    explicit OmSnapshot(OmConnection *connection = nullptr) : m_connection(connection) {}

    OmConnection *connection() const { return m_connection; }
    void setConnection(OmConnection *connection) { m_connection = connection; }
    qint32 id() const { return m_id; }
    void setId(qint32 id) { m_id = id; }
    qint32 cameraId() const { return m_cameraId; }
    void setCameraId(qint32 id) { m_cameraId = id; }
    QDateTime time() const { return m_time; }
    void setTime(const QDateTime &time) { m_time = time; }
    QString imagePath() const { return m_imagePath; }
    void setImagePath(const QString &path) { m_imagePath = path; }
    QString comment() const { return m_comment; }
    void setComment(const QString &comment) { m_comment = comment; }
    QString reportPath() const { return m_reportPath; }
    void setReportPath(const QString &path) { m_reportPath = path; }

    // The comment may be empty; the connection, both ids, the time and both paths are required.
    bool isValid() const;
    QUrl imageUrl() const;
    QUrl reportUrl() const;
    QDateTime localTime() const;
    OmCamera camera() const;

    // Reads the server's snapshot object; the connection is left as it is.
    void fromJson(const QJsonObject &object);

private:
    QUrl serverUrl(const QString &path) const;

    // Neither owned nor tracked, so the connection must outlive the calls that use it.
    OmConnection *m_connection = nullptr;
    qint32 m_id = 0;
    qint32 m_cameraId = 0;
    QDateTime m_time;
    QString m_imagePath;
    QString m_comment;
    QString m_reportPath;
};

using OmSnapshotList = QList<OmSnapshot>;

Q_DECLARE_METATYPE(OmSnapshot)
