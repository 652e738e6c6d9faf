#pragma once

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

class QDataStream;
class QDebug;

// A web page of the profile, shown by website cells.
// The identifier comes from a counter of the profile; -1 until the entry is stored.
class OmWebsite
{
public:
    bool isNull() const { return id <= 0 && name.isEmpty(); }
    bool operator==(const OmWebsite &other) const;
    bool operator!=(const OmWebsite &other) const { return !(*this == other); }

    QJsonValue toJson() const;
    // Sets every field: a missing key gives its reading default, not the previous value.
    void fromJson(const QJsonValue &value);

    qint32 id = -1;
    QString name;
    QString url;
    int zoomFactor = 100;
};

using OmWebsiteList = QList<OmWebsite>;
using OmWebsiteMap = QMap<int, OmWebsite>;

QDataStream &operator<<(QDataStream &stream, const OmWebsite &entry);
QDataStream &operator>>(QDataStream &stream, OmWebsite &entry);
QDebug operator<<(QDebug debug, const OmWebsite &entry);

Q_DECLARE_METATYPE(OmWebsite)
