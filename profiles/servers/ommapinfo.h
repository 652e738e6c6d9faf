#pragma once

#include <QJsonValue>
#include <QString>

// What the interface remembers of one map: whether it is shown contrasted.
class OmMapInfo
{
public:
    bool operator==(const OmMapInfo &other) const
    {
        return id == other.id && contrasted == other.contrasted;
    }
    bool operator!=(const OmMapInfo &other) const { return !(*this == other); }

    QJsonValue toJson() const;
    // A stored object without "contrasted" reads as not contrasted.
    static OmMapInfo fromJson(const QJsonValue &value);

    QString id;
    bool contrasted = true;
};
