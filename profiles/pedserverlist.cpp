/*
 * Shows servers as editable rows and rebuilds all rows after a change instead of patching them. An
 * edited cell emits itemChanged, which reaches refresh(); that reads the rows back into a server
 * list and hands it to setServers(), which clears the tree and creates the rows anew. Deletions
 * take the same path slightly later through refreshLater(). Pointers to rows therefore do not
 * survive an edit.
 */
#include "profiles/pedserverlist.h"

#include "core/appstate.h"
#include "core/utils.h"
#include "profiles/pedpassworddelegate.h"
#include "profiles/pedserverlistitem.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

namespace {
// Up to 9 servers are followed by a blank row, so 9 servers make 10 rows; 10 servers also make 10
// rows, but without a blank one.
constexpr int MaxBlankRowServers = 9;
constexpr int DeleteColumn = 4;
constexpr int PasswordColumn = 3;
}

PEDServerList::PEDServerList(QWidget *parent)
    : QTreeWidget(parent)
{
    setColumnCount(5);
    setHeaderLabels({tr("Name"), tr("URL"), tr("Username"), tr("Password"), QString()});
    header()->setSectionsMovable(false);
    header()->setDefaultSectionSize(100);
    header()->resizeSection(DeleteColumn, 35);
    setRootIsDecorated(false);
    setEditTriggers(QAbstractItemView::DoubleClicked);
    setFixedSize(450, 250);
    setItemDelegateForColumn(PasswordColumn, new PEDPasswordDelegate(this));

    setContextMenuPolicy(Qt::CustomContextMenu);
    m_contextMenu = new QMenu(this);
    connect(m_contextMenu->addAction(tr("Delete")), &QAction::triggered, this,
            &PEDServerList::deleteCurrentRow);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &point) {
        m_contextMenu->popup(viewport()->mapToGlobal(point));
    });
    connect(this, &QTreeWidget::itemChanged, this, &PEDServerList::refresh);
}

void PEDServerList::setServers(const OmServerList &servers)
{
    // Deletes the existing rows, so their servers must have been copied out beforehand, as
    // refresh() does.
    clear();
    QList<QTreeWidgetItem *> rows;
    for (const OmServer &server : servers)
        rows.append(new PEDServerListItem(server));
    const int serverRows = rows.size();
    if (serverRows <= MaxBlankRowServers)
        rows.append(new PEDServerListItem(OmServer()));
    addTopLevelItems(rows);

    // serverRows was counted before the blank row was appended, so that row gets no delete button.
    for (int i = 0; i < serverRows; ++i) {
        QTreeWidgetItem *row = rows.at(i);
        auto *button = new QToolButton(this);
        button->setFont(AppState::iconFont(13));
        button->setText(QString(QChar(0x0081)));
        button->setStyleSheet(QStringLiteral("color: red;"));
        connect(button, &QToolButton::clicked, this, [this, row, button] {
            refreshLater();
            delete row;
            // The button is still inside its own clicked signal here, so its deletion has to wait
            // for the event loop.
            button->deleteLater();
        });
        setItemWidget(row, DeleteColumn, button);
    }
}

OmServerList PEDServerList::servers(const QString &defaultUser, const QString &defaultPassword) const
{
    OmServerList result;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        OmServer server = static_cast<PEDServerListItem *>(topLevelItem(i))->server();
        QUrl url = server.url();
        // Typed credentials win, and each default fills its own empty part. With empty defaults
        // the URLs stay as stored; the rebuild depends on this to keep defaults out of the rows.
        if (url.userName().isEmpty() && !defaultUser.isEmpty())
            url.setUserName(defaultUser, QUrl::DecodedMode);
        if (url.password().isEmpty() && !defaultPassword.isEmpty())
            url.setPassword(defaultPassword, QUrl::DecodedMode);
        server.setUrl(url);
        if (!server.isNull())
            result.append(server);
    }
    return result;
}

void PEDServerList::addServer(const OmServer &server)
{
    OmServerList list = servers(QString(), QString());
    if (!containsServerName(list, server.name()))
        list.append(server);
    setServers(list);
}

void PEDServerList::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && currentItem())
        deleteCurrentRow();
    QTreeWidget::keyPressEvent(event);
}

void PEDServerList::refresh()
{
    setServers(servers(QString(), QString()));
}

void PEDServerList::refreshLater()
{
    // The widget may be destroyed before the deferred call runs; the guarded pointer is then null
    // and the rebuild is skipped.
    QPointer<PEDServerList> list(this);
    Utils::callLater([list] {
        if (list)
            list->refresh();
    });
}

void PEDServerList::deleteCurrentRow()
{
    // The current row may be the blank one; the rebuild then adds a new blank row.
    if (QTreeWidgetItem *row = currentItem()) {
        refreshLater();
        delete row;
    }
}
