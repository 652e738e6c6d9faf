#pragma once

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

class QDataStream;
class QDebug;

// A picture of the profile, loaded from an address and shown by image cells.
// The identifier comes from a counter of the profile; -1 until the entry is stored.
class OmImage
{
public:
    bool isNull() const { return id <= 0 && name.isEmpty(); }
    bool operator==(const OmImage &other) const;
    bool operator!=(const OmImage &other) const { return !(*this == other); }

    QJsonValue toJson() const;
    // Sets every field: a missing key gives its reading default, not the previous value.
    void fromJson(const QJsonValue &value);

    qint32 id = -1;
    QString name;
    QString url;
};

using OmImageList = QList<OmImage>;
using OmImageMap = QMap<int, OmImage>;

QDataStream &operator<<(QDataStream &stream, const OmImage &entry);
QDataStream &operator>>(QDataStream &stream, OmImage &entry);
QDebug operator<<(QDebug debug, const OmImage &entry);

Q_DECLARE_METATYPE(OmImage)
