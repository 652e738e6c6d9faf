#include "omscreenref.h"

#include "jsonstream.h"
#include "legacyref.h"

#include <QDataStream>
#include <QIODevice>
#include <QJsonObject>

const char *const OmScreenRef::mimeType = "application/vnd.ormelian.screenref";

OmScreenRef::OmScreenRef(const QUuid &rootId, int nodeId, int screenId)
    : m_rootId(rootId), m_nodeId(nodeId), m_screenId(screenId)
{
}

bool OmScreenRef::operator==(const OmScreenRef &other) const
{
    return m_rootId == other.m_rootId && m_nodeId == other.m_nodeId && m_screenId == other.m_screenId;
}

bool OmScreenRef::isNull() const
{
    return m_screenId <= 0;
}

QJsonValue OmScreenRef::toJson() const
{
    return QJsonObject{{"rootId", m_rootId.toString()}, {"nodeId", m_nodeId}, {"screenId", m_screenId}};
}

void OmScreenRef::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    m_rootId = QUuid::fromString(object.value("rootId").toString());
    m_nodeId = object.value("nodeId").toInt();
    m_screenId = object.value("screenId").toInt();
}

QByteArray OmScreenRef::toByteArray() const
{
    if (isNull())
        return {};
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(13);
    stream << *this;
    return bytes;
}

OmScreenRef OmScreenRef::fromByteArray(const QByteArray &bytes)
{
    OmScreenRef ref;
    QDataStream stream(bytes);
    stream.setVersion(13);
    stream >> ref;
    return ref;
}

QDataStream &operator<<(QDataStream &stream, const OmScreenRef &ref)
{
    JsonStream::write(stream, ref.toJson());
    return stream;
}

QDataStream &operator>>(QDataStream &stream, OmScreenRef &ref)
{
    if (!JsonStream::readingLegacy()) {
        ref.fromJson(JsonStream::read(stream));
        return stream;
    }
    if (!LegacyRef::readMarker(stream))
        return stream;
    QUuid rootId;
    qint32 screenId = 0;
    stream >> rootId >> screenId;
    if (stream.status() == QDataStream::Ok) {
        ref.m_rootId = rootId;
        ref.m_screenId = screenId;
    }
    return stream;
}
