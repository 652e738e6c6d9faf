/*
 * Runs one search per listed connection and turns the answers into rows of a single list. start()
 * lays out the window, then calls doSearch(), which drops the old rows and errors and starts new
 * searches; every answer comes back through onSearched(). The generation number ties an answer to
 * its search, and pendingSearches tells when the last one is in. m_items and the result list hold
 * the same rows, so rows are added and removed through addItem() and removeItem().
 */
#include "exports/videosearchwindow.h"

#include "connection/omconnection.h"
#include "exports/exportsserver.h"
#include "exports/resultlist.h"
#include "exports/searchfilters.h"

#include <QLineEdit>

VideoSearchWindow::VideoSearchWindow(OmConnection *connection, bool includeNodes)
    : SearchWindow(connection)
{
    for (OmConnection *member : searchedConnections(connection, includeNodes))
        m_servers.append(new ExportsServer(member, this));
}

void VideoSearchWindow::start(const QString &title)
{
    OmConnectionList members;
    for (ExportsServer *server : qAsConst(m_servers))
        members.append(server->connection());
    setupUi(members, title, 400);
    fitToContents();
    doSearch();
}

void VideoSearchWindow::doSearch()
{
    // Raised before the cancels, so an answer delivered while they run already counts as outdated.
    const quint64 generation = ++m_generation;
    for (ExportsServer *server : qAsConst(m_servers))
        server->cancel();
    clearItems();
    clearSearchErrors();
    pendingSearches = 0;

    const bool selected = filters->hasSelection();
    const QDateTime from = filters->from();
    const QDateTime to = filters->to();
    for (ExportsServer *server : qAsConst(m_servers)) {
        OmConnection *member = server->connection();
        if (!member || !searches(member))
            continue;
        // An empty list while cameras are selected means none of them belongs to this member, so
        // it is skipped; without a selection the empty list is passed on.
        const QString ids = filters->cameraIds(member);
        if (selected && ids.isEmpty())
            continue;
        ++pendingSearches;
        QPointer<ExportsServer> guard = server;
        server->setReply(search(member, ids, from, to,
                                [this, guard, generation](const QList<OmVideo> &records,
                                                          const QString &error) {
                                    if (guard)
                                        onSearched(records, error, guard, generation);
                                }));
    }
    // With no search started no answer will come, so the end is announced here.
    if (pendingSearches == 0)
        emit loaded();
    else
        emit loading();
}

void VideoSearchWindow::onSearched(const QList<OmVideo> &records, const QString &error,
                                   ExportsServer *server, quint64 generation)
{
    // The answer of an aborted search belongs to no search on display.
    if (generation != m_generation)
        return;
    // Failed searches count down too: with three started, loaded() follows the third answer
    // whatever the outcomes.
    --pendingSearches;
    if (!error.isEmpty() && server->connection())
        addSearchError(server->connection(), error);
    for (const OmVideo &record : records) {
        QWidget *row = makeRow(record);
        if (!row)
            continue;
        addItem(row);
        if (filtersNewRows())
            row->setVisible(rowMatches(row, commentFilter->text()));
    }
    server->cancel();
    if (pendingSearches == 0)
        emit loaded();
}

void VideoSearchWindow::addItem(QWidget *item)
{
    resultList->addRow(item);
    m_items.append(item);
}

void VideoSearchWindow::removeItem(QWidget *item)
{
    m_items.removeAll(item);
    resultList->removeRow(item);
}

void VideoSearchWindow::clearItems()
{
    // removeItem() shortens m_items, so the loop takes the first row until none is left instead of
    // iterating.
    while (!m_items.isEmpty())
        removeItem(m_items.first());
}

void VideoSearchWindow::filterItems(const QString &text)
{
    for (QWidget *row : qAsConst(m_items))
        row->setVisible(rowMatches(row, text));
}
