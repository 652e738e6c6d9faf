#pragma once

#include "connection/omconnection.h"
#include "model/omcamera.h"
#include "model/omdevice.h"
#include "model/omgroup.h"
#include "model/ommap.h"
#include "model/omscreen.h"
#include "servertree/servertreeitem.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QVariant>

#include <functional>

// The row of one server connection: the top row of a server, and in a cluster one row per node
// below it (the master's own included). It keeps its children in step with the connection's
// collections and list of nodes, and shows the server's name, state and errors.
class ServerTreeItemNode : public ServerTreeItem
{
    Q_OBJECT

public:
    ServerTreeItemNode(const QSharedPointer<Context> &context, OmConnection *connection,
                       const QString &selectionId);
    ~ServerTreeItemNode() override;


    int type() const override { return NodeType; }
    bool isContainer() const override { return true; }
    QVariant data(int role = Qt::UserRole + 1) const override;

    OmConnection *connection() const { return m_connection; }

    // Called once the row stands where it belongs: adds rows for what the collections (and, on
    // a cluster's top row, the list of nodes) already hold, since their signals announced it
    // before the row existed. Objects that already have a row under shownAbove are skipped.
    void addPresentObjects(const ServerTreeItemNode *shownAbove = nullptr);
    // Called once by the tree model after it appended the top row.
    void addWidgetsFolder();

    void onNodesAdded(const OmConnectionList &nodes);
    void onNodesRemoved(const OmConnectionList &nodes);
    void onCamerasUpdated(const OmCameraMap &added, const OmCameraMap &updated,
                          const OmCameraMap &removed);
    void onGroupsUpdated(const OmGroupMap &added, const OmGroupMap &updated,
                         const OmGroupMap &removed);
    void onScreensUpdated(const OmScreenMap &added, const OmScreenMap &updated,
                          const OmScreenMap &removed);
    void onDevicesUpdated(const OmDeviceMap &added, const OmDeviceMap &updated,
                          const OmDeviceMap &removed);
    void onMapsUpdated(const OmMapMap &added, const OmMapMap &updated, const OmMapMap &removed);

    void addCameras(const QList<OmCamera> &cameras, const ServerTreeItemNode *shownAbove = nullptr);
    void addGroups(const QList<OmGroup> &groups, const ServerTreeItemNode *shownAbove = nullptr);
    void addScreens(const QList<OmScreen> &screens, const ServerTreeItemNode *shownAbove = nullptr);
    void addDevices(const QList<OmDevice> &devices, const ServerTreeItemNode *shownAbove = nullptr);
    void addMaps(const QList<OmMap> &maps, const ServerTreeItemNode *shownAbove = nullptr);
    void removeCameras(const QList<OmCamera> &cameras);
    void removeGroups(const QList<OmGroup> &groups);
    void removeScreens(const QList<OmScreen> &screens);
    void removeDevices(const QList<OmDevice> &devices);
    void removeMaps(const QList<OmMap> &maps);

private:
    // The same for the objects of a range, read in place.
    template<class Iterator>
    void addCameras(Iterator first, Iterator last, const ServerTreeItemNode *shownAbove = nullptr);
    template<class Iterator>
    void addGroups(Iterator first, Iterator last, const ServerTreeItemNode *shownAbove = nullptr);
    template<class Iterator>
    void addScreens(Iterator first, Iterator last, const ServerTreeItemNode *shownAbove = nullptr);

    // The top row of a cluster shows its objects under its node rows.
    bool isClusterTop() const;
    bool hasNodeRows() const;
    // Removes those child rows, given in any order.
    void removeRowRuns(QList<int> rows);
    void appendChildren(const QList<QStandardItem *> &children);
    // A row waiting for its slice, or the object whose row is made when its slice comes.
    struct PendingRow
    {
        int type = 0;
        QVariant id; // the object's id, as the row's id function gives it
        QStandardItem *row = nullptr;
        std::function<QStandardItem *()> make; // when row is null
    };
    // The rows of cameras, mosaics or screens, each made by make: at once when few, else made
    // and shown a slice of SliceRows rows per turn of the event loop, after those waiting, in
    // the order of orderOf().
    template<class Object, class Make>
    void appendObjects(const QList<const Object *> &objects, int type, Make make);
    // The order in which the rows of those objects will stand in among the rows of the model,
    // read from the objects: their indices in that order.
    template<class Object>
    QList<qsizetype> orderOf(const QList<const Object *> &objects, int type) const;
    // Rows of other objects, made already: at once when few, else a slice of SliceRows rows per
    // turn of the event loop, after those waiting.
    template<class Id>
    void appendMadeRows(QList<QStandardItem *> rows, Id (*idOf)(const QStandardItem *));
    void appendPendingSlice();
    // The ids of the objects of that type shown or waiting to be.
    template<class Id>
    QSet<Id> shownIds(int type, Id (*idOf)(const QStandardItem *)) const;
    // Removes the rows of those objects, shown or waiting to be.
    template<class Object, class Id, class ObjectId>
    void removeObjects(const QList<Object> &objects, int type, Id (*idOf)(const QStandardItem *),
                       ObjectId objectId);

    QPointer<OmConnection> m_connection;
    // Rows of objects waiting for their slice, in the order they are shown.
    QList<PendingRow> m_pending;
    bool m_sliceScheduled = false;
};
