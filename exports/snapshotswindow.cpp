/*
 * Searches the snapshots of one or more connections together and shows them as a single list of
 * rows, a page at a time. Each searched connection has its own SnapshotsServer; doSearch cancels
 * them, clears the rows and starts a new round, counting the searches that went out. Each answer
 * comes to onServerLoaded, which merges it by time with the earlier ones and fills the visible
 * list once the last has arrived. Paging repeats the round with another page number, while the
 * comment filter hides rows without asking the servers again. The ticked rows are handed to a
 * ReportsDownload, whose signals drive the progress bar.
 */
#include "exports/snapshotswindow.h"

#include "connection/omconnection.h"
#include "core/utils.h"
#include "exports/connectionwindows.h"
#include "exports/folderchooser.h"
#include "exports/glyphbutton.h"
#include "exports/reportsdownload.h"
#include "exports/resultlist.h"
#include "exports/searchfilters.h"
#include "exports/snapshotsserver.h"
#include "exports/snapshotswindowitem.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The one registry open() uses, made on its first call, so that a second request for the same
// connection and flag finds the window already there.
ConnectionWindows<SnapshotsWindow> &registry()
{
    static ConnectionWindows<SnapshotsWindow> windows;
    return windows;
}

QToolButton *pageButton(QWidget *parent, ushort glyph, const char *name)
{
    QToolButton *button = GlyphButton::create(parent, glyph, 13, QString(), name);
    button->setStyleSheet(QStringLiteral("border:none;"));
    return button;
}

} // namespace

void SnapshotsWindow::open(OmConnection *connection, bool includeNodes)
{
    if (!connection || !connection->hasSnapshots(includeNodes))
        return;
    SnapshotsWindow *window = registry().find(connection, includeNodes);
    const bool made = !window;
    if (made) {
        window = new SnapshotsWindow(connection, includeNodes);
        registry().insert(connection, window, includeNodes);
    }
    window->present(made);
}

// The order matters: setupActions needs the layout that setupUi returns, and the first search
// comes last because it reads the filters and its answers write to the page label made in
// setupActions.
SnapshotsWindow::SnapshotsWindow(OmConnection *connection, bool includeNodes)
    : SearchWindow(connection)
{
    const OmConnectionList members = searchedConnections(connection, includeNodes);
    for (OmConnection *member : members)
        addServer(member);
    setupActions(setupUi(members, tr("%1 snapshots").arg(connection->server().name()), 450));
    fitToContents();
    doSearch();
}

void SnapshotsWindow::addServer(OmConnection *member)
{
    // The window is the parent and so frees the server; the list holds plain pointers to it.
    auto *server = new SnapshotsServer(member, this);
    m_servers.append(server);
    connect(server, &SnapshotsServer::loaded, this, [this, server] { onServerLoaded(server); });
}

void SnapshotsWindow::setupActions(QVBoxLayout *layout)
{
    actionRow = new QWidget(this);
    actionRow->setObjectName(QStringLiteral("actions"));
    auto *actions = new QHBoxLayout(actionRow);
    QToolButton *previous = pageButton(actionRow, 0x8D, "previousPage");
    QToolButton *next = pageButton(actionRow, 0x8E, "nextPage");
    pageLabel = new QLabel(actionRow);
    pageLabel->setObjectName(QStringLiteral("page"));
    auto *selectAllButton = new QPushButton(tr("Select All"), actionRow);
    auto *deselectAllButton = new QPushButton(tr("Deselect All"), actionRow);
    auto *downloadButton = new QPushButton(tr("Download"), actionRow);
    downloadButton->setObjectName(QStringLiteral("download"));
    actions->addStretch();
    actions->addWidget(previous);
    actions->addWidget(pageLabel);
    actions->addWidget(next);
    actions->addStretch();
    actions->addWidget(selectAllButton, 1);
    actions->addWidget(deselectAllButton, 1);
    actions->addWidget(downloadButton, 1);
    connect(previous, &QToolButton::clicked, this, &SnapshotsWindow::previousPage);
    connect(next, &QToolButton::clicked, this, &SnapshotsWindow::nextPage);
    connect(selectAllButton, &QPushButton::clicked, this, &SnapshotsWindow::selectAll);
    connect(deselectAllButton, &QPushButton::clicked, this, &SnapshotsWindow::deselectAll);
    connect(downloadButton, &QPushButton::clicked, this, &SnapshotsWindow::downloadSelected);

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progress"));
    progressBar->hide();

    for (QWidget *widget : std::initializer_list<QWidget *>{
             previous, next, pageLabel, selectAllButton, deselectAllButton, downloadButton,
             progressBar})
        Utils::setScaledFont(widget, 11);

    layout->addWidget(actionRow, 0);
    layout->addWidget(progressBar, 1);
}

