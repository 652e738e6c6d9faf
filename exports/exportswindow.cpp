#include "exportswindow.h"

#include "connectionwindows.h"
#include "exportsserver.h"
#include "exportswindowitem.h"
#include "loadinganimation.h"
#include "omconnection.h"
#include "omexports.h"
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
    : connection(connection)
{
    setAttribute(Qt::WA_DeleteOnClose);
    searchTimer = new QTimer(this);
    searchTimer->setSingleShot(true);
    searchTimer->setInterval(500);
    connect(searchTimer, &QTimer::timeout, this, &ExportsWindow::doSearch);

    const OmConnectionList cluster = connection->connections();
    if (includeNodes && cluster.size() > 1 && connection->isMaster()) {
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

void ExportsWindow::addServer(OmConnection *member)
{
    m_servers.append(new ExportsServer(member, this));
}

void ExportsWindow::setupUi()
{
    const double f = WindowSettings::fontFactor();
    QList<OmConnection *> connections;
    for (const ExportsServer *server : qAsConst(m_servers))
        connections.append(server->connection());
    filters = new SearchFilters(connections, this);
    connect(filters, &SearchFilters::changed, this, &ExportsWindow::scheduleSearch);

    auto *refresh = new QPushButton(tr("Refresh"), this);
    refresh->setObjectName(QStringLiteral("refresh"));
    refresh->setFixedSize(int(60 * f), int(30 * f));
    connect(refresh, &QPushButton::clicked, this, &ExportsWindow::scheduleSearch);

    auto *commentRow = new QHBoxLayout;
    auto *commentLabel = new QLabel(tr("Comment"), this);
    commentFilter = new QLineEdit(this);
    commentFilter->setObjectName(QStringLiteral("commentFilter"));
    commentRow->addWidget(commentLabel);
    commentRow->addWidget(commentFilter);
    connect(commentFilter, &QLineEdit::textChanged, this, &ExportsWindow::onCommentFilter);

    resultList = new ResultList(this);
    loadingLabel = new QLabel(this);
    loadingLabel->setObjectName(QStringLiteral("loading"));
    loadingLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    LoadingAnimation::play(loadingLabel);
    loadingLabel->hide();
    connect(this, &ExportsWindow::loading, this, [this] {
        resultList->hide();
        loadingLabel->show();
    });
    connect(this, &ExportsWindow::loaded, this, [this] {
        resultList->show();
        loadingLabel->hide();
    });

    for (QWidget *widget : std::initializer_list<QWidget *>{refresh, resultList, commentLabel,
                                                            commentFilter})
        Utils::setScaledFont(widget, 11);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(filters, 0);
    layout->addWidget(refresh, 1, Qt::AlignRight);
    layout->addLayout(commentRow);
    layout->addWidget(resultList, 1);
    layout->addWidget(loadingLabel, 1);

    setWindowTitle(tr("%1 exports").arg(connection->server().name()));
    resize(int(400 * f), int(500 * f));
}

void ExportsWindow::scheduleSearch()
{
    searchTimer->start();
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

void ExportsWindow::onCommentFilter(const QString &text)
{
    for (QWidget *widget : qAsConst(m_items)) {
        const auto *item = qobject_cast<ExportsWindowItem *>(widget);
        widget->setVisible(text.isEmpty()
                           || (item && item->comment().contains(text, Qt::CaseInsensitive)));
    }
}
