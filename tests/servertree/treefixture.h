/*
 * Supplies the tree tests with servers whose contents the test decides. The collections have an
 * empty fetch(); set() hands over complete new contents, and the change is then announced to
 * whoever listens. TreeConnection creates these collections and registers them with itself, and
 * TreeServer puts such a connection into a Context as the master of a cluster. Screen assignments
 * and command triggers are recorded for the test to read instead of being carried out.
 */
#pragma once

#include "fakeconnection.h"
#include "model/omcameras.h"
#include "model/omcommands.h"
#include "model/omdatetimes.h"
#include "model/omdevices.h"
#include "model/omgroups.h"
#include "model/omimages.h"
#include "model/ommaps.h"
#include "model/omscreens.h"
#include "model/omselections.h"
#include "model/omwebsites.h"
#include "profiles/profilesettings.h"
#include "servertree/xxxtreemodel.h"
#include "session/context.h"

#include <QList>
#include <QSharedPointer>
#include <QUuid>

// Collections whose contents a test sets; each change is announced as the server's would be.
class TreeCameras : public OmCameras
{
public:
    explicit TreeCameras(OmConnection *connection) : OmCameras(connection, connection) {}
    void fetch() override {}
    void set(const OmCameraMap &fresh) { replaceList(fresh); }
    void add(const OmCamera &camera)
    {
        // The change is made on a copy, because replaceList() takes the complete new list; held
        // stays as it was until then. A camera with an id already held replaces the old one.
        OmCameraMap fresh = held;
        fresh.insert(camera.id(), camera);
        replaceList(fresh);
    }
    void remove(int id)
    {
        OmCameraMap fresh = held;
        fresh.remove(id);
        replaceList(fresh);
    }

    // Every lookup of one camera, by copy or in place, is counted.
    using OmCameras::get;
    using OmCameras::value;
    // An override hides the base's other overloads of the same name, which is why the using lines
    // above are needed.
    OmCamera get(const int &id, int nodeId) const override
    {
        ++lookups;
        return OmCameras::get(id, nodeId);
    }
    const OmCamera &value(const int &id, int nodeId) const override
    {
        ++lookups;
        return OmCameras::value(id, nodeId);
    }
    // Mutable because the counted lookups are const. Nothing here resets it, so a test compares
    // the counts before and after a step or sets it to 0 itself.
    mutable int lookups = 0;
};

class TreeGroups : public OmGroups
{
public:
    explicit TreeGroups(OmConnection *connection) : OmGroups(connection, connection) {}
    void fetch() override {}
    void set(const OmGroupMap &fresh) { replaceList(fresh); }
    void add(const OmGroup &group)
    {
        OmGroupMap fresh = held;
        fresh.insert(group.id(), group);
        replaceList(fresh);
    }
};

class TreeScreens : public OmScreens
{
public:
    explicit TreeScreens(OmConnection *connection) : OmScreens(connection, connection) {}
    void fetch() override {}
    void setScreen(int screenId, int serverId, int cameraId, int groupId) override
    {
        // The request is noted and the held screens stay unchanged; a test that wants the effect
        // has to follow with set() or add().
        assignments.append({screenId, serverId, cameraId, groupId});
    }
    void set(const OmScreenMap &fresh) { replaceList(fresh); }
    void add(const OmScreen &screen)
    {
        OmScreenMap fresh = held;
        fresh.insert(screen.id(), screen);
        replaceList(fresh);
    }
    const OmScreen &value(const int &id, int nodeId) const override
    {
        ++lookups;
        return OmScreens::value(id, nodeId);
    }

    QList<QList<int>> assignments;
    mutable int lookups = 0;
};

class TreeDevices : public OmDevices
{
public:
    explicit TreeDevices(OmConnection *connection) : OmDevices(connection, connection) {}
    void fetch() override {}
    void set(const OmDeviceMap &fresh) { replaceList(fresh); }
    void add(const OmDevice &device)
    {
        OmDeviceMap fresh = held;
        fresh.insert(device.id(), device);
        replaceList(fresh);
    }
};

class TreeCommands : public OmCommands
{
public:
    explicit TreeCommands(OmConnection *connection) : OmCommands(connection, connection) {}
    void fetch() override {}
    void set(const OmCommandMap &fresh) { replaceList(fresh); }
    // Reports success without calling the callback, so code that waits for the callback gets no
    // answer.
    bool trigger(const OmCommandRef &ref, const TriggerCallback &) override
    {
        triggered.append(ref);
        return true;
    }
    void add(int id, const QString &name)
    {
        OmCommand command(connection());
        command.setId(id);
        command.setName(name);
        OmCommandMap fresh = held;
        fresh.insert(id, command);
        replaceList(fresh);
    }

    QList<OmCommandRef> triggered;
};