// Goes back to the first page, as the old page number may not exist in the new results. The page
// buttons call doSearch directly and so keep the page they have just set.
void SnapshotsWindow::scheduleSearch()
{
    m_page = 0;
    SearchWindow::scheduleSearch();
}

void SnapshotsWindow::doSearch()
{
    // Cancelled searches answer nothing: only this search's answers are counted.
    for (SnapshotsServer *server : qAsConst(m_servers))
        server->cancel();
    answeredSearches = 0;
    startedSearches = 0;
    clearItems();
    clearSearchErrors();

    const bool selected = filters->hasSelection();
    const QDateTime from = filters->from();
    const QDateTime to = filters->to();
    for (SnapshotsServer *server : qAsConst(m_servers)) {
        OmConnection *member = server->connection();
        if (!member || !member->snapshots())
            continue;
        // An empty id list is passed on when no camera is selected. If cameras are selected but
        // none belongs to this member, the member is left out of the round instead.
        const QString ids = filters->cameraIds(member);
        if (selected && ids.isEmpty())
            continue;
        // A request the connection refuses still counts as started: its failure comes back through
        // the event loop, after this loop has finished counting.
        if (server->search(ids, from, to, m_page))
            ++startedSearches;
    }
    // With nothing started, no answer will come to end the round, so it is ended here.
    if (startedSearches == 0)
        emit loaded();
    else
        emit loading();
}

// A failed server brings an error and no rows, but counts as an answer like the others, or the
// round would not end.
void SnapshotsWindow::onServerLoaded(SnapshotsServer *server)
{
    ++answeredSearches;
    if (!server->error().isEmpty() && server->connection())
        addSearchError(server->connection(), server->error());
    QList<SnapshotsWindowItem *> answer;
    for (const OmSnapshot &snapshot : server->snapshots())
        answer.append(new SnapshotsWindowItem(snapshot, this));
    // The first answer replaces the paging and later ones can only raise it. A failed server,
    // which reports page 0 of 1, thus does not lower what another gave: 2 of 5 stays 2 of 5.
    if (answeredSearches == 1) {
        setPaging(server->currentPage(), server->pageCount());
        m_items = answer;
    } else {
        mergeItems(answer);
        m_page = qMax(m_page, server->currentPage());
        m_pageCount = qMax(m_pageCount, server->pageCount());
    }
    // Rows stay out of the list until the last answer, because a later answer may still belong
    // between them.
    if (answeredSearches != startedSearches)
        return;
    const QString text = commentFilter->text();
    for (SnapshotsWindowItem *item : qAsConst(m_items)) {
        addItem(item);
        item->setVisible(text.isEmpty() || item->matches(text));
    }
    emit loaded();
}

// Merges two lists that are each already in time order. With rows at 12:00 and 10:00 and an answer
// at 11:00 and 09:00, the first pair shows newest first, and the result is 12:00, 11:00, 10:00,
// 09:00.
void SnapshotsWindow::mergeItems(const QList<SnapshotsWindowItem *> &answer)
{
    const auto timeOf = [](const SnapshotsWindowItem *item) { return item->snapshot().time(); };
    // The order one server gives: the rows hold its answer reversed, the newest first when it
    // lists the oldest first. The rows already there tell which way, else the answer does.
    bool newestFirst = true;
    // The first neighbours with different times decide the direction. If there are none in either
    // list, the direction stays newest first.
    bool known = false;
    for (const QList<SnapshotsWindowItem *> &rows : {m_items, answer}) {
        for (int i = 1; i < rows.size() && !known; ++i) {
            if (timeOf(rows.at(i - 1)) != timeOf(rows.at(i))) {
                newestFirst = timeOf(rows.at(i - 1)) > timeOf(rows.at(i));
                known = true;
            }
        }
    }
    // Equal times count as coming first for the row already there, so ties keep the order in which
    // the servers answered.
    const auto comesFirst = [&](const SnapshotsWindowItem *a, const SnapshotsWindowItem *b) {
        return newestFirst ? timeOf(a) >= timeOf(b) : timeOf(a) <= timeOf(b);
    };
    QList<SnapshotsWindowItem *> merged;
    int i = 0;
    int j = 0;
    while (i < m_items.size() || j < answer.size()) {
        if (j >= answer.size() || (i < m_items.size() && comesFirst(m_items.at(i), answer.at(j))))
            merged.append(m_items.at(i++));
        else
            merged.append(answer.at(j++));
    }
    m_items = merged;
}

