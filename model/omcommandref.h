/*
 * Identifies a command by value through its root identifier, node number and command number, so it
 * can be kept, compared and saved apart from the command itself. The stream operators save the
 * JSON form that toJson and fromJson define.
 */
#pragma once

#include <QJsonValue>
#include <QMetaType>
#include <QUuid>

class QDataStream;
class QDebug;

// Names one command of a server cluster. Commands are not dragged.
class OmCommandRef
{
public:
    OmCommandRef() = default;
    OmCommandRef(const QUuid &rootId, int nodeId, int commandId);

    bool operator==(const OmCommandRef &other) const;
    bool operator!=(const OmCommandRef &other) const { return !(*this == other); }

    bool isNull() const;
    bool isValid() const { return !isNull(); }

    QUuid rootId() const { return m_rootId; }
    int nodeId() const { return m_nodeId; }
    int commandId() const { return m_commandId; }

    QJsonValue toJson() const;
    void fromJson(const QJsonValue &value);

private:
    QUuid m_rootId;
    // 0 means unset for both numbers, matching isNull, which tests for 0 or less.
    qint32 m_nodeId = 0;
    qint32 m_commandId = 0;
};

QDataStream &operator<<(QDataStream &stream, const OmCommandRef &ref);
QDataStream &operator>>(QDataStream &stream, OmCommandRef &ref);
QDebug operator<<(QDebug debug, const OmCommandRef &ref);

Q_DECLARE_METATYPE(OmCommandRef)