// The maps of a node as a test sets them.
class TreeMaps : public OmMaps
{
public:
    explicit TreeMaps(OmConnection *connection) : OmMaps(connection, connection) {}
    void fetch() override {}
    void set(const OmMapMap &fresh)
    {
        // The local map named updated hides the signal of the same name, hence this->updated in
        // the emit.
        OmMapMap added, updated, removed;
        if (replaceHeld(fresh, added, updated, removed))
            emit this->updated(added, updated, removed);
    }
    void add(const OmMap &map)
    {
        OmMapMap fresh = held;
        fresh.insert(map.uuid(), map);
        set(fresh);
    }
    void remove(const QString &uuid)
    {
        OmMapMap fresh = held;
        fresh.remove(uuid);
        set(fresh);
    }
};

// The profile's widget lists as a connection sees them, set by the test.
template<class Base, class Map>
class TreeEntries : public Base
{
public:
    explicit TreeEntries(QObject *parent) : Base(parent) {}
    void fetch() override {}
    // Compares the fresh map with the held one key by key. With 1:a and 2:b held and 2:c and 3:d
    // given, added is 3:d, updated is 2:c and removed is 1:a, so updated carries new values and
    // removed the old ones. The this-> is needed because members of a base that depends on a
    // template parameter are not found by their bare name.
    void set(const Map &fresh)
    {
        Map added, updated, removed;
        for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) {
            if (!this->m_map.contains(it.key()))
                added.insert(it.key(), it.value());
            else if (this->m_map.value(it.key()) != it.value())
                updated.insert(it.key(), it.value());
        }
        for (auto it = this->m_map.cbegin(); it != this->m_map.cend(); ++it) {
            if (!fresh.contains(it.key()))
                removed.insert(it.key(), it.value());
        }
        // Stored after both comparisons, which need the old map, and before the signal, so that a
        // slot reading the list finds the new contents.
        this->m_map = fresh;
        if (!added.isEmpty() || !updated.isEmpty() || !removed.isEmpty())
            emit this->updated(added, updated, removed);
    }
    // The key is the entry's own id, so a second entry with the same id counts as an update, or
    // gives no signal if it is equal to the first.
    template<class Entry>
    void add(const Entry &entry)
    {
        Map fresh = this->m_map;
        fresh.insert(entry.id, entry);
        set(fresh);
    }
};
using TreeWebsites = TreeEntries<OmWebsites, OmWebsiteMap>;
using TreeImages = TreeEntries<OmImages, OmImageMap>;
using TreeDateTimes = TreeEntries<OmDateTimes, OmDateTimeMap>;

// The groupings of a server as a test sets them, stamped at each change.
class TreeSelections : public OmSelections
{
public:
    explicit TreeSelections(OmConnection *connection) : OmSelections(connection, connection) {}
    QUrl apiPath() const override { return QUrl(QStringLiteral("/api/v1.2/folders")); }
    QUrl selectionUrl(const OmSelection &) const override { return apiPath(); }
    // The editing calls do nothing and leave their callbacks uncalled; a test changes the
    // groupings through set().
    void add(const OmSelection &, QObject *, const ErrorCallback &) override {}
    void update(const OmSelection &, QObject *, const ErrorCallback &) override {}
    void remove(const OmSelection &, QObject *, const ErrorCallback &) override {}
    void updateWeights(const QList<OmSelection> &, QObject *, const ErrorCallback &) override {}
    // Signals without comparing, even if the values are the same as before. List and stamp are
    // both stored first, so a slot sees them together.
    void set(const QList<OmSelection> &values, const QDateTime &stamp)
    {
        m_values = values;
        m_lastUpdate = stamp;
        emit updated();
    }
};

// A model of a tree's rows that builds nothing itself: the test places the rows.
class RowsModel : public XXXTreeModel
{
public:
    using XXXTreeModel::XXXTreeModel;
    // A change of server must not touch the rows that the test has placed.
    void onServerChanged() override {}
};

// A connection of one server node with collections the test fills; its state and error are set
// by the test, and a master can take node connections into its cluster.
class TreeConnection : public FakeConnection
{
    Q_OBJECT

public:
    // Cameras, groups, screens and devices are made in either case. Without widgets the websites,
    // images and dateTimes pointers stay null, as in the nodes from TreeServer::addNode(), so a
    // test must not use them there.
    explicit TreeConnection(const OmServer &server, int nodeId = 0, bool withWidgets = true)
        : FakeConnection(server, nodeId)
    {
        cameras = new TreeCameras(this);
        groups = new TreeGroups(this);
        screens = new TreeScreens(this);
        devices = new TreeDevices(this);
        setCameras(cameras);
        setGroups(groups);
        setScreens(screens);
        setCollection<OmDevices>(devices);
        if (withWidgets) {
            websites = new TreeWebsites(this);
            images = new TreeImages(this);
            dateTimes = new TreeDateTimes(this);
            setCollection<OmWebsites>(websites);
            setCollection<OmImages>(images);
            setCollection<OmDateTimes>(dateTimes);
        }
    }

