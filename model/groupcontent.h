#pragma once

#include "model/layout.h"
#include "model/level.h"
#include "model/omcameraref.h"
#include "model/omgroupref.h"

#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>

class OmCamera;
class OmDateTime;
class OmDevice;
class OmGroup;
class OmImage;
class OmMap;
class OmScreen;
class OmWebsite;
class QDataStream;

// What a mosaic shows: a name, the grid of cell indices, the levels that say what each cell
// shows, and the camera or server mosaic the content stands for. Travels by value through
// signals and is saved in window states and desks.
class GroupContent
{
public:
    GroupContent() = default;
    GroupContent(const GroupContent &other) = default;
    GroupContent &operator=(const GroupContent &other) = default;
    virtual ~GroupContent() = default;

    // One-cell contents: a 1 x 1 layout and one level whose item 0 carries the cell type
    // (option 0) and the shown object (option 4).
    static GroupContent fromCamera(const OmCamera &camera, int cellType);
    static GroupContent fromCameraRef(const OmCameraRef &ref, const QString &name, int cellType);
    static GroupContent fromDevice(const OmDevice &device, int cellType);
    static GroupContent fromScreen(const OmScreen &screen);
    // Option 7 carries the camera the map is opened for, when there is one.
    static GroupContent fromMap(const OmMap &map, const OmCameraRef &camera);
    static GroupContent fromWebsite(const OmWebsite &website);
    static GroupContent fromImage(const OmImage &image);
    static GroupContent fromDateTime(const OmDateTime &dateTime);
    static GroupContent fromFile(const QString &path);
    // The whole server mosaic, bound to it through the group reference.
    static GroupContent fromGroup(const OmGroup &group);
    // An empty mosaic of that shape: no name, no levels.
    static GroupContent fromLayout(const Layout &layout);

    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    const Layout &layout() const { return m_layout; }
    void setLayout(const Layout &layout) { m_layout = layout; }
    const QList<Level> &levels() const { return m_levels; }
    void setLevels(const QList<Level> &levels) { m_levels = levels; }
    const OmCameraRef &cameraRef() const { return m_cameraRef; }
    void setCameraRef(const OmCameraRef &ref) { m_cameraRef = ref; }
    const OmGroupRef &groupRef() const { return m_groupRef; }
    void setGroupRef(const OmGroupRef &ref) { m_groupRef = ref; }
    bool pushMode() const { return m_pushMode; }
    void setPushMode(bool on) { m_pushMode = on; }
    // Live cells open as synchronized recordings cells; never saved.
    bool playerMode() const { return m_playerMode; }
    void setPlayerMode(bool on) { m_playerMode = on; }

    bool hasCameraRef() const { return !m_cameraRef.isNull(); }
    bool hasGroupRef() const { return !m_groupRef.isNull(); }
    bool isLayoutEmpty() const { return m_layout.isEmpty(); }
    bool isEmpty() const { return m_layout.isEmpty() || m_levels.isEmpty(); }
    void clear() { *this = GroupContent(); }

    QJsonValue toJson() const;
    // Missing members keep their defaults; the camera and group references, and the player
    // mode, are left as they were when absent.
    void fromJson(const QJsonValue &value);

    friend QDataStream &operator>>(QDataStream &stream, GroupContent &content);

private:
    static GroupContent oneCell(const QString &name, int cellType, const QVariant &shown);

    QString m_name;
    Layout m_layout;
    QList<Level> m_levels;
    OmCameraRef m_cameraRef;
    OmGroupRef m_groupRef;
    bool m_pushMode = false;
    bool m_playerMode = false;
};

QDataStream &operator<<(QDataStream &stream, const GroupContent &content);
QDataStream &operator>>(QDataStream &stream, GroupContent &content);

// Registers "GroupContent" for queued signals and variants; run once at start-up.
void registerGroupContentMetaType();

Q_DECLARE_METATYPE(GroupContent)
