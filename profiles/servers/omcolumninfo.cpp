/*
 * Converts one column to and from JSON, with absent or mistyped fields replaced by defaults: an
 * object holding just a name reads as width 20 and shown, not the member default of 40.
 */
#include "profiles/servers/omcolumninfo.h"

#include <QJsonObject>

QJsonValue OmColumnInfo::toJson() const
{
    return QJsonObject{{"name", name}, {"width", width}, {"show", show}};
}

OmColumnInfo OmColumnInfo::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    return OmColumnInfo(object.value("name").toString(), object.value("width").toInt(20),
                        object.value("show").toBool(true));
}

QList<OmColumnInfo> OmColumnInfo::defaultColumns()
{
    return {OmColumnInfo("omTime", 150), OmColumnInfo("omCategory", 80),
            OmColumnInfo("omType", 180)};
}
