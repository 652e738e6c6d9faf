#pragma once

#include "connection/omconnection.h"
#include "profiles/servers/omserver.h"
#include "session/omwindow.h"

#include <QMetaObject>
#include <QPointer>
#include <QSharedPointer>

#include <functional>

class Cell;
class Context;
class GroupWidget;
class QKeySequence;
class QLabel;
class ViewCodeKeys;

// The passive wall screen: full screen on monitor N, announced to the server as its screen N,
// showing whatever the server pushes on its control channel (a camera, a group or nothing). A
// small status window beside it tells the loading and connection state. An operator at the wall
// can type short commands, drive the focused cell with the cell keys, move the focus, take
// snapshots and use a joystick.
class ScreenWindow : public OmWindow
{
    Q_OBJECT

public:
    // screenNumber: N, 1 or more.
    ScreenWindow(const OmServer &server, int screenNumber);
    ~ScreenWindow() override;

    OmConnection *connection() const;
    QSharedPointer<Context> context() const { return m_context; }
    int screenNumber() const { return m_screenNumber; }
    GroupWidget *groupWidget() const { return m_groupWidget; }
    QLabel *statusLabel() const { return m_statusLabel; }
    QLabel *commandLabel() const;
    QLabel *helpLabel() const;
    bool isCommandMode() const;
    // True while a show waits for a connection, a node, a camera or a group.
    bool isShowPending() const { return bool(m_pendingShow); }

    bool isScreenWindow() const override { return true; }
    void joystickButtonPressed(int button) override;
    void joystickAxesMoved(int x, int y, int z) override;

    void showCamera(int nodeId, int cameraId);
    void showGroup(int groupId);
    // The server's order to show nothing: the mosaic empties and no older wait may show later.
    void showNone();
    // The key router and the typed-command state machine (shared with the mosaic frame).
    void handleKey(const QKeySequence &key);
    // Requests a JPEG snapshot of the cell into the pictures folder; false when none was asked
    // for. The shutter sounds, and the cell shows the file, once the image is written.
    bool snapshotCell(Cell *cell);
    void playShutterSound();
    void onConnected();
    void onDisconnected();
    void onStateChanged(OmConnection::State state);

    // The monitor the window goes to: N - 1, or the last one when N is beyond the monitors.
    static int monitorIndex(int screenNumber, int monitorCount);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void attachConnection(OmConnection *connection);
    void setupShortcuts();
    bool snapshotCell(Cell *cell, const std::function<void()> &saved);
    void cancelPendingShow();
    void showContentFullScreen();
    QString serverDisplayName() const;

    OmServer m_server;
    int m_screenNumber;
    QSharedPointer<Context> m_context;
    QPointer<QLabel> m_statusLabel;
    GroupWidget *m_groupWidget = nullptr;
    QMetaObject::Connection m_pendingShow;
    ViewCodeKeys *m_keys = nullptr;
};
