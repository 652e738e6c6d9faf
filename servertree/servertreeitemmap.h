#pragma once

#include "model/omcameras.h"
#include "model/ommap.h"
#include "model/ommapref.h"
#include "model/ommaps.h"
#include "servertree/servertreeitem.h"

#include <QMetaObject>
#include <QPointer>

// The row of one map of a server: its current name, its icon in alarm while a camera placed on
// it is, its reference as drag payload. It follows the connection of the map's node, or waits
// for the master to announce that node.
class ServerTreeItemMap : public ServerTreeItem
{
public:
    ServerTreeItemMap(const QSharedPointer<Context> &context, const OmMapRef &ref,
                      const QString &selectionId);

    bool isContainer() const override { return false; }
    int type() const override { return MapType; }
    QVariant data(int role = Qt::UserRole + 1) const override;
    // Maps follow screens, mosaics, cameras, devices and nodes; between maps the names as they
    // are, case-sensitive.
    bool sortsBefore(const QStandardItem &other, const XXXTreeModel *model) const override;

    const OmMapRef &mapRef() const { return m_ref; }
    OmMap map() const;

    // Wires the row to its node once it is known; until then at most one wait is pending.
    void watchNode();
    void onCamerasUpdated(const OmCameraMap &updated, const OmCameraMap &removed);
    void onMapsUpdated(const OmMapMap &updated);

private:
    bool isPlaced(int cameraId) const;

    OmMapRef m_ref;
    QMetaObject::Connection m_pending;
    QPointer<OmConnection> m_node;
};
