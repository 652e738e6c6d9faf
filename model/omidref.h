#pragma once

#include "model/savedforms.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QUuid>

// A reference to an object that a server node numbers: root identifier, node number and the
// object's number, saved under the key Derived::idKey. Derived states what makes it null.
template<class Derived>
class OmIdRef
{
public:
    bool operator==(const Derived &other) const
    {
        return m_rootId == other.m_rootId && m_nodeId == other.m_nodeId && m_id == other.m_id;
    }
    bool operator!=(const Derived &other) const { return !(*this == other); }

    QUuid rootId() const { return m_rootId; }
    int nodeId() const { return m_nodeId; }

    QJsonValue toJson() const
    {
        return QJsonObject{{"rootId", m_rootId.toString()}, {"nodeId", m_nodeId}, {QLatin1String(Derived::idKey), m_id}};
    }

    void fromJson(const QJsonValue &value)
    {
        const QJsonObject object = value.toObject();
        m_rootId = QUuid::fromString(object.value("rootId").toString());
        m_nodeId = object.value("nodeId").toInt();
        m_id = object.value(QLatin1String(Derived::idKey)).toInt();
    }

    QByteArray toByteArray() const { return SavedForms::toByteArray(derived()); }
    static Derived fromByteArray(const QByteArray &bytes) { return SavedForms::fromByteArray<Derived>(bytes); }

protected:
    OmIdRef() = default;
    OmIdRef(const QUuid &rootId, int nodeId, int id) : m_rootId(rootId), m_nodeId(nodeId), m_id(id) {}

    // The old binary form carries the root identifier and the number, no node number.
    QDataStream &read(QDataStream &stream)
    {
        return SavedForms::readMarked(stream, *this, [&]() {
            QUuid rootId;
            qint32 id = 0;
            stream >> rootId >> id;
            if (stream.status() == QDataStream::Ok) {
                m_rootId = rootId;
                m_id = id;
            }
        });
    }

    QUuid m_rootId;
    qint32 m_nodeId = 0;
    qint32 m_id = -1;

private:
    const Derived &derived() const { return static_cast<const Derived &>(*this); }
};
