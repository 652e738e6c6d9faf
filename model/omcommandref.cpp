/*
 * Compares, prints and stores command references. Writing always produces one JSON object; reading
 * takes that JSON back or, when JsonStream reports legacy reading, a marker followed by three
 * binary fields. Both operators return the stream so that calls can be chained.
 */
#include "model/omcommandref.h"

#include "model/legacyref.h"
#include "profiles/entries/jsonstream.h"

#include <QDataStream>
#include <QDebug>
#include <QJsonObject>

OmCommandRef::OmCommandRef(const QUuid &rootId, int nodeId, int commandId)
    : m_rootId(rootId), m_nodeId(nodeId), m_commandId(commandId)
{
}

bool OmCommandRef::operator==(const OmCommandRef &other) const
{
    return m_rootId == other.m_rootId && m_nodeId == other.m_nodeId && m_commandId == other.m_commandId;
}

bool OmCommandRef::isNull() const
{
    // All three parts must be unset: a real root identifier with commandId 0 is not null.
    return m_rootId.isNull() && m_nodeId <= 0 && m_commandId <= 0;
}

QJsonValue OmCommandRef::toJson() const
{
    return QJsonObject{{"rootId", m_rootId.toString()}, {"nodeId", m_nodeId}, {"commandId", m_commandId}};
}

void OmCommandRef::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    // Missing or mistyped members become a null identifier and 0, as in a default reference.
    m_rootId = QUuid::fromString(object.value("rootId").toString());
    m_nodeId = object.value("nodeId").toInt();
    m_commandId = object.value("commandId").toInt();
}

QDataStream &operator<<(QDataStream &stream, const OmCommandRef &ref)
{
    JsonStream::write(stream, ref.toJson());
    return stream;
}

QDataStream &operator>>(QDataStream &stream, OmCommandRef &ref)
{
    if (!JsonStream::readingLegacy()) {
        ref.fromJson(JsonStream::read(stream));
        return stream;
    }
    // Without the marker, ref keeps its earlier value.
    if (!LegacyRef::readMarker(stream))
        return stream;
    QUuid rootId;
    qint32 nodeId = 0;
    qint32 commandId = 0;
    // Read into locals first, so that a stream ending early leaves ref whole instead of half
    // filled.
    stream >> rootId >> nodeId >> commandId;
    if (stream.status() == QDataStream::Ok)
        ref = OmCommandRef(rootId, nodeId, commandId);
    return stream;
}

QDebug operator<<(QDebug debug, const OmCommandRef &ref)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "OmCommand(" << ref.nodeId() << " " << "." << " " << ref.commandId() << ")";
    return debug;
}