    // The reconnecting flag is stored before the state and the error are set, so whatever those
    // two calls trigger finds the new flag. The defaults also clear earlier values:
    // setUsable(Connected) alone ends a reconnection and removes an error.
    void setUsable(State state, Error error = NoError, bool reconnecting = false)
    {
        m_reconnecting = reconnecting;
        setState(state);
        setError(error);
    }
    // receivers() is protected in QObject, so a test needs this way in to count the connections to
    // the signal. The signature is looked up as text and has to match the declared signal.
    int nodesAddedReceivers() const { return receivers(SIGNAL(nodesAdded(OmConnectionList))); }
    int selectionsCreatedReceivers() const { return receivers(SIGNAL(selectionsCreated())); }
    // The name the server announces on its control channel.
    void announceName(const QString &name) { noteAnnouncedName("_" + name.toUtf8()); }
    void setClock(const QTimeZone &zone, qint64 offsetMs)
    {
        setTimeZone(zone);
        setServerTimeOffset(offsetMs);
    }
    // The list is made and registered at the first call, and later calls return the same one.
    // Until then commandList is null, so a test can also cover a connection to which no commands
    // were given.
    TreeCommands *offerCommands()
    {
        if (!commandList) {
            commandList = new TreeCommands(this);
            setCollection<OmCommands>(commandList);
        }
        return commandList;
    }
    TreeMaps *offerMaps()
    {
        if (!mapList) {
            mapList = new TreeMaps(this);
            setCollection<OmMaps>(mapList);
        }
        return mapList;
    }
    // Builds a map tied to this connection without adding it to the held maps; that takes add() or
    // set() on the list from offerMaps().
    OmMap map(const QString &uuid, const QString &name, const QList<OmMap::CameraPair> &cameras = {}) const
    {
        OmMap map(const_cast<TreeConnection *>(this));
        map.setUuid(uuid);
        map.setName(name);
        for (const OmMap::CameraPair &camera : cameras)
            map.addCamera(camera);
        return map;
    }
    // Groupings offered from now on (v1.2 servers).
    TreeSelections *offerSelections()
    {
        // Not registered through setCollection(): the two overrides below hand the list out, and
        // before this call they report that there is none.
        if (!groupings)
            groupings = new TreeSelections(this);
        return groupings;
    }
    OmSelections *selections() const override { return groupings; }
    bool hasSelections() const override { return groupings != nullptr; }

    // Like the builders after it, this returns a filled-in value and leaves the collections alone;
    // the test passes it on to add() or set().
    OmCamera camera(int id, const QString &name, int code = 0, int status = 1) const
    {
        // The builder is const, but the model object takes a non-const connection.
        OmCamera camera(const_cast<TreeConnection *>(this));
        camera.setId(id);
        camera.setName(name);
        camera.setDisplayCode(code);
        camera.setStatus(status);
        return camera;
    }
    OmGroup group(int id, const QString &name, int code = 0) const
    {
        OmGroup group(const_cast<TreeConnection *>(this));
        group.setId(id);
        group.setName(name);
        group.setDisplayCode(code);
        return group;
    }
    OmScreen screen(int id, const QString &name, int code = 0) const
    {
        OmScreen screen(const_cast<TreeConnection *>(this));
        screen.setId(id);
        screen.setName(name);
        screen.setDisplayCode(code);
        return screen;
    }
    OmDevice device(const QUuid &id, const QString &name) const
    {
        OmDevice device(const_cast<TreeConnection *>(this));
        device.setId(id);
        device.setName(name);
        return device;
    }

    TreeCameras *cameras = nullptr;
    TreeGroups *groups = nullptr;
    TreeScreens *screens = nullptr;
    TreeDevices *devices = nullptr;
    TreeWebsites *websites = nullptr;
    TreeImages *images = nullptr;
    TreeDateTimes *dateTimes = nullptr;
    // This pointer and the two after it stay null until the matching offer method is called.
    TreeSelections *groupings = nullptr;
    TreeCommands *commandList = nullptr;
    TreeMaps *mapList = nullptr;
};

// An open profile without file for the life of the fixture.
struct TreeProfile
{
    // Created before the constructor body runs, which hands it to AppState as the profile store.
    // The fixture owns it, and the store is empty again once the fixture is gone.
    ProfileSettings *profile = new ProfileSettings;
    TreeProfile();
    ~TreeProfile();
};

// A server context whose connection is a TreeConnection, connected and without error.
struct TreeServer
{
    explicit TreeServer(const QString &name = QStringLiteral("Alpha"));

    // The master is built from this record; nodes added later get records of their own.
    OmServer record;
    QSharedPointer<Context> context;
    TreeConnection *master = nullptr;

    // A further server of the cluster with node id n, taken into the cluster with those
    // already there.
    TreeConnection *addNode(int nodeId, const QString &name, bool withMaps = false);
    void removeNode(TreeConnection *node);

private:
    // Stand-ins for the nodes that stay in the cluster, as a fresh server list gives them.
    OmConnectionList stayingNodes(const OmConnection *leaving) const;
};

// The names that the model shows under the parent, top first.
QStringList shownNames(const QAbstractItemModel &model, const QModelIndex &parent = QModelIndex());
