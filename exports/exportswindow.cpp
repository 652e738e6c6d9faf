#include "exportswindow.h"

#include "connectionwindows.h"
#include "exportsserver.h"
#include "exportswindowitem.h"
#include "omcamera.h"
#include "omcameras.h"
#include "omconnection.h"
#include "omexports.h"
#include "profilesettings.h"
#include "utils.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMovie>
#include <QPushButton>
#include <QScrollArea>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int cameraIdRole = Qt::UserRole;
constexpr int connectionRole = Qt::UserRole + 1;
// Administration or sequences protection.
constexpr int searchPermissions = 1 | 8;

ConnectionWindows<ExportsWindow> &registry()
{
    static ConnectionWindows<ExportsWindow> windows;
    return windows;
}

double fontFactor()
{
    const ProfileSettings *settings = ProfileSettings::current();
    return settings ? settings->value(ProfileSettings::InterfaceFontSize, 1.0).toDouble() : 1.0;
}

QString dateFormat()
{
    const ProfileSettings *settings = ProfileSettings::current();
    return settings ? settings->value(ProfileSettings::DateFormat, QStringLiteral("dd/MM/yyyy")).toString()
                    : QStringLiteral("dd/MM/yyyy");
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

void ExportsWindow::fillCameraModel()
{
    cameraModel = new QStandardItemModel(this);
    for (const ExportsServer *server : qAsConst(m_servers)) {
        OmConnection *member = server->connection();
        OmCameras *cameras = member ? member->cameras() : nullptr;
        if (!cameras)
            continue;
        for (const OmCamera &camera : cameras->values()) {
            auto *row = new QStandardItem(member->server().name() + QLatin1Char('/') + camera.name());
            row->setData(camera.id(), cameraIdRole);
            row->setData(QVariant::fromValue(member), connectionRole);
            cameraModel->appendRow(row);
        }
    }
    cameraModel->sort(0, Qt::AscendingOrder);
}

void ExportsWindow::setupUi()
{
    const double f = fontFactor();
    fillCameraModel();
    cameraProxy = new QSortFilterProxyModel(this);
    cameraProxy->setSourceModel(cameraModel);
    cameraProxy->setFilterCaseSensitivity(Qt::CaseInsensitive);

    cameraList = new QListView(this);
    cameraList->setObjectName(QStringLiteral("cameras"));
    cameraList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cameraList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cameraList->setModel(cameraProxy);

    const QString format = dateFormat();
    const QDateTime now = QDateTime::currentDateTime();
    fromEdit = new QDateTimeEdit(now.addDays(-1), this);
    fromEdit->setObjectName(QStringLiteral("after"));
    fromEdit->setDisplayFormat(format);
    fromEdit->setEnabled(false);
    toEdit = new QDateTimeEdit(now, this);
    toEdit->setObjectName(QStringLiteral("before"));
    toEdit->setDisplayFormat(format);
    toEdit->setEnabled(false);
    auto *afterBox = new QCheckBox(this);
    afterBox->setObjectName(QStringLiteral("afterBox"));
    auto *beforeBox = new QCheckBox(this);
    beforeBox->setObjectName(QStringLiteral("beforeBox"));
    connect(afterBox, &QCheckBox::toggled, fromEdit, &QWidget::setEnabled);
    connect(beforeBox, &QCheckBox::toggled, toEdit, &QWidget::setEnabled);

    auto *cameraName = new QLineEdit(this);
    cameraName->setObjectName(QStringLiteral("cameraName"));
    cameraName->setPlaceholderText(tr("Camera name"));
    connect(cameraName, &QLineEdit::textChanged, cameraProxy,
            &QSortFilterProxyModel::setFilterWildcard);

    auto *filters = new QGroupBox(tr("Filter results"), this);
    auto *grid = new QGridLayout(filters);
    auto *camerasLabel = new QLabel(tr("Cameras"), filters);
    auto *afterLabel = new QLabel(tr("After"), filters);
    auto *beforeLabel = new QLabel(tr("Before"), filters);
    grid->addWidget(camerasLabel, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(cameraName, 0, 1, 1, 2);
    grid->addWidget(cameraList, 1, 1, 1, 2);
    grid->addWidget(afterLabel, 2, 0);
    grid->addWidget(afterBox, 2, 1);
    grid->addWidget(fromEdit, 2, 2);
    grid->addWidget(beforeLabel, 3, 0);
    grid->addWidget(beforeBox, 3, 1);
    grid->addWidget(toEdit, 3, 2);
    grid->setColumnStretch(1, 0);
    grid->setColumnStretch(2, 1);

    auto *refresh = new QPushButton(tr("Refresh"), this);
    refresh->setObjectName(QStringLiteral("refresh"));
    refresh->setFixedSize(int(60 * f), int(30 * f));

    auto *commentRow = new QHBoxLayout;
    auto *commentLabel = new QLabel(tr("Comment"), this);
    commentFilter = new QLineEdit(this);
    commentFilter->setObjectName(QStringLiteral("commentFilter"));
    commentRow->addWidget(commentLabel);
    commentRow->addWidget(commentFilter);
    connect(commentFilter, &QLineEdit::textChanged, this, &ExportsWindow::onCommentFilter);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("content"));
    contentLayout = new QVBoxLayout(content);
    contentLayout->setDirection(QBoxLayout::BottomToTop);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addStretch();
    scrollArea = new QScrollArea(this);
    scrollArea->setWidgetResizable(true);
    scrollArea->setWidget(content);

    loadingLabel = new QLabel(this);
    loadingLabel->setObjectName(QStringLiteral("loading"));
    loadingLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    auto *movie = new QMovie(QStringLiteral(":/images/loading-anim"), "gif", loadingLabel);
    if (movie->isValid()) {
        loadingLabel->setMovie(movie);
        movie->start();
    } else {
        loadingLabel->setText(tr("Loading..."));
    }
    loadingLabel->hide();

    for (QWidget *widget : std::initializer_list<QWidget *>{
             camerasLabel, cameraName, cameraList, afterLabel, afterBox, fromEdit, beforeLabel,
             beforeBox, toEdit, filters, refresh, scrollArea, commentLabel, commentFilter})
        Utils::setScaledFont(widget, 11);

    connect(this, &ExportsWindow::loading, this, [this] {
        scrollArea->hide();
        loadingLabel->show();
    });
    connect(this, &ExportsWindow::loaded, this, [this] {
        scrollArea->show();
        loadingLabel->hide();
    });
    connect(cameraList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ExportsWindow::scheduleSearch);
    connect(fromEdit, &QDateTimeEdit::dateTimeChanged, this, &ExportsWindow::scheduleSearch);
    connect(toEdit, &QDateTimeEdit::dateTimeChanged, this, &ExportsWindow::scheduleSearch);
    connect(afterBox, &QCheckBox::stateChanged, this, &ExportsWindow::scheduleSearch);
    connect(beforeBox, &QCheckBox::stateChanged, this, &ExportsWindow::scheduleSearch);
    connect(refresh, &QPushButton::clicked, this, &ExportsWindow::scheduleSearch);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(filters, 0);
    layout->addWidget(refresh, 1, Qt::AlignRight);
    layout->addLayout(commentRow);
    layout->addWidget(scrollArea, 1);
    layout->addWidget(loadingLabel, 1);

    setWindowTitle(tr("%1 exports").arg(connection->server().name()));
    resize(int(400 * f), int(500 * f));
}

void ExportsWindow::scheduleSearch()
{
    searchTimer->start();
}

QDateTime ExportsWindow::bound(const QDateTimeEdit *edit)
{
    if (!edit->isEnabled())
        return QDateTime();
    QDateTime time = edit->dateTime();
    time.setTime(QTime(time.time().hour(), time.time().minute()));
    return time;
}

void ExportsWindow::doSearch()
{
    const quint64 generation = ++m_generation;
    for (ExportsServer *server : qAsConst(m_servers))
        server->cancel();
    clearItems();
    pendingSearches = 0;

    QList<QPair<OmConnection *, int>> selected;
    for (const QModelIndex &index : cameraList->selectionModel()->selectedRows(0)) {
        const QModelIndex source = cameraProxy->mapToSource(index);
        selected.append({source.data(connectionRole).value<OmConnection *>(),
                         source.data(cameraIdRole).toInt()});
    }
    const QDateTime from = bound(fromEdit);
    const QDateTime to = bound(toEdit);
    for (ExportsServer *server : qAsConst(m_servers)) {
        OmConnection *member = server->connection();
        OmExports *exports = member ? member->exports() : nullptr;
        if (!exports || !(member->permissions() & searchPermissions))
            continue;
        QStringList ids;
        for (const auto &camera : qAsConst(selected)) {
            if (camera.first == member)
                ids.append(QString::number(camera.second));
        }
        if (!selected.isEmpty() && ids.isEmpty())
            continue;
        ++pendingSearches;
        QPointer<ExportsServer> guard = server;
        server->setReply(exports->search(
            ids.isEmpty() ? QString() : ids.join(QLatin1Char(',')), from, to, this,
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
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setLineWidth(1);
    contentLayout->addWidget(line);
    contentLayout->addWidget(item);
    m_items.append(item);
}

void ExportsWindow::removeItem(QWidget *item)
{
    const int index = contentLayout->indexOf(item);
    if (index >= 0) {
        // The item, then its separator just before it.
        for (int at : {index, index - 1}) {
            if (QLayoutItem *entry = contentLayout->takeAt(at)) {
                delete entry->widget();
                delete entry;
            }
        }
    }
    m_items.removeAll(item);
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
