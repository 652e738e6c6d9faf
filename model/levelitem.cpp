#include "model/levelitem.h"

#include "model/optionsblock.h"
#include "model/savedforms.h"

#include <QDataStream>
#include <QJsonObject>

bool LevelItem::operator==(const LevelItem &other) const
{
    return m_pos == other.m_pos && cameraRef == other.cameraRef && deviceRef == other.deviceRef
        && screenRef == other.screenRef && mapRef == other.mapRef && m_options == other.m_options;
}

OmCameraRef LevelItem::cameraRefOption(const LevelItem &item, int key)
{
    const QVariant value = item.option(key);
    return value.metaType() == QMetaType::fromType<OmCameraRef>() ? value.value<OmCameraRef>() : OmCameraRef();
}

QUuid LevelItem::rootId() const
{
    if (!cameraRef.isNull())
        return cameraRef.rootId();
    if (deviceRef.isValid())
        return deviceRef.rootId();
    if (!screenRef.isNull())
        return screenRef.rootId();
    if (mapRef.isValid())
        return mapRef.rootId();
    return {};
}

QJsonValue LevelItem::toJson() const
{
    QJsonObject object{{"pos", m_pos}};
    if (!cameraRef.isNull())
        object.insert("cameraRef", cameraRef.toJson());
    if (deviceRef.isValid())
        object.insert("deviceRef", deviceRef.toJson());
    if (!screenRef.isNull())
        object.insert("screenRef", screenRef.toJson());
    if (mapRef.isValid())
        object.insert("mapRef", mapRef.toJson());
    object.insert("options", QString::fromLatin1(OptionsBlock::write(m_options).toBase64()));
    return object;
}

void LevelItem::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    m_pos = object.value("pos").toInt();
    if (object.contains("cameraRef"))
        cameraRef.fromJson(object.value("cameraRef"));
    if (object.contains("deviceRef"))
        deviceRef.fromJson(object.value("deviceRef"));
    if (object.contains("screenRef"))
        screenRef.fromJson(object.value("screenRef"));
    if (object.contains("mapRef"))
        mapRef.fromJson(object.value("mapRef"));
    OptionsBlock::read(QByteArray::fromBase64(object.value("options").toString().toLatin1()),
                       m_options);
}

QDataStream &operator<<(QDataStream &stream, const LevelItem &item)
{
    return SavedForms::write(stream, item);
}

QDataStream &operator>>(QDataStream &stream, LevelItem &item)
{
    return SavedForms::readVersioned(stream, item, [&]() {
        LevelItem read = item;
        stream >> read.m_pos >> read.cameraRef >> read.deviceRef >> read.screenRef;
        if (stream.status() != QDataStream::Ok)
            return;
        if (OptionsBlock::readFrom(stream, read.m_options))
            item = read;
    });
}
