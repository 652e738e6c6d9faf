/*
 * Builds the menu of one server and keeps its entries in step with the connection. The context is
 * asked for the connection at each refresh and each click, so the menu holds no connection pointer
 * that could go stale. refresh() runs once at construction and then on a one-second timer, while
 * the actions for connecting and disconnecting run shortly after the click.
 */
#include "servertree/expservermenu.h"

#include "connection/omconnection.h"
#include "exports/exportswindow.h"
#include "exports/protectswindow.h"
#include "exports/snapshotswindow.h"
#include "session/context.h"

#include <QPointer>
#include <QTimer>

namespace {

// A function-local static is made at its first use, so the maker can be registered before any menu
// exists, whatever the order of static initialisation.
ExpServerMenu::ScreenShortcutMaker &screenShortcutMaker()
{
    static ExpServerMenu::ScreenShortcutMaker maker;
    return maker;
}

} // namespace

void ExpServerMenu::setScreenShortcutMaker(const ScreenShortcutMaker &maker)
{
    screenShortcutMaker() = maker;
}

ExpServerMenu::ExpServerMenu(const QSharedPointer<Context> &context, QWidget *parent)
    : QMenu(parent), m_context(context)
{
    m_shortcut = addAction(tr("Create shortcut to passive screen"), this, [this] {
        // An empty std::function throws when called, hence the test before the call.
        if (m_context && screenShortcutMaker())
            screenShortcutMaker()(this, m_context->server(), 1);
    });
    // The browse entries show only while the connection offers them.
    m_exports = addAction(tr("Browse exported sequences"), this, [this] {
        if (OmConnection *connection = m_context ? m_context->connection() : nullptr)
            ExportsWindow::open(connection, true);
    });
    m_protects = addAction(tr("Browse protected videos"), this, [this] {
        if (OmConnection *connection = m_context ? m_context->connection() : nullptr)
            ProtectsWindow::open(connection, true);
    });
    m_snapshots = addAction(tr("Browse snapshots"), this, [this] {
        if (OmConnection *connection = m_context ? m_context->connection() : nullptr)
            SnapshotsWindow::open(connection, true);
    });
    m_hideSlaves = addAction(tr("Hide slave server items"));
    m_hideSlaves->setCheckable(true);
    // triggered() follows the user's choice and not a setChecked() from code, so setting the mark
    // in code does not emit the signal.
    connect(m_hideSlaves, &QAction::triggered, this, &ExpServerMenu::hideSlaveServerItems);
    addSeparator();
    m_connect = addAction(tr("Connect"), this, &ExpServerMenu::connectServer);
    m_disconnect = addAction(tr("Disconnect"), this, &ExpServerMenu::disconnectServer);

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &ExpServerMenu::refresh);
    m_timer->start();
    // Sets the entries at once instead of leaving them wrong until the first tick a second later.
    refresh();
}

void ExpServerMenu::refresh()
{
    const OmConnection *connection = m_context ? m_context->connection() : nullptr;
    m_protects->setVisible(connection && connection->hasProtects(true));
    m_exports->setVisible(connection && connection->hasExports(true));
    m_snapshots->setVisible(connection && connection->hasSnapshots(true));
    // No connection counts as disconnected: Connect is enabled, since connectServer() works from
    // the context alone, and Disconnect is not.
    m_connect->setEnabled(!connection || !connection->isConnected());
    m_disconnect->setEnabled(connection && connection->isConnected());
    // With a single server there are no further servers whose items could be hidden.
    m_hideSlaves->setVisible(connection && connection->connections().size() >= 2);
}

void ExpServerMenu::connectServer()
{
    if (!m_context)
        return;
    // After the menu has closed. A server without a connection yet gets one made, which then
    // connects, rather than a "Connect" that does nothing.
    const QPointer<ExpServerMenu> self(this);
    QTimer::singleShot(10, this, [self] {
        if (self && self->m_context)
            self->m_context->connectNow();
    });
}

void ExpServerMenu::disconnectServer()
{
    // With the menu as its context object, the call is dropped if the menu is destroyed within the
    // 10 ms.
    QTimer::singleShot(10, this, [this] {
        // Called by name, so the method must stay a slot or invokable; renaming it fails only at
        // run time, not in the build.
        if (OmConnection *connection = m_context ? m_context->connection() : nullptr)
            QMetaObject::invokeMethod(connection, "disconnectFromServer");
    });
}
