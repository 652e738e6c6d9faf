/*
 * Converts one map record to and from JSON; a value that is no object yields an empty id and no
 * contrast, whereas a default-constructed record is contrasted.
 */
#include "profiles/servers/ommapinfo.h"

#include <QJsonObject>

QJsonValue OmMapInfo::toJson() const
{
    return QJsonObject{{"id", id}, {"contrasted", contrasted}};
}

OmMapInfo OmMapInfo::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    OmMapInfo info;
    info.id = object.value("id").toString();
    info.contrasted = object.value("contrasted").toBool(false);
    return info;
}
