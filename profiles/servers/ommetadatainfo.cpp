/*
 * Converts a panel record to and from JSON, nesting the columns as an array whose order is the
 * display order that comes back.
 */
#include "profiles/servers/ommetadatainfo.h"

#include <QJsonArray>
#include <QJsonObject>

QJsonValue OmMetadataInfo::toJson() const
{
    QJsonArray columns;
    for (const OmColumnInfo &column : columnInfos)
        columns.append(column.toJson());
    return QJsonObject{{"id", id}, {"widthEventWidget", widthEventWidget}, {"columnInfos", columns}};
}

OmMetadataInfo OmMetadataInfo::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    OmMetadataInfo info;
    info.id = object.value("id").toString();
    info.widthEventWidget = object.value("widthEventWidget").toInt(-1);

    // Starts with all the defaults and strikes out those found by name: if just "omType" is
    // stored, the result is omTime, omCategory, then the stored omType with its own width.
    QList<OmColumnInfo> missing = OmColumnInfo::defaultColumns();
    const QJsonArray columns = object.value("columnInfos").toArray();
    for (const QJsonValue &element : columns) {
        const OmColumnInfo column = OmColumnInfo::fromJson(element);
        info.columnInfos.append(column);
        missing.removeIf([&](const OmColumnInfo &m) { return m.name == column.name; });
    }
    info.columnInfos = missing + info.columnInfos;
    return info;
}
