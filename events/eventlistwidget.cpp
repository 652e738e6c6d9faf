/*
 * Shows alarms as rows of six columns and loads their history page by page from every connection
 * of the master. loadHistory sends one request per node, and onHistoryReply turns the answer into
 * rows through addEvent and historyRow, then sorts. The cursors in m_offsets, keyed by node id,
 * remember how far each node was read and which reply is awaited. The view works on the filter
 * proxy, so its indexes pass through itemAt before the model is touched. Selection leads to
 * preview and detail signals, with previews withheld while the widget is hidden.
 */
#include "events/eventlistwidget.h"

#include "connection/omconnection.h"
#include "events/alarmhistory.h"
#include "events/eventfilterproxymodel.h"
#include "events/eventidentifier.h"
#include "events/eventlistitem.h"
#include "events/eventlistmodel.h"
#include "events/qtreeevent.h"
#include "model/celltype.h"
#include "model/omcameras.h"
#include "profiles/profilesettings.h"
#include "session/context.h"

#include <QJsonArray>
#include <QNetworkReply>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

EventListWidget::EventListWidget(const QSharedPointer<Context> &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_historyEnd(QDateTime::currentDateTimeUtc())
{
    m_model = new EventListModel(this);
    m_model->setHorizontalHeaderLabels({tr("Timestamp"), tr("Camera"), tr("Event"), tr("Details"),
                                        tr("Alarm acknowledge"), tr("Server")});
    // Sorting goes by the stored seconds, since the text would mislead: as text, 02/01/2024 comes
    // before 31/12/2023.
    m_model->setSortRole(EventListItem::TimeRole);

    m_view = new QTreeEvent(this);
    m_view->setAttribute(Qt::WA_MouseTracking);
    m_view->setDragEnabled(true);
    connect(m_view, &QTreeEvent::activated, this,
            [this](const QModelIndex &index) { openItem(itemAt(index), false); });
    connect(m_view, &QTreeEvent::selectedIndex, this, &EventListWidget::onSelectedIndex);

    m_loadMoreButton = new QPushButton(tr("Load More Results"), this);
    m_loadMoreButton->setObjectName(QStringLiteral("loadmore"));
    // A narrow console (a pop-up window's) cuts the text rather than widening the window.
    m_loadMoreButton->setMinimumWidth(1);
    connect(m_loadMoreButton, &QPushButton::clicked, this, [this] { loadMore(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_loadMoreButton);

    m_previewTimer.setSingleShot(true);

    // Creates the cursors early, because historyUnasked answers false as long as there are none.
    trackHistoryConnections();

    m_proxy = new EventFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    m_view->setModel(m_proxy);
}

EventListWidget::~EventListWidget()
{
    dropPendingHistory();
}

QSize EventListWidget::sizeHint() const
{
    return QSize(200, 200);
}

void EventListWidget::loadMore()
{
    // The end time stays the same from page to page, so alarms newer than it do not shift the
    // offsets already counted.
    loadHistory(m_pageSize, m_historyEnd);
}

// The connection must not be null. If another connection object now stands for the same node id,
// the cursor starts over at offset 0. The reference points into m_offsets, so it must not be kept
// once that container changes.
EventListWidget::HistoryCursor &EventListWidget::cursorFor(OmConnection *connection)
{
    HistoryCursor &cursor = m_offsets[connection->nodeId()];
    if (cursor.connection != connection) {
        // Dropped before the cursor is overwritten, which would lose the only pointer to the reply
        // kept here.
        AlarmHistory::drop(cursor.pending);
        cursor = HistoryCursor();
        cursor.connection = connection;
    }
    return cursor;
}

bool EventListWidget::historyUnasked() const
{
    if (m_offsets.isEmpty())
        return false;
    // Only the first cursor is looked at. It counts as unasked again after a failed first page,
    // since onHistoryReply then clears its asked flag.
    const HistoryCursor &first = m_offsets.first();
    return first.offset == 0 && !first.asked && !first.pending;
}

void EventListWidget::loadFirstPages()
{
    loadHistory(m_pageSize, m_historyEnd, true);
}

// The limit applies to each node, not to the whole list: with a limit of 50 and three connected
// servers, up to 150 alarms are requested. A node skipped below keeps its asked flag, so
// loadFirstPages can still reach it later.
void EventListWidget::loadHistory(int limit, const QDateTime &to, bool firstPagesOnly)
{
    OmConnection *master = m_context ? m_context->connection() : nullptr;
    if (!master || !master->isMaster())
        return;
    for (OmConnection *connection : master->connections()) {
        HistoryCursor &cursor = cursorFor(connection);
        if (firstPagesOnly && cursor.asked)
            continue;
        AlarmHistory::Query query;
        query.limit = limit;
        query.to = to;
        query.offset = cursor.offset;
        if (!m_cameraFilter.isEmpty()) {
            query.cameraIds = m_cameraFilter.value(connection->nodeId());
            // With a camera filter set, a node that has no camera in it is not asked at all.
            if (query.cameraIds.isEmpty())
                continue;
        }
        // A page still on its way would be asked again with the same offset.
        if (connection->state() != OmConnection::Connected || cursor.pending)
            continue;
        QNetworkReply *reply = AlarmHistory::ask(connection, query);
        // No request went out, so the cursor stays untouched and the next call tries again.
        if (!reply)
            continue;
        cursor.pending = reply;
        cursor.asked = true;
        // The handler gets the node id and not the cursor, because resetHistory may clear
        // m_offsets before the reply finishes.
        const int nodeId = connection->nodeId();
        connect(reply, &QNetworkReply::finished, this,
                [this, reply, nodeId, limit] { onHistoryReply(reply, nodeId, limit); });
    }
}

void EventListWidget::onHistoryReply(QNetworkReply *reply, int nodeId, int limit)
{
    // Scheduled first so that each return below is covered. The reply can still be read here, as
    // the deletion waits for the event loop.
    reply->deleteLater();
    const auto it = m_offsets.find(nodeId);
    // Only the answer the node's cursor waits for counts; others belong to a dropped search.
    if (it == m_offsets.end() || it->pending != reply)
        return;
    // Cleared before anything can fail; otherwise loadHistory would skip this node from then on.
    it->pending = nullptr;
    const QPointer<OmConnection> connection = it->connection;
    if (!connection)
        return;
    const AlarmHistory::Page page = AlarmHistory::read(reply, limit);
    if (!page.ok()) {
        // A first page lost (the server went away meanwhile) is asked again once it is back.
        if (it->offset == 0)
            it->asked = false;
        qDebug("error loadHistory");
        return;
    }
    // Advances by what arrived, not by the limit: 30 alarms out of a requested 50 move the offset
    // by 30. A failed later page leaves it alone, so the next request repeats that page.
    it->offset += int(page.alarms.size());
    for (const QJsonValue &alarm : page.alarms)
        addEvent(connection, alarm.toObject());
    // Pages of several nodes overlap in time, so the whole list is sorted again, newest first.
    m_model->sort(0, Qt::DescendingOrder);
}

void EventListWidget::dropPendingHistory()
{
    for (HistoryCursor &cursor : m_offsets)
        AlarmHistory::drop(cursor.pending);
}

void EventListWidget::resetHistory()
{
    // Must come before the clearing, which forgets the pending replies. The rows already in the
    // model are not removed here.
    dropPendingHistory();
    m_offsets.clear();
    trackHistoryConnections();
}

void EventListWidget::trackHistoryConnections()
{
    OmConnection *master = m_context ? m_context->connection() : nullptr;
    if (master && master->isMaster()) {
        // Called for its side effect of creating the missing cursors.
        for (OmConnection *connection : master->connections())
            cursorFor(connection);
    }
}

// The time reads in the server's own zone when that is known: an alarm at 12:30 UTC shows 14:30:00
// for a server at UTC+2. Otherwise it is formatted as it was passed in.
QString EventListWidget::alarmTimeText(const QDateTime &alarmTime, const OmConnection *connection)
{
    const ProfileSettings *settings = ProfileSettings::current();
    const QString format = (settings ? settings->value(ProfileSettings::DateFormat,
                                                       QStringLiteral("dd/MM/yyyy"))
                                           .toString()
                                     : QStringLiteral("dd/MM/yyyy"))
                           // To the second: two alarms of one camera in one minute read as two.
                           + QStringLiteral(" hh:mm:ss");
    const QTimeZone zone = connection ? connection->timeZone() : QTimeZone();
    return (zone.isValid() ? alarmTime.toTimeZone(zone) : alarmTime).toString(format);
}

// Makes one item per text, in column order. The caller owns the items until the row is appended to
// a model.
QList<QStandardItem *> EventListWidget::newRow(const QStringList &texts, const QDateTime &alarmTime,
                                               const OmCameraRef &cameraRef) const
{
    QList<QStandardItem *> row;
    for (const QString &text : texts)
        row.append(new EventListItem(text, alarmTime, m_context, cameraRef));
    return row;
}

// A word outside the three known ones gives an empty text, and so an empty cell.
QString EventListWidget::stateText(const QString &word)
{
    if (word == QLatin1String("0"))
        return tr("Alarm (ended)");
    if (word == QLatin1String("1"))
        return tr("Alarm");
    if (word == QLatin1String("2"))
        return tr("Alarm (continued)");
    return QString();
}

QString EventListWidget::acknowledgementText(const QString &word)
{
    if (word == QLatin1String("0"))
        return tr("No Record");
    if (word == QLatin1String("1"))
        return tr("Manual Acquitment");
    if (word == QLatin1String("2"))
        return tr("Automatic Acquitment");
    return QString();
}

QString EventListWidget::acknowledgedText()
{
    return tr("Acknowledged");
}

QString EventListWidget::unacknowledgedText()
{
    return tr("Not acknowledged");
}

namespace {

// A record's value in the words of the control channel's alarm lines: a number or a text.
QString recordWord(const QJsonValue &value)
{
    // A missing value or a boolean becomes an empty text, which equals none of the words compared
    // against.
    return value.isDouble() ? QString::number(value.toInt()) : value.toString();
}

} // namespace

// True for an alarm that is not over, needs a manual acknowledgement and has not received it. The
// presence of "state" is tested separately because a missing one would read as an empty word and
// pass for not "0".
bool EventListWidget::waitsForAcknowledgement(const QJsonObject &record)
{
    return record.contains(QLatin1String("state"))
           && recordWord(record.value(QLatin1String("state"))) != QLatin1String("0")
           && recordWord(record.value(QLatin1String("acknowledgement"))) == QLatin1String("1")
           && !record.value(QLatin1String("acknowledged")).toBool();
}

// Returns an empty list when the connection or its cameras are missing; addEvent relies on this to
// append nothing.
QList<QStandardItem *> EventListWidget::historyRow(OmConnection *connection,
                                                   const QJsonObject &record) const
{
    if (!connection || !connection->cameras())
        return {};
    const int cameraId = record.value(QLatin1String("cameraId")).toInt();
    OmCameraRef ref(connection->rootId(), connection->nodeId(), cameraId);
    const OmCamera camera = connection->cameras()->get(ref);
    const QDateTime parsed =
        QDateTime::fromString(record.value(QLatin1String("time")).toString(), Qt::ISODateWithMs);
    // A time that cannot be parsed becomes 0, which puts the row at the old end of the list.
    const uint seconds = parsed.isValid() ? uint(parsed.toSecsSinceEpoch()) : 0;
    QDateTime alarmTime;
    alarmTime.setSecsSinceEpoch(seconds);
    QString type = record.value(QLatin1String("type")).toString();
    if (type.isEmpty())
        type = QStringLiteral("Alarm");
    ref.setConnectorId(record.value(QLatin1String("connectorId")).toString());
    // Servers that tell an alarm's state and acknowledgement say whether it is over and whether
    // an operator took it; without them the row reads as an alarm.
    const QString state = record.contains(QLatin1String("state"))
                              ? stateText(recordWord(record.value(QLatin1String("state"))))
                              : tr("Alarm");
    // A true "acknowledged" overrides the text of the word. With word 1 and "acknowledged" present
    // but false, an ended alarm (state 0) reads "Not acknowledged", while a running one (state 1)
    // keeps "Manual Acquitment".
    const QString acknowledgementWord = recordWord(record.value(QLatin1String("acknowledgement")));
    QString acknowledgement = acknowledgementText(acknowledgementWord);
    if (record.value(QLatin1String("acknowledged")).toBool())
        acknowledgement = acknowledgedText();
    else if (record.contains(QLatin1String("acknowledged")) && acknowledgementWord == QLatin1String("1")
             && recordWord(record.value(QLatin1String("state"))) == QLatin1String("0"))
        acknowledgement = unacknowledgedText();

    // The order must match the header labels set in the constructor and the column numbers in
    // createCriterias.
    const QList<QStandardItem *> row =
        newRow({alarmTimeText(alarmTime, connection), camera.name(), type, state, acknowledgement,
                connection->server().name()},
               alarmTime, ref);
    // The roles go on column 0 alone, which is why itemAt returns that item for a click in any
    // column.
    QStandardItem *first = row.first();
    first->setData(cameraId, EventListItem::CameraIdRole);
    first->setData(seconds, EventListItem::TimeRole);
    first->setData(connection->nodeId(), EventListItem::NodeIdRole);
    first->setData(type, EventListItem::TypeRole);
    first->setData(eventIdentifier(record), EventListItem::EventIdRole);
    return row;
}

// Appends without sorting; onHistoryReply sorts once after the whole page.
void EventListWidget::addEvent(OmConnection *connection, const QJsonObject &record)
{
    const QList<QStandardItem *> row = historyRow(connection, record);
    if (!row.isEmpty())
        m_model->appendRow(row);
}

EventListItem *EventListWidget::itemAt(const QModelIndex &proxyIndex) const
{
    const QModelIndex source = mapToSource(proxyIndex);
    if (!source.isValid())
        return nullptr;
    // The type check guards the cast, as the model could also hold plain items.
    QStandardItem *item = m_model->item(source.row(), 0);
    return item && item->type() == EventListItem::ItemType ? static_cast<EventListItem *>(item)
                                                           : nullptr;
}

EventListItem *EventListWidget::selectedItem() const
{
    const QModelIndexList selected = m_view->selectionModel()
                                         ? m_view->selectionModel()->selectedIndexes()
                                         : QModelIndexList();
    return selected.isEmpty() ? nullptr : itemAt(selected.first());
}

// While the widget is hidden only the latest request is kept, and showEvent sends it. A preview
// sent directly discards the withheld one, so an outdated alarm is not replayed at the next show.
void EventListWidget::emitPreview(int cameraId, time_t timestamp, int nodeId)
{
    if (!isVisible()) {
        m_withheldPreview = PreviewRequest{cameraId, timestamp, nodeId};
        return;
    }
    m_withheldPreview.reset();
    emit previewAlarm(cameraId, timestamp, nodeId);
}

void EventListWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_withheldPreview)
        return;
    // Emptied before the signal goes out, so a slot that causes another show event does not get
    // the same preview twice.
    const PreviewRequest request = *std::exchange(m_withheldPreview, std::nullopt);
    emit previewAlarm(request.cameraId, request.timestamp, request.nodeId);
}

void EventListWidget::onSelectedIndex(const QModelIndex &proxyIndex)
{
    EventListItem *item = itemAt(proxyIndex);
    if (!item)
        return;
    emitPreview(item->data(EventListItem::CameraIdRole).toInt(),
                time_t(item->data(EventListItem::TimeRole).toUInt()),
                item->data(EventListItem::NodeIdRole).toInt());
    // An alarm without a connector id announces null, telling receivers that there is no item to
    // show details for.
    emit showDetails(item->cameraRef().connectorId().isEmpty() ? nullptr : item);
}

void EventListWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    const QModelIndexList selected = m_view->selectionModel()
                                         ? m_view->selectionModel()->selectedIndexes()
                                         : QModelIndexList();
    // When the pointer leaves, the selected row is announced again, so preview and details return
    // to it whichever row was announced last.
    if (!selected.isEmpty())
        onSelectedIndex(selected.first());
}

