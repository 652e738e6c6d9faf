#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

// One column of an event list: its name, width in pixels and whether it is shown.
class OmColumnInfo
{
public:
    OmColumnInfo() = default;
    OmColumnInfo(const QString &name, int width, bool show = true)
        : name(name), width(width), show(show)
    {
    }

    bool operator==(const OmColumnInfo &other) const
    {
        return name == other.name && width == other.width && show == other.show;
    }
    bool operator!=(const OmColumnInfo &other) const { return !(*this == other); }

    QJsonValue toJson() const;
    static OmColumnInfo fromJson(const QJsonValue &value);

    // "omTime" 150, "omCategory" 80 and "omType" 180, shown, in this order.
    static QList<OmColumnInfo> defaultColumns();

    QString name;
    qint32 width = 40;
    bool show = true;
};
