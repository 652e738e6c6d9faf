#pragma once

#include "profiles/entries/omdatetime.h"

#include <QByteArray>

// Names one date-time entry of the profile by its identifier; stored in cell states and
// carried by drag and drop.
class OmDateTimeRef
{
public:
    static const char *const mimeType;

    OmDateTimeRef() = default;
    explicit OmDateTimeRef(const OmDateTime &entry) : dateTimeId(entry.id) {}

    bool isNull() const { return dateTimeId <= 0; }
    bool operator==(const OmDateTimeRef &other) const { return dateTimeId == other.dateTimeId; }
    bool operator!=(const OmDateTimeRef &other) const { return !(*this == other); }

    QJsonValue toJson() const;
    void fromJson(const QJsonValue &value);

    // The drag payload: empty for a null reference.
    QByteArray toByteArray() const;
    static OmDateTimeRef fromByteArray(const QByteArray &bytes);

    qint32 dateTimeId = -1;
};

QDataStream &operator<<(QDataStream &stream, const OmDateTimeRef &ref);
QDataStream &operator>>(QDataStream &stream, OmDateTimeRef &ref);

Q_DECLARE_METATYPE(OmDateTimeRef)