void EventListWidget::openItem(EventListItem *item, bool inNewWindow)
{
    if (!item)
        return;
    // The camera is looked up at the moment of opening, so a node that has gone since gives a
    // default camera; empty content is not announced.
    const GroupContent content = GroupContent::fromCamera(item->camera(), int(CellType::Live));
    if (!content.isEmpty())
        emit openRequested(content, inNewWindow);
}

// Each field is entered under the same untranslated key in both collections, because the proxy
// finds a criterion's column by that name. The date is offered only if the master supports alarm
// filtering, and the server only if there is more than one connection.
void EventListWidget::createCriterias()
{
    QList<SearchField> fields;
    QMap<QString, int> columns;
    fields.append({QStringLiteral("Camera"), tr("Camera"), TextField, {}, {}});
    columns.insert(QStringLiteral("Camera"), 1);
    OmConnection *master = m_context ? m_context->connection() : nullptr;
    if (master && master->offers(OmConnection::AlarmsFiltering)) {
        fields.append({QStringLiteral("Date"), tr("Date"), DateTimeField, {}, {}});
        columns.insert(QStringLiteral("Date"), 0);
    }
    if (master && master->connections().size() > 1) {
        fields.append({QStringLiteral("Server"), tr("Server"), TextField, {}, {}});
        columns.insert(QStringLiteral("Server"), 5);
    }
    m_criterias = fields;
    m_criteriaColumns = columns;
    // Set before the signal, so that criteria applied in response already find their columns.
    m_proxy->setColumnMap(m_criteriaColumns);
    emit criteriasCreated();
}
