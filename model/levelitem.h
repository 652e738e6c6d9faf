#pragma once

#include "model/omcameraref.h"
#include "model/omdeviceref.h"
#include "model/ommapref.h"
#include "model/omscreenref.h"

#include <QHash>
#include <QList>
#include <QJsonValue>
#include <QMetaType>
#include <QUuid>
#include <QVariant>

#include <utility>

class QDataStream;

// What one slot of a mosaic shows: its slot index, the object it names and its cell options
// (keyed by the cells' option numbers; stored and compared here without meaning).
class LevelItem
{
public:
    LevelItem() = default;
    LevelItem(const LevelItem &other) = default;
    LevelItem &operator=(const LevelItem &other) = default;
    virtual ~LevelItem() = default;

    bool operator==(const LevelItem &other) const;
    bool operator!=(const LevelItem &other) const { return !(*this == other); }

    int pos() const { return m_pos; }
    void setPos(int pos) { m_pos = pos; }

    QUuid rootId() const;

    QVariant option(int key) const;
    bool hasOption(int key) const;
    QHash<int, QVariant> options() const;
    void setOption(int key, const QVariant &value);
    void setOptions(const QHash<int, QVariant> &options);
    // The option as a camera reference; a default reference when it holds none.
    static OmCameraRef cameraRefOption(const LevelItem &item, int key);

    QJsonValue toJson() const;
    void fromJson(const QJsonValue &value);

    OmCameraRef cameraRef;
    OmDeviceRef deviceRef;
    OmScreenRef screenRef;
    OmMapRef mapRef;

    friend QDataStream &operator>>(QDataStream &stream, LevelItem &item);

private:
    using Option = std::pair<int, QVariant>;
    QList<Option>::const_iterator findOption(int key) const;

    qint32 m_pos = 0;
    // In key order, each key once. An item holds a handful of options, for which a hash of its
    // own took some 2 KB: 80 MB for the 40,000 items of the groups of a site of 50,000 cameras.
    QList<Option> m_options;
};

QDataStream &operator<<(QDataStream &stream, const LevelItem &item);
QDataStream &operator>>(QDataStream &stream, LevelItem &item);

Q_DECLARE_METATYPE(LevelItem)
