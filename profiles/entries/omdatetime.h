#pragma once

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

class QDataStream;
class QDebug;

// A clock of the profile, shown by date-time cells in the given format.
// The identifier comes from a counter of the profile; -1 until the entry is stored.
class OmDateTime
{
public:
    bool isNull() const { return id <= 0 && name.isEmpty(); }
    bool operator==(const OmDateTime &other) const;
    bool operator!=(const OmDateTime &other) const { return !(*this == other); }

    QJsonValue toJson() const;
    // Sets every field: a missing key gives its reading default, not the previous value.
    void fromJson(const QJsonValue &value);

    qint32 id = -1;
    QString name;
    QString format;
};

using OmDateTimeList = QList<OmDateTime>;
using OmDateTimeMap = QMap<int, OmDateTime>;

QDataStream &operator<<(QDataStream &stream, const OmDateTime &entry);
QDataStream &operator>>(QDataStream &stream, OmDateTime &entry);
QDebug operator<<(QDebug debug, const OmDateTime &entry);

Q_DECLARE_METATYPE(OmDateTime)
