#pragma once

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

    qint32 id = -1;
    QString name;
    QString value;
    QString group;
    bool isDefault = false;
};

Q_DECLARE_METATYPE(OmRegExp)
