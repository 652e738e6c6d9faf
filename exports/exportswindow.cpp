#include "exports/exportswindow.h"

#include "connection/omconnection.h"
#include "exports/connectionwindows.h"
#include "exports/exportsserver.h"
#include "exports/exportswindowitem.h"
#include "exports/resultlist.h"
#include "exports/searchfilters.h"
#include "model/exports/omexports.h"

#include <QLineEdit>

namespace {

// Administration or sequences protection.
constexpr int searchPermissions = 1 | 8;

ConnectionWindows<ExportsWindow> &registry()
{
    static ConnectionWindows<ExportsWindow> windows;
    return windows;
}

} // namespace

void ExportsWindow::open(OmConnection *connection, bool includeNodes)
{
    if (!connection || !connection->hasExports(includeNodes))
        return;
    ExportsWindow *window = registry().find(connection);
    if (!window) {
        window = new ExportsWindow(connection, includeNodes);
        registry().insert(connection, window);
    }
    window->show();
    window->activateWindow();
}

ExportsWindow::ExportsWindow(OmConnection *connection, bool includeNodes)
    : SearchWindow(connection)
{
    const OmConnectionList members = searchedConnections(connection, includeNodes);
    for (OmConnection *member : members)
        m_servers.append(new ExportsServer(member, this));
    setupUi(members, tr("%1 exports").arg(connection->server().name()), 400);
    doSearch();
}

void ExportsWindow::doSearch()
{
    const quint64 generation = ++m_generation;
    for (ExportsServer *server : qAsConst(m_servers))
        server->cancel();
    clearItems();
    pendingSearches = 0;

    const bool selected = filters->hasSelection();
    const QDateTime from = filters->from();
    const QDateTime to = filters->to();
    for (ExportsServer *server : qAsConst(m_servers)) {
        OmConnection *member = server->connection();
        OmExports *exports = member ? member->exports() : nullptr;
        if (!exports || !(member->permissions() & searchPermissions))
            continue;
        const QString ids = filters->cameraIds(member);
        if (selected && ids.isEmpty())
            continue;
        ++pendingSearches;
        QPointer<ExportsServer> guard = server;
        server->setReply(exports->search(
            ids, from, to, this,
            [this, guard, generation](const QList<OmVideo> &found, const QString &) {
                if (guard)
                    onSearched(found, guard, generation);
            }));
    }
    if (pendingSearches == 0)
        emit loaded();
    else
        emit loading();
}

void ExportsWindow::onSearched(const QList<OmVideo> &found, ExportsServer *server,
                               quint64 generation)
{
    // The answer of an aborted search belongs to no search on display.
    if (generation != m_generation)
        return;
    --pendingSearches;
    for (const OmVideo &video : found) {
        if (video.parameter(QStringLiteral("archived")).toInt() == 0)
            addItem(new ExportsWindowItem(video, this));
    }
    server->cancel();
    if (pendingSearches == 0)
        emit loaded();
}

void ExportsWindow::addItem(QWidget *item)
{
    resultList->addRow(item);
    m_items.append(item);
}

void ExportsWindow::removeItem(QWidget *item)
{
    m_items.removeAll(item);
    resultList->removeRow(item);
}

void ExportsWindow::clearItems()
{
    while (!m_items.isEmpty())
        removeItem(m_items.first());
}

void ExportsWindow::filterItems(const QString &text)
{
    for (QWidget *widget : qAsConst(m_items)) {
        const auto *item = qobject_cast<ExportsWindowItem *>(widget);
        widget->setVisible(text.isEmpty()
                           || (item && item->comment().contains(text, Qt::CaseInsensitive)));
    }
}
