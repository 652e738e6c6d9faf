#pragma once

#include "model/omcamera.h"
#include "model/omcameraref.h"
#include "servertree/servertreeitem.h"

#include <QMetaObject>

// The row of one camera: its label, its state icon and its reference as drag payload. It
// follows the connection of the camera's node, or waits for the master to announce that node.
class ServerTreeItemCamera : public ServerTreeItem
{
public:
    ServerTreeItemCamera(const QSharedPointer<Context> &context, const OmCameraRef &ref,
                         const QString &selectionId);

    bool isContainer() const override { return false; }
    int type() const override { return CameraType; }
    QVariant data(int role = Qt::UserRole + 1) const override;
    bool keepsSortKey() const override { return true; }

    OmCameraRef cameraRef() const { return m_ref; }
    OmCamera camera() const;
    // The camera read in place (see held()); valid until the collection changes.
    const OmCamera &heldCamera() const;
    // The camera's alarm pop-ups are not suspended now.
    bool popupsEnabled() const;
    // Follows the reference's node connection, or waits for the master's next nodesAdded when
    // that node is not known yet; at most one wait is pending.
    void watchCamera(const OmCameraRef &ref);

private:
    QString iconName() const;

    QMetaObject::Connection pendingNodeConnection;
    OmCameraRef m_ref;
};
