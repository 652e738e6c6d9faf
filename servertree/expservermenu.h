#pragma once

#include <QMenu>
#include <QSharedPointer>

#include <functional>

class Context;
class OmServer;
class QAction;
class QTimer;

// The menu of a server panel's server button: connect and disconnect, the server-side browsers
// of exports, protected recordings and snapshots, a launcher for a passive screen of the server,
// and hiding the items of a cluster's further servers. It follows the connection every second,
// open or not.
class ExpServerMenu : public QMenu
{
    Q_OBJECT

public:
    ExpServerMenu(const QSharedPointer<Context> &context, QWidget *parent = nullptr);

    // Runs the dialog that writes a launcher of the server's passive screen; the shortcut dialog
    // of the windows registers it at start-up. Without one the entry does nothing.
    using ScreenShortcutMaker = std::function<void(QWidget *parent, const OmServer &server, int screenNumber)>;
    static void setScreenShortcutMaker(const ScreenShortcutMaker &maker);

    // Shows and enables the entries for the connection as it is now.
    void refresh();

signals:
    void hideSlaveServerItems(bool hide);

private:
    void connectServer();
    void disconnectServer();

    QSharedPointer<Context> m_context;
    QAction *m_shortcut = nullptr;
    QAction *m_exports = nullptr;
    QAction *m_protects = nullptr;
    QAction *m_snapshots = nullptr;
    QAction *m_hideSlaves = nullptr;
    QAction *m_connect = nullptr;
    QAction *m_disconnect = nullptr;
    QTimer *m_timer = nullptr;
};
