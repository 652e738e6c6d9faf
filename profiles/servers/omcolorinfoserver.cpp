/*
 * Converts a pair of colours to and from JSON as #rrggbb text, which has no alpha:
 * half-transparent red is written as #ff0000 and reads back opaque.
 */
#include "profiles/servers/omcolorinfoserver.h"

#include <QJsonObject>

QJsonValue OmColorInfoServer::toJson() const
{
    return QJsonObject{{"color", color.name(QColor::HexRgb)},
                       {"textColor", textColor.name(QColor::HexRgb)}};
}

void OmColorInfoServer::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    color = QColor(object.value("color").toString());
    textColor = QColor(object.value("textColor").toString());
}
