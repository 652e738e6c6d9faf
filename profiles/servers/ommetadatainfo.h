#pragma once

#include "profiles/servers/omcolumninfo.h"

#include <QJsonValue>
#include <QList>
#include <QString>

// What the interface remembers of one event panel: the width of its list and its columns.
class OmMetadataInfo
{
public:
    bool operator==(const OmMetadataInfo &other) const
    {
        return id == other.id && widthEventWidget == other.widthEventWidget
            && columnInfos == other.columnInfos;
    }
    bool operator!=(const OmMetadataInfo &other) const { return !(*this == other); }

    QJsonValue toJson() const;
    // Default columns the stored object lacks are put first, in their default order.
    static OmMetadataInfo fromJson(const QJsonValue &value);

    QString id;
    qint32 widthEventWidget = -1;
    QList<OmColumnInfo> columnInfos;
};
