#pragma once

#include "model/omcameraref.h"
#include "model/omdeviceref.h"
#include "model/ommapref.h"
#include "model/omscreenref.h"

#include <QHash>
#include <QJsonValue>
#include <QMetaType>
#include <QUuid>
#include <QVariant>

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

    QVariant option(int key) const { return m_options.value(key); }
    bool hasOption(int key) const { return m_options.contains(key); }
    QHash<int, QVariant> &options() { return m_options; }
    const QHash<int, QVariant> &options() const { return m_options; }
    void setOption(int key, const QVariant &value) { m_options.insert(key, value); }
    void setOptions(const QHash<int, QVariant> &options) { m_options = options; }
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
    qint32 m_pos = 0;
    QHash<int, QVariant> m_options;
};

QDataStream &operator<<(QDataStream &stream, const LevelItem &item);
QDataStream &operator>>(QDataStream &stream, LevelItem &item);

Q_DECLARE_METATYPE(LevelItem)
