/*
 * Builds a server cluster in memory for the map tests, without any network listing. The
 * collections override fetch() to do nothing; a test calls set() or setStream() instead, which
 * replaces the content and announces the difference to whoever listens. MapCluster hangs these
 * collections on a fake master and a fake node and lets a Context adopt the master last, when they
 * are all in place. The setScreen() and trigger() calls that reach the collections are recorded
 * rather than carried out.
 */
#pragma once

#include "fakecameras.h"
#include "fakeconnection.h"
#include "model/omcommands.h"
#include "model/omgroups.h"
#include "model/ommaps.h"
#include "model/omscreens.h"
#include "session/context.h"

// In-memory collections of a map's server objects; a test puts objects in place and makes
// the collection announce the change as a fetch would.
class MapScreens : public OmScreens
{
    Q_OBJECT
public:
    explicit MapScreens(OmConnection *connection) : OmScreens(connection, connection) {}
    void fetch() override {}
    void setScreen(int screenId, int serverId, int cameraId, int groupId) override
    {
        assignments.append({screenId, serverId, cameraId, groupId});
    }
    void set(const OmScreenMap &fresh) { replaceList(fresh); }
    OmScreenMap all() const { return held; }

    // One entry for each setScreen() call, in the order screen, server, camera, group. The held
    // screens stay as they were.
    QList<QList<int>> assignments;
};

class MapGroups : public OmGroups
{
    Q_OBJECT
public:
    explicit MapGroups(OmConnection *connection) : OmGroups(connection, connection) {}
    void fetch() override {}
    void set(const OmGroupMap &fresh) { replaceList(fresh); }
    OmGroupMap all() const { return held; }
};

class MapCommands : public OmCommands
{
    Q_OBJECT
public:
    explicit MapCommands(OmConnection *connection) : OmCommands(connection, connection) {}
    void fetch() override {}
    bool trigger(const OmCommandRef &ref, const TriggerCallback &) override
    {
        // The callback is not called, so a caller learns only from the return value that the
        // command was accepted.
        triggered.append(ref);
        return true;
    }
    void set(const OmCommandMap &fresh) { replaceList(fresh); }

    QList<OmCommandRef> triggered;
};

class MapMaps : public OmMaps
{
    Q_OBJECT
public:
    explicit MapMaps(OmConnection *connection) : OmMaps(connection, connection) {}
    void fetch() override {}
    void set(const OmMapMap &fresh)
    {
        // The local map named updated hides the signal of that name, which is why the signal is
        // emitted through this->.
        OmMapMap added, updated, removed;
        if (replaceHeld(fresh, added, updated, removed))
            emit this->updated(added, updated, removed);
    }
    void setStream(const OmMapMapCamType &fresh)
    {
        OmMapMapCamType added, updated, removed;
        // The comparison needs the old streamMaps, so it comes before the assignment; the signal
        // comes after it, so that a listener reading the collection finds the new maps.
        mergeKeyedMaps(streamMaps, fresh, added, updated, removed);
        streamMaps = fresh;
        emit updatedCamType(added, updated, removed);
    }
    OmMapMap all() const { return held; }
};

// A server cluster: a master "Srv" with cameras Hall (3) and Garage (5), screens, groups,
// commands and maps, and a node 2 holding a camera Shed (3, the same id) and its own screens.
struct MapCluster
{
    MapCluster()
        : context(new Context)
    {
        // The same record goes to the context and to the master connection, so references built
        // from root() belong to the server that the context knows.
        OmServer record;
        record.setId(QUuid::createUuid());
        record.setName(QStringLiteral("Srv"));
        context->server() = record;
        master = new FakeConnection(record);
        node = master->addNode(QStringLiteral("Node"), 2);
        cameras = master->addCamera(3, QStringLiteral("Hall"));
        master->addCamera(5, QStringLiteral("Garage"));
        nodeCameras = node->addCamera(3, QStringLiteral("Shed"));
        screens = new MapScreens(master);
        master->setScreens(screens);
        nodeScreens = new MapScreens(node);
        node->setScreens(nodeScreens);
        groups = new MapGroups(master);
        master->setGroups(groups);
        commands = new MapCommands(master);
        master->setCollection<OmCommands>(commands);
        nodeCommands = new MapCommands(node);
        node->setCollection<OmCommands>(nodeCommands);
        maps = new MapMaps(master);
        master->setCollection<OmMaps>(maps);
        context->adoptConnection(master);
    }
    QUuid root() const { return master->rootId(); }
    // Camera id 3 exists on both connections, so the node id is taken from the collection that is
    // asked: 3 in cameras is Hall, 3 in nodeCameras is Shed.
    OmCamera &camera(FakeCameras *in, int id) { return in->ref(id, in->connection()->nodeId()); }
    // Like group(), command() and map(), this only builds the object. It becomes part of the
    // cluster when the test passes it to set() of a collection.
    OmScreen screen(int id, const QString &name, OmConnection *on) const
    {
        OmScreen s(on);
        s.setId(id);
        s.setName(name);
        return s;
    }
    OmGroup group(int id, const QString &name) const
    {
        OmGroup g(master);
        g.setId(id);
        g.setName(name);
        return g;
    }
    OmCommand command(int id, const QString &name, OmConnection *on) const
    {
        OmCommand c(on);
        c.setId(id);
        c.setName(name);
        return c;
    }
    OmMap map(const QString &uuid, const QString &name) const
    {
        OmMap m(master);
        m.setUuid(uuid);
        m.setName(name);
        return m;
    }

    QSharedPointer<Context> context;
    // These plain pointers hold only while the context keeps this master. Once another connection
    // is adopted, the old one is deleted, and a test must not use them any more.
    FakeConnection *master;
    FakeConnection *node;
    FakeCameras *cameras;
    FakeCameras *nodeCameras;
    MapScreens *screens;
    MapScreens *nodeScreens;
    MapGroups *groups;
    MapCommands *commands;
    MapCommands *nodeCommands;
    MapMaps *maps;
};
