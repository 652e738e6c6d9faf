/*
 * Describes one display and what is assigned to it. It stores only references to the camera and
 * group; camera() and group() look the objects up through the connection on each call, so they
 * give the current state, or a default object when nothing is found.
 */
#pragma once

#include "model/omcameraref.h"
#include "model/omgroupref.h"

#include <QMap>
#include <QMetaType>
#include <QString>

// Forward declarations are enough here; a caller of camera() or group() has to include the full
// type.
class OmCamera;
class OmConnection;
class OmGroup;

// One display of a server's monitor wall, with the camera or group it shows.
class OmScreen
{
public:
    explicit OmScreen(OmConnection *connection = nullptr);

    // Compares the connection pointer as well, unlike the comparison of OmMap.
    bool operator==(const OmScreen &other) const;
    bool operator!=(const OmScreen &other) const { return !(*this == other); }
    bool isNull() const;

    OmConnection *connection() const { return m_connection; }
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    OmCameraRef cameraRef() const { return m_cameraRef; }
    void setCameraRef(const OmCameraRef &ref) { m_cameraRef = ref; }
    OmGroupRef groupRef() const { return m_groupRef; }
    void setGroupRef(const OmGroupRef &ref) { m_groupRef = ref; }
    int displayCode() const { return m_displayCode; }
    void setDisplayCode(int code) { m_displayCode = code; }

    OmCamera camera() const;
    OmGroup group() const;
    // True only if the lookup finds a valid camera; a stored reference alone is not enough.
    bool hasCamera() const;
    bool hasGroup() const;

private:
    OmConnection *m_connection = nullptr;
    int m_id = -1;
    QString m_name;
    OmCameraRef m_cameraRef;
    OmGroupRef m_groupRef;
    int m_displayCode = 0;
};

using OmScreenMap = QMap<int, OmScreen>;

Q_DECLARE_METATYPE(OmScreen)
Q_DECLARE_METATYPE(OmScreenMap)
