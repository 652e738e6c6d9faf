#pragma once

#include "model/omdeviceref.h"

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QUuid>

class OmConnection;

// One metadata device of one server node: its events are shown in device cells, and it may be
// linked to a camera whose recordings open at an event's time.
class OmDevice
{
public:
    explicit OmDevice(OmConnection *connection = nullptr);
    virtual ~OmDevice() = default;
    OmDevice(const OmDevice &) = default;
    OmDevice &operator=(const OmDevice &) = default;

    bool operator==(const OmDevice &other) const;
    bool operator!=(const OmDevice &other) const { return !(*this == other); }

    bool isNull() const;
    bool isValid() const { return !isNull(); }

    QUuid id() const { return m_id; }
    void setId(const QUuid &id) { m_id = id; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString streamUrl() const { return m_streamUrl; }
    void setStreamUrl(const QString &url) { m_streamUrl = url; }
    // Served by the second metadata interface.
    bool isV2() const { return m_isV2 != 0; }
    void setV2(bool v2) { m_isV2 = v2 ? 1 : 0; }
    int cameraId() const { return m_cameraId; }
    void setCameraId(int id) { m_cameraId = id; }
    // Seconds added to an event's time when the linked camera's recordings are opened.
    int playerOffset() const { return m_playerOffset; }
    void setPlayerOffset(int seconds) { m_playerOffset = seconds; }
    OmConnection *connection() const { return m_connection; }

    OmDeviceRef ref() const;

private:
    QUuid m_id;
    QString m_name;
    QString m_streamUrl;
    qint32 m_isV2 = 0;
    int m_cameraId = 0;
    int m_playerOffset = 0;
    OmConnection *m_connection = nullptr;
};

using OmDeviceMap = QMap<QUuid, OmDevice>;

Q_DECLARE_METATYPE(OmDevice)
Q_DECLARE_METATYPE(OmDeviceMap)
