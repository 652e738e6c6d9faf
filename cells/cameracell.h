#pragma once

#include "cells/cell.h"
#include "model/omcamera.h"
#include "model/omcameraref.h"
#include "profiles/servers/omserver.h"

class ConnectionWatch;
class OmCameras;
class OmConnection;

// A cell that shows one camera of its server: it binds a camera reference to the camera
// collection of the camera's node, waiting behind the busy box for the connection, the node and
// the camera in turn, follows the camera's removal, titles itself after the camera, keeps the
// reference in its state and drags the camera out. Once bound, it binds again on the server's
// new connection, or on its node's return to the cluster, when the one it was bound to goes.
class CameraCell : public Cell
{
    Q_OBJECT

public:
    CameraCell(const QSharedPointer<Context> &context, QWidget *parent);
    ~CameraCell() override;

    // The camera of the reference as its collection holds it; a default camera without one.
    virtual OmCamera camera() const;
    // The one entry for giving the cell a camera; subclasses call it first.
    virtual void setCamera(const OmCameraRef &ref);
    virtual bool hasCamera() const;

    const OmCameraRef &cameraRef() const { return m_cameraRef; }
    // The connection of the camera's node, its camera collection and a copy of its record; null
    // (a default record) while any of them is missing.
    OmConnection *connection() const;
    OmCameras *cameras() const;
    OmServer server() const;
    // The node named by the reference holds that camera.
    bool isKnownCamera(const OmCameraRef &ref) const;
    // True while the cell waits for a connection, a node or the camera.
    bool isWaiting() const;
    // True while the cell waits for its camera after its binding was lost, the new connection
    // having listed its cameras without it.
    bool isCameraGone() const { return m_cameraGone; }
    void setRefreshOnCameraChange(bool on) { m_refreshOnCameraChange = on; }

    void refresh() override;
    QJsonValue saveState() const override;
    void restoreState(const QJsonValue &state) override;
    void updateTitleStyle() override;
    Cell *openCamera(const OmCameraRef &ref) override;
    Cell *openDevice(const OmDeviceRef &ref) override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

    // Title and tool tip from the camera and its server's record.
    void showCameraTitle();
    // Names another camera of the same node in place, without binding the cell anew (a stream
    // that reports the camera it shows).
    void replaceCameraId(int cameraId) { m_cameraRef = OmCameraRef(m_cameraRef.rootId(), m_cameraRef.nodeId(), cameraId); }
    // Keeps the reference and waits on a signal of the subclass's choosing instead of binding:
    // the one pending wait is replaced, and the busy box shows while it is connected.
    void waitFor(const OmCameraRef &ref, const QMetaObject::Connection &wait);
    // The connection the cell was bound to is dropped or replaced, or its node left the cluster:
    // the camera is taken up again from the reference, where the cell is (a moment the reference
    // carried was shown at the first binding). Subclasses let go of what they kept of the old
    // connection first.
    virtual void onBindingLost();

private:
    void onCamerasUpdated(const OmCameraMap &removed);

    OmCameraRef m_cameraRef;
    QMetaObject::Connection m_waitConnection;
    QMetaObject::Connection m_removalConnection;
    ConnectionWatch *m_connectionWatch = nullptr;
    // Waiting to bind again: the last picture stays, with what the cell says over it, instead
    // of the busy box.
    bool m_bindingLost = false;
    bool m_cameraGone = false;
    bool m_refreshOnCameraChange = true;
};
