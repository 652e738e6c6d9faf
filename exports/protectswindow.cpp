#include "exports/protectswindow.h"

#include "connection/omconnection.h"
#include "exports/connectionwindows.h"
#include "exports/exportsserver.h"
#include "exports/protectswindowitem.h"
#include "exports/resultlist.h"
#include "exports/searchfilters.h"
#include "model/exports/omprotects.h"

#include <QLineEdit>

namespace {

ConnectionWindows<ProtectsWindow> &registry()
{
    static ConnectionWindows<ProtectsWindow> windows;
    return windows;
}

} // namespace

void ProtectsWindow::open(OmConnection *connection, bool includeNodes)
{
    if (!connection || !connection->hasProtects(includeNodes))
        return;
    ProtectsWindow *window = registry().find(connection);
    if (!window) {
        window = new ProtectsWindow(connection, includeNodes);
        registry().insert(connection, window);
    }
    window->show();
    window->activateWindow();
}

ProtectsWindow::ProtectsWindow(OmConnection *connection, bool includeNodes)
    : SearchWindow(connection)
{
    const OmConnectionList members = searchedConnections(connection, includeNodes);
    for (OmConnection *member : members)
        m_servers.append(new ExportsServer(member, this));
    setupUi(members, tr("%1 protects").arg(connection->server().name()), 400);
    doSearch();
}

void ProtectsWindow::doSearch()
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
        OmProtects *protects = member ? member->protects() : nullptr;
        if (!protects)
            continue;
        const QString ids = filters->cameraIds(member);
        if (selected && ids.isEmpty())
            continue;
        ++pendingSearches;
        QPointer<ExportsServer> guard = server;
        server->setReply(protects->search(
            ids, from, to, this,
            [this, guard, generation](const QList<OmVideo> &records, const QString &) {
                if (guard)
                    onSearched(records, guard, generation);
            }));
    }
    if (pendingSearches < 1)
        emit loaded();
    else
        emit loading();
}

void ProtectsWindow::onSearched(const QList<OmVideo> &records, ExportsServer *server,
                                quint64 generation)
{
    // The answer of an aborted search belongs to no search on display.
    if (generation != m_generation)
        return;
    --pendingSearches;
    for (const OmVideo &record : records) {
        auto *item = new ProtectsWindowItem(record, this);
        addItem(item);
        item->setVisible(item->matchesComment(commentFilter->text()));
    }
    server->cancel();
    if (pendingSearches == 0)
        emit loaded();
}

void ProtectsWindow::addItem(QWidget *item)
{
    resultList->addRow(item);
    m_items.append(item);
}

void ProtectsWindow::removeItem(QWidget *item)
{
    m_items.removeAll(item);
    resultList->removeRow(item);
}

void ProtectsWindow::clearItems()
{
    while (!m_items.isEmpty())
        removeItem(m_items.first());
}

void ProtectsWindow::filterItems(const QString &text)
{
    for (QWidget *widget : qAsConst(m_items)) {
        const auto *item = qobject_cast<ProtectsWindowItem *>(widget);
        // A recording no longer protected stays hidden whatever the filter.
        widget->setVisible(item && !item->isReleased() && item->matchesComment(text));
    }
}
