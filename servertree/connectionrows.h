#pragma once

#include "model/omcamera.h"

#include <QHash>
#include <QMultiHash>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>

class OmCameras;
class OmConnection;
class OmGroups;
class QStandardItemModel;
class ServerTreeItem;

// The rows of the server's trees that follow one connection: they are enabled exactly while it
// is connected without error and repaint on each of its changes of state, and a camera's rows
// repaint when the connection's cameras update it. One handler per signal serves every row of
// the connection, and each change is told to the models once per run of sibling rows, so that
// a site of tens of thousands of rows costs one pass, not one signal per row. The flags of the
// rows a model holds change with the slice that tells them, so that no turn of the event loop
// sets more than a slice of them; a change of state that leaves the rows usable as they were
// repaints the server rows alone.
class ConnectionRows : public QObject
{
    Q_OBJECT

public:
    // The follower of this connection, made once as its child so that it ends with it.
    static ConnectionRows *of(OmConnection *connection);

    // A row follows the connection; a camera's row (cameraId >= 0) follows its camera too.
    void add(ServerTreeItem *row, int cameraId = -1);
    void remove(ServerTreeItem *row);
    // Counts the changes of the connection's cameras and mosaics, from 1: what a row of one of
    // them orders by holds for one count.
    quint64 objectsGeneration() const { return m_objectsGeneration; }

private:
    explicit ConnectionRows(OmConnection *connection);

    // Listens to the connection's collections not listened to yet.
    void followCollections();

    void onStateChanged();
    void onCamerasUpdated(const OmCameraMap &updated);
    // Whether the connection's rows are to be enabled now.
    bool isUsable() const;
    // Tells each model holding some of the rows that they changed: one dataChanged per parent,
    // over the span of that parent's rows, a span of a large site cut in slices of
    // ServerTreeItem::SliceRows rows told in turn (see tellSlice()); with setsFlags, the rows of
    // each slice that follow the connection are enabled or not as it is usable at that turn.
    void tellChanged(const QList<ServerTreeItem *> &rows, bool setsFlags = false);
    // Tells the next slice of rows, and the rest at the next turn of the event loop.
    void tellSlice();

    struct Tell
    {
        QPointer<QStandardItemModel> model;
        QPersistentModelIndex first;
        QPersistentModelIndex last;
        bool setsFlags = false;
    };
    // Enables the rows of the tell that follow the connection as it is usable.
    void setFlags(const Tell &tell);

    OmConnection *m_connection = nullptr;
    // The collections listened to, taken up when a row comes.
    QPointer<OmCameras> m_cameras;
    QPointer<OmGroups> m_groups;
    quint64 m_objectsGeneration = 1;
    // What the rows' flags say, or will once their slices are told.
    bool m_usable = false;
    // Each row with its camera id, -1 for a row that shows no camera.
    QHash<ServerTreeItem *, int> m_rows;
    QMultiHash<int, ServerTreeItem *> m_cameraRows;
    // The slices not told yet, in the order they came.
    QList<Tell> m_tells;
    bool m_tellScheduled = false;
};