// Pages count from zero inside and from one on the label: page 0 of 5 reads "1/5".
void SnapshotsWindow::setPaging(int current, int count)
{
    m_page = current;
    m_pageCount = count > 0 ? count : 1;
    pageLabel->setText(QStringLiteral("%1/%2").arg(m_page + 1).arg(m_pageCount));
}

void SnapshotsWindow::previousPage()
{
    if (m_page <= 0)
        return;
    --m_page;
    doSearch();
}

// With 5 pages the last is 4. Before the first answer the count is 0, so 0 >= -1 holds and the
// button does nothing.
void SnapshotsWindow::nextPage()
{
    if (m_page >= m_pageCount - 1)
        return;
    ++m_page;
    doSearch();
}

void SnapshotsWindow::addItem(QWidget *item)
{
    resultList->addRow(item);
}

void SnapshotsWindow::removeItem(QWidget *item)
{
    m_items.removeAll(static_cast<SnapshotsWindowItem *>(item));
    resultList->removeRow(item);
}

// Takes the first row until none is left, since removeItem shortens the very list a plain loop
// would be walking.
void SnapshotsWindow::clearItems()
{
    while (!m_items.isEmpty())
        removeItem(m_items.first());
}

void SnapshotsWindow::filterItems(const QString &text)
{
    for (SnapshotsWindowItem *item : qAsConst(m_items))
        item->setVisible(text.isEmpty() || item->matches(text));
}

// Goes through the rows of the current page, including those the comment filter has hidden.
void SnapshotsWindow::selectAll()
{
    for (SnapshotsWindowItem *item : qAsConst(m_items))
        item->setChecked(true);
}

void SnapshotsWindow::deselectAll()
{
    for (SnapshotsWindowItem *item : qAsConst(m_items))
        item->setChecked(false);
}

void SnapshotsWindow::downloadSelected()
{
    QList<SnapshotsWindowItem *> checked;
    for (SnapshotsWindowItem *item : qAsConst(m_items)) {
        if (item->isChecked())
            checked.append(item);
    }
    if (checked.isEmpty()) {
        QMessageBox::critical(this, tr("Select report"), tr("No selected report !"),
                              QMessageBox::Ok);
        return;
    }
    const QString folder = FolderChooser::choose(this);
    if (folder.isEmpty())
        return;
    // Hiding the row keeps its paging, selection and download buttons out of reach while the
    // download works on the checked rows.
    actionRow->hide();
    progressBar->setRange(0, int(checked.size()));
    progressBar->setValue(0);
    progressBar->setTextVisible(true);
    progressBar->show();
    auto *download = new ReportsDownload(checked, folder, this);
    connect(download, &ReportsDownload::stepped, progressBar, &QProgressBar::setValue);
    // Connected before start(), so that no signal is missed however early it comes. The download
    // is the sender here, hence deleteLater instead of delete.
    connect(download, &ReportsDownload::finished, this,
            [this, download](int copied, int skipped, int failed) {
        actionRow->show();
        progressBar->hide();
        download->deleteLater();
        QMessageBox::information(
            this, tr("Download"),
            tr("Reports copied: %1, already in the folder and left as they were: %2, "
               "failed: %3.").arg(copied).arg(skipped).arg(failed),
            QMessageBox::Ok);
    });
    download->start();
}
