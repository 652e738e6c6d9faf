#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

// A server's named camera-naming rule: a regular expression and the capture groups it keeps.
class OmRegExp
{
public:
    bool operator==(const OmRegExp &other) const
    {
        return id == other.id && name == other.name && value == other.value
            && group == other.group && isDefault == other.isDefault;
    }
    bool operator!=(const OmRegExp &other) const { return !(*this == other); }

    bool isNull() const { return name.isEmpty(); }

    // Reads the server's rule object; an empty object (or no object) gives the default rule,
    // any other object is read field by field, an absent or non-integral "id" as missingId.
    static OmRegExp fromJson(const QJsonValue &value, qint32 missingId = 0);
    // The rule object the server receives; the identifier travels in the URL instead.
    QJsonObject toJson() const;

    qint32 id = -1;
    QString name;
    QString value;
    QString group;
    bool isDefault = false;
};

Q_DECLARE_METATYPE(OmRegExp)
