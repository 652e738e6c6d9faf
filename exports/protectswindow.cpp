#include "protectswindow.h"

#include "connectionwindows.h"
#include "loadinganimation.h"
#include "omconnection.h"
#include "omprotects.h"
#include "protectsserver.h"
#include "protectswindowitem.h"
#include "resultlist.h"
#include "searchfilters.h"
#include "utils.h"
#include "windowsettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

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
    : connection(connection)
{
    setAttribute(Qt::WA_DeleteOnClose);
    searchTimer = new QTimer(this);
    searchTimer->setSingleShot(true);
    searchTimer->setInterval(500);
    connect(searchTimer, &QTimer::timeout, this, &ProtectsWindow::doSearch);

    const OmConnectionList cluster = connection->connections();
    if (includeNodes && connection->isMaster() && cluster.size() > 1) {
        for (OmConnection *member : cluster)
            addServer(member);
    } else {
        addServer(connection);
    }
    // A window never outlives the connection it was opened for.
    connect(connection, &QObject::destroyed, this, &QWidget::close);
    setupUi();
    doSearch();
}

void ProtectsWindow::addServer(OmConnection *member)
{
    m_servers.append(new ProtectsServer(member, this));
}

void ProtectsWindow::setupUi()
{
    const double f = WindowSettings::fontFactor();
    QList<OmConnection *> connections;
    for (const ProtectsServer *server : qAsConst(m_servers))
        connections.append(server->connection());
    filters = new SearchFilters(connections, this);
    connect(filters, &SearchFilters::changed, this, &ProtectsWindow::scheduleSearch);

    auto *refresh = new QPushButton(tr("Refresh"), this);
    refresh->setObjectName(QStringLiteral("refresh"));
    refresh->setFixedSize(int(60 * f), int(30 * f));
    connect(refresh, &QPushButton::clicked, this, &ProtectsWindow::scheduleSearch);

    auto *commentRow = new QHBoxLayout;
    auto *commentLabel = new QLabel(tr("Comment"), this);
    commentFilter = new QLineEdit(this);
    commentFilter->setObjectName(QStringLiteral("commentFilter"));
    commentRow->addWidget(commentLabel);
    commentRow->addWidget(commentFilter);
    connect(commentFilter, &QLineEdit::textChanged, this, &ProtectsWindow::filterItems);

    resultList = new ResultList(this);
    loadingLabel = new QLabel(this);
    loadingLabel->setObjectName(QStringLiteral("loading"));
    loadingLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    LoadingAnimation::play(loadingLabel);
    loadingLabel->hide();
    connect(this, &ProtectsWindow::loading, this, [this] {
        resultList->hide();
        loadingLabel->show();
    });
    connect(this, &ProtectsWindow::loaded, this, [this] {
        resultList->show();
        loadingLabel->hide();
    });

    for (QWidget *widget : std::initializer_list<QWidget *>{refresh, commentLabel, commentFilter,
                                                            resultList})
        Utils::setScaledFont(widget, 11);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(filters, 0);
    layout->addWidget(refresh, 1, Qt::AlignRight);
    layout->addLayout(commentRow, 0);
    layout->addWidget(resultList, 1);
    layout->addWidget(loadingLabel, 1);

    setWindowTitle(tr("%1 protects").arg(connection->server().name()));
    resize(int(400 * f), int(500 * f));
}

void ProtectsWindow::scheduleSearch()
{
    searchTimer->start();
}

void ProtectsWindow::doSearch()
{
    const quint64 generation = ++m_generation;
    for (ProtectsServer *server : qAsConst(m_servers))
        server->abortReply();
    clearItems();
    pendingSearches = 0;

    const bool selected = filters->hasSelection();
    const QDateTime from = filters->from();
    const QDateTime to = filters->to();
    for (ProtectsServer *server : qAsConst(m_servers)) {
        OmConnection *member = server->connection();
        OmProtects *protects = member ? member->protects() : nullptr;
        if (!protects)
            continue;
        const QString ids = filters->cameraIds(member);
        if (selected && ids.isEmpty())
            continue;
        ++pendingSearches;
        QPointer<ProtectsServer> guard = server;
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

void ProtectsWindow::onSearched(const QList<OmVideo> &records, ProtectsServer *server,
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
    server->abortReply();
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
