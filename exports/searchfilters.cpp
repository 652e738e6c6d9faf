/*
 * Builds the filter box of a search and answers what is chosen in it. The cameras go once into a
 * model, a proxy narrows that model by the typed name, and the list shows and selects rows of the
 * proxy. Both check boxes switch their date edits on and off, and that enabled state is what
 * decides whether a date counts. User changes end in changed(), after which a listener reads
 * cameraIds(), from() and to() afresh.
 */
#include "exports/searchfilters.h"

#include "connection/omconnection.h"
#include "core/utils.h"
#include "exports/windowsettings.h"
#include "model/omcamera.h"
#include "model/omcameras.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

namespace {

// The camera rows the list shows before it scrolls.
constexpr int VisibleCameras = 5;

} // namespace

SearchFilters::SearchFilters(const QList<OmConnection *> &connections, QWidget *parent)
    : QGroupBox(tr("Filter results"), parent)
{
    // Comes first, as it creates the model that the proxy is given next.
    fillCameraModel(connections);
    m_cameraProxy = new QSortFilterProxyModel(this);
    m_cameraProxy->setSourceModel(m_cameraModel);
    m_cameraProxy->setFilterCaseSensitivity(Qt::CaseInsensitive);

    m_cameraList = new QListView(this);
    m_cameraList->setObjectName(QStringLiteral("cameras"));
    m_cameraList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_cameraList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_cameraList->setModel(m_cameraProxy);

    // The format holds the date only: the time of day stays the one set here. The values are
    // set after the format, which would otherwise take each back to the start of its day.
    const QString format = WindowSettings::dateFormat();
    const QDateTime now = QDateTime::currentDateTime();
    m_fromEdit = new QDateTimeEdit(this);
    m_fromEdit->setObjectName(QStringLiteral("after"));
    m_toEdit = new QDateTimeEdit(this);
    m_toEdit->setObjectName(QStringLiteral("before"));
    for (QDateTimeEdit *edit : {m_fromEdit, m_toEdit}) {
        edit->setDisplayFormat(format);
        edit->setEnabled(false);
    }
    // The edits hold the last 24 hours from the start, but neither date limits a search until its
    // box is ticked.
    m_fromEdit->setDateTime(now.addDays(-1));
    m_toEdit->setDateTime(now);
    auto *afterBox = new QCheckBox(this);
    afterBox->setObjectName(QStringLiteral("afterBox"));
    auto *beforeBox = new QCheckBox(this);
    beforeBox->setObjectName(QStringLiteral("beforeBox"));
    // bound() asks the edit whether it is enabled, not the check box, so this link is what makes a
    // tick take effect. Disabling the whole group box would switch both bounds off as well.
    connect(afterBox, &QCheckBox::toggled, m_fromEdit, &QWidget::setEnabled);
    connect(beforeBox, &QCheckBox::toggled, m_toEdit, &QWidget::setEnabled);

    auto *cameraName = new QLineEdit(this);
    cameraName->setObjectName(QStringLiteral("cameraName"));
    cameraName->setPlaceholderText(tr("Camera name"));
    // Rows that the text hides leave the proxy, and a selected camera among them loses its
    // selection.
    connect(cameraName, &QLineEdit::textChanged, m_cameraProxy,
            &QSortFilterProxyModel::setFilterWildcard);

    auto *grid = new QGridLayout(this);
    auto *camerasLabel = new QLabel(tr("Cameras"), this);
    auto *afterLabel = new QLabel(tr("After"), this);
    auto *beforeLabel = new QLabel(tr("Before"), this);
    grid->addWidget(camerasLabel, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(cameraName, 0, 1, 1, 2);
    grid->addWidget(m_cameraList, 1, 1, 1, 2);
    grid->addWidget(afterLabel, 2, 0);
    grid->addWidget(afterBox, 2, 1);
    grid->addWidget(m_fromEdit, 2, 2);
    grid->addWidget(beforeLabel, 3, 0);
    grid->addWidget(beforeBox, 3, 1);
    grid->addWidget(m_toEdit, 3, 2);
    grid->setColumnStretch(1, 0);
    grid->setColumnStretch(2, 1);

    for (QWidget *widget : std::initializer_list<QWidget *>{
             this, camerasLabel, cameraName, m_cameraList, afterLabel, afterBox, m_fromEdit,
             beforeLabel, beforeBox, m_toEdit})
        Utils::setScaledFont(widget, 11);
    // The list scrolls beyond a few cameras: the window's room goes to the results.
    const int row = m_cameraList->fontMetrics().height() + 4;
    // With a font height of 16 a row counts as 20, so five rows and a frame of 1 on either side
    // allow at most 102 pixels.
    m_cameraList->setMaximumHeight(VisibleCameras * row + 2 * m_cameraList->frameWidth());

    // These connections come last, so that the dates set above announce no change. The selection
    // model exists only since setModel(), and giving the list another model would replace it and
    // lose this connection.
    connect(m_cameraList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SearchFilters::changed);
    connect(m_fromEdit, &QDateTimeEdit::dateTimeChanged, this, &SearchFilters::changed);
    connect(m_toEdit, &QDateTimeEdit::dateTimeChanged, this, &SearchFilters::changed);
    connect(afterBox, &QCheckBox::stateChanged, this, &SearchFilters::changed);
    connect(beforeBox, &QCheckBox::stateChanged, this, &SearchFilters::changed);
}

// Takes the cameras as they are at construction; the list does not follow later additions or
// renames. A null connection, or one without a camera list, adds no rows.
void SearchFilters::fillCameraModel(const QList<OmConnection *> &connections)
{
    m_cameraModel = new QStandardItemModel(this);
    for (OmConnection *connection : connections) {
        OmCameras *cameras = connection ? connection->cameras() : nullptr;
        if (!cameras)
            continue;
        for (const OmCamera &camera : cameras->values()) {
            auto *row = new QStandardItem(connection->server().name() + QLatin1Char('/')
                                          + camera.name());
            // The id alone does not say which server a camera belongs to, so the connection goes
            // with it; cameraIds() matches on the one and returns the other.
            row->setData(camera.id(), cameraIdRole);
            row->setData(QVariant::fromValue(connection), connectionRole);
            m_cameraModel->appendRow(row);
        }
    }
    // Sorted here once: the proxy is given no sort of its own and keeps this order.
    m_cameraModel->sort(0, Qt::AscendingOrder);
}

// True for a selection on any of the connections. It tells apart two cases in which cameraIds() is
// null: no camera selected at all, and cameras selected on other servers only.
bool SearchFilters::hasSelection() const
{
    return m_cameraList->selectionModel()->hasSelection();
}

QString SearchFilters::cameraIds(const OmConnection *connection) const
{
    QStringList ids;
    for (const QModelIndex &index : m_cameraList->selectionModel()->selectedRows(0)) {
        // The selection holds proxy rows, whose numbers shift with the name filter, so each is
        // taken back to the model's own row.
        const QModelIndex source = m_cameraProxy->mapToSource(index);
        if (source.data(connectionRole).value<OmConnection *>() == connection)
            ids.append(QString::number(source.data(cameraIdRole).toInt()));
    }
    // A null text, so that no empty camera filter is sent.
    return ids.isEmpty() ? QString() : ids.join(QLatin1Char(','));
}

QDateTime SearchFilters::bound(const QDateTimeEdit *edit)
{
    if (!edit->isEnabled())
        return QDateTime();
    // Back to the start of the minute on the moment itself: a time of day set anew is resolved
    // anew, and in the hour that autumn repeats it can land on the first pass, an hour early.
    const QDateTime time = edit->dateTime();
    // At 10:15:42.300 this takes off 42,300 ms and gives 10:15:00.000.
    return time.addMSecs(-(time.time().second() * 1000 + time.time().msec()));
}

QDateTime SearchFilters::from() const
{
    return bound(m_fromEdit);
}

QDateTime SearchFilters::to() const
{
    return bound(m_toEdit);
}
