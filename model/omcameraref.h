/*
 * Holds the identity of one camera as a small value that can be copied, compared, stored and
 * dragged. Identity rests on root, node and camera together; the remaining fields only accompany
 * it. The setters store what they are given without checks, so isNull() is the test to make before
 * using a reference.
 */
#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

class OmCamera;
class QDataStream;
class QDebug;

// Names one camera of a server cluster: root identifier, node number, camera identifier.
// The moment, duration and connector travel only in the drag-and-drop byte form.
class OmCameraRef
{
public:
    static const char *const mimeType;

    // Gives a null reference, because the root is null and both numbers start at -1.
    OmCameraRef() = default;
    OmCameraRef(const QUuid &rootId, int nodeId, int cameraId);
    // The camera's address on its connection; the default reference for an invalid camera.
    explicit OmCameraRef(const OmCamera &camera);

    bool operator==(const OmCameraRef &other) const;
    bool operator!=(const OmCameraRef &other) const { return !(*this == other); }

    bool isNull() const;
    void clear();

    QUuid rootId() const { return m_rootId; }
    void setRootId(const QUuid &rootId) { m_rootId = rootId; }
    int nodeId() const { return m_nodeId; }
    void setNodeId(int nodeId) { m_nodeId = nodeId; }
    int cameraId() const { return m_cameraId; }
    void setCameraId(int cameraId) { m_cameraId = cameraId; }
    bool hasTime() const { return m_hasTime; }
    // Independent of setTime(): storing a moment does not raise this flag, so a caller that wants
    // both sets both.
    void setHasTime(bool hasTime) { m_hasTime = hasTime; }
    QDateTime time() const { return m_time; }
    void setTime(const QDateTime &time) { m_time = time; }
    int duration() const { return m_duration; }
    void setDuration(int seconds) { m_duration = seconds; }
    QString connectorId() const { return m_connectorId; }
    void setConnectorId(const QString &connectorId) { m_connectorId = connectorId; }

    QJsonValue toJson() const;
    void fromJson(const QJsonValue &value);

    QByteArray toByteArray() const;
    static OmCameraRef fromByteArray(const QByteArray &bytes);

private:
    QUuid m_rootId;
    // Starts at -1 rather than 0, because isNull() accepts 0 as a node number.
    qint32 m_nodeId = -1;
    qint32 m_cameraId = -1;
    bool m_hasTime = false;
    QDateTime m_time;
    // In seconds; -1 until a duration is set.
    qint32 m_duration = -1;
    QString m_connectorId;
};

QDataStream &operator<<(QDataStream &stream, const OmCameraRef &ref);
QDataStream &operator>>(QDataStream &stream, OmCameraRef &ref);
QDebug operator<<(QDebug debug, const OmCameraRef &ref);

// Lets a reference be held in a QVariant.
Q_DECLARE_METATYPE(OmCameraRef)
