/*
 * Compares map references and converts them to and from JSON, bytes and data streams. The stream
 * reader goes through SavedForms and supplies the step that reads the four fields one by one.
 */
#include "model/ommapref.h"

#include "model/savedforms.h"

#include <QJsonObject>

const char *const OmMapRef::mimeType = "application/vnd.ormelian.mapref";

OmMapRef::OmMapRef(const QUuid &rootId, int nodeId, const QString &mapId, const QString &mapName)
    : m_rootId(rootId), m_nodeId(nodeId), m_mapId(mapId), m_mapName(mapName)
{
}

// The name counts too: references to one map taken before and after a rename are unequal.
bool OmMapRef::operator==(const OmMapRef &other) const
{
    return m_rootId == other.m_rootId && m_nodeId == other.m_nodeId && m_mapId == other.m_mapId
        && m_mapName == other.m_mapName;
}

bool OmMapRef::isNull() const
{
    // One missing part is enough to make the reference null; node 0 is a valid node.
    return m_rootId.isNull() || m_nodeId < 0 || m_mapId.isEmpty();
}

QJsonValue OmMapRef::toJson() const
{
    return QJsonObject{{"rootId", m_rootId.toString()},
                       {"nodeId", m_nodeId},
                       {"mapId", m_mapId},
                       {"mapName", m_mapName}};
}

void OmMapRef::fromJson(const QJsonValue &value)
{
    // A value that is no object gives an empty one here, so the root id and map id come out empty
    // and the reference is null.
    const QJsonObject object = value.toObject();
    m_rootId = QUuid::fromString(object.value("rootId").toString());
    m_nodeId = object.value("nodeId").toInt();
    m_mapId = object.value("mapId").toString();
    m_mapName = object.value("mapName").toString();
}

QByteArray OmMapRef::toByteArray() const
{
    return SavedForms::toByteArray(*this);
}

OmMapRef OmMapRef::fromByteArray(const QByteArray &bytes)
{
    return SavedForms::fromByteArray<OmMapRef>(bytes);
}

QDataStream &operator<<(QDataStream &stream, const OmMapRef &ref)
{
    return SavedForms::write(stream, ref);
}

QDataStream &operator>>(QDataStream &stream, OmMapRef &ref)
{
    return SavedForms::readMarked(stream, ref, [&]() {
        QUuid rootId;
        // A fixed 32-bit type, since the stream reads as many bytes as the variable's type has.
        qint32 nodeId = 0;
        QString mapId;
        QString mapName;
        stream >> rootId >> nodeId >> mapId >> mapName;
        // The fields go into locals first, so data that ends early leaves ref untouched by this
        // step.
        if (stream.status() == QDataStream::Ok)
            ref = OmMapRef(rootId, nodeId, mapId, mapName);
    });
}
