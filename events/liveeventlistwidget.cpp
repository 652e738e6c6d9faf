#include "events/liveeventlistwidget.h"

#include "connection/omconnection.h"
#include "events/alarmcatchup.h"
#include "events/eventfilterproxymodel.h"
#include "events/eventlistitem.h"
#include "events/eventlistmodel.h"
#include "events/qtreeevent.h"
#include "model/omcameras.h"
#include "profiles/profilesettings.h"
#include "session/context.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace {

constexpr int AcknowledgeColumn = 4;

// The camera word is a number that may carry a fraction; anything out of range names no camera.
int cameraIdOf(const QString &word)
{
    bool ok = false;
    const double value = word.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= double(std::numeric_limits<int>::min()) - 1.0
        || value >= double(std::numeric_limits<int>::max()) + 1.0)
        return 0;
    return int(value);
}

// Whether a line written on the connection's control channel now reaches the server. A
// connection that bridges a lost channel silently still reads Connected meanwhile and tells it
// apart with its "channelOpen" property.
bool channelOpen(const OmConnection *connection)
{
    const QVariant open = connection->property("channelOpen");
    return open.isValid() ? open.toBool() : connection->state() == OmConnection::Connected;
}

// Lays a row's acknowledge button over its whole cell: the look's item padding is room for texts,
// and the column is sized to the button itself.
class WholeCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &) const override
    {
        editor->setGeometry(option.rect);
    }
};

} // namespace

LiveEventListWidget::LiveEventListWidget(const QSharedPointer<Context> &context, QWidget *parent)
    : EventListWidget(context, parent)
{
    if (m_context) {
        connect(m_context.data(), &Context::serverChanged, this, [this] { wireConnections(); });
        connect(m_context.data(), &Context::connectionChanged, this, [this] { wireConnections(); });
    }
    m_view->setItemDelegateForColumn(AcknowledgeColumn, new WholeCellDelegate(m_view));
    // A row the filter hides loses its button; it comes back with the row.
    connect(m_proxy, &EventFilterProxyModel::rowsInserted, this,
            &LiveEventListWidget::onProxyRowsInserted);
    m_catchUp = new AlarmCatchUp(this);
    connect(m_catchUp, &AlarmCatchUp::received, this, &LiveEventListWidget::onCaughtUp);
}

LiveEventListWidget::~LiveEventListWidget()
{
    for (const QMetaObject::Connection &connection : qAsConst(m_channelConnections))
        disconnect(connection);
}

int LiveEventListWidget::capacity()
{
    const ProfileSettings *settings = ProfileSettings::current();
    return settings ? settings->value(ProfileSettings::CapacityAlarmesLive, DefaultCapacity).toInt()
                    : DefaultCapacity;
}

QModelIndex LiveEventListWidget::mapToSource(const QModelIndex &proxyIndex) const
{
    return m_proxy->mapToSource(proxyIndex);
}

void LiveEventListWidget::wireConnections()
{
    for (const QMetaObject::Connection &connection : qAsConst(m_channelConnections))
        disconnect(connection);
    m_channelConnections.clear();
    OmConnection *master = m_context ? m_context->connection() : nullptr;
    if (!master || !master->isMaster())
        return;
    for (OmConnection *connection : master->connections()) {
        m_channelConnections.append(connect(connection, &OmConnection::v1eventReceived, this,
                                            &LiveEventListWidget::onEventReceived));
        // Queued: the wiring replaces the connections of the signal being delivered.
        m_channelConnections.append(connect(connection, &OmConnection::stateChanged, this,
                                            &LiveEventListWidget::wireConnections,
                                            Qt::QueuedConnection));
        // Every session the server accepts, also one that replaces a lost channel while the
        // state still reads Connected.
        m_channelConnections.append(connect(connection, &OmConnection::connected, this,
                                            [this, connection] { onSessionStarted(connection); }));
        if (connection->state() == OmConnection::Connected)
            m_sessionNodes.insert(connection->nodeId());
    }
    // Nodes that join the cluster later are wired as they come.
    m_channelConnections.append(connect(master, &OmConnection::nodesAdded, this,
                                        &LiveEventListWidget::wireConnections,
                                        Qt::QueuedConnection));
    trackHistoryConnections();
    // Each connection asks its first page once: asked again at every change of state, the next
    // older page would come in after each reconnection.
    if (m_alarmKeys.size() < capacity())
        loadFirstPages();
    createCriterias();
}

void LiveEventListWidget::loadMore()
{
    if (m_alarmKeys.size() < capacity())
        EventListWidget::loadMore();
}

void LiveEventListWidget::onSessionStarted(OmConnection *connection)
{
    // The first session too: the first history page covers what came before the list, and the
    // catch-up what the server raised from then until the session began.
    m_sessionNodes.insert(connection->nodeId());
    OmCameras *cameras = connection->cameras();
    if (cameras && cameras->count() == 0) {
        // A new connection lists its cameras after its session starts: rows read before would
        // name no camera.
        auto listed = std::make_shared<QMetaObject::Connection>();
        *listed = connect(cameras, &OmCameras::updated, this, [this, connection, listed] {
            disconnect(*listed);
            askMissedAlarms(connection);
        });
        return;
    }
    askMissedAlarms(connection);
}

void LiveEventListWidget::askMissedAlarms(OmConnection *connection)
{
    // Both ends of the span on the server's clock, as it stamps its alarms and reads the span.
    const qint64 offset = connection->serverTimeOffset() == -1 ? 0 : connection->serverTimeOffset();
    // The first pages end where the server reads their end on its own clock; the list was made
    // at the server's moment of that end less the offset: the span starts at the earlier one.
    const QDateTime listMade = std::min(m_historyEnd, m_historyEnd.addMSecs(-offset));
    m_catchUp->ask(connection, missedSince(connection->nodeId(), listMade),
                   QDateTime::currentDateTimeUtc().addMSecs(-offset), capacity());
}

QDateTime LiveEventListWidget::missedSince(int nodeId, const QDateTime &listMade) const
{
    // Rows older than the list came from the first pages, which covered all until then.
    uint newest = uint(listMade.toSecsSinceEpoch());
    std::optional<uint> oldestWaiting;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QStandardItem *item = m_model->item(row, 0);
        if (item->data(EventListItem::NodeIdRole).toInt() != nodeId)
            continue;
        const AlarmKey key(item->data(EventListItem::CameraIdRole).toInt(),
                           item->data(EventListItem::TimeRole).toUInt());
        newest = std::max(newest, key.second);
        if (m_acknowledgements.contains(key))
            oldestWaiting = std::min(oldestWaiting.value_or(key.second), key.second);
    }
    return QDateTime::fromSecsSinceEpoch(std::min(newest, oldestWaiting.value_or(newest)), Qt::UTC);
}

void LiveEventListWidget::onCaughtUp(OmConnection *connection, const QJsonArray &records)
{
    std::optional<AlarmKey> newest;
    QList<AlarmKey> waiting;
    for (const QJsonValue &value : records) {
        const QJsonObject record = value.toObject();
        const QList<QStandardItem *> row = historyRow(connection, record);
        if (row.isEmpty())
            continue;
        const AlarmKey key(row.first()->data(EventListItem::CameraIdRole).toInt(),
                           row.first()->data(EventListItem::TimeRole).toUInt());
        // An alarm listed already, live or from the first pages, keeps its row.
        if (m_rowsByAlarm.contains(key)) {
            settleWaitingAlarm(key, row);
            qDeleteAll(row);
            continue;
        }
        m_model->appendRow(row);
        m_rowsByAlarm.insert(key, QPersistentModelIndex(m_model->index(m_model->rowCount() - 1, 0)));
        insertKeyInOrder(key);
        if (waitsForAcknowledgement(record))
            waiting.append(key);
        if (!newest || key.second > newest->second)
            newest = key;
    }
    if (!newest)
        return;
    // Alarms the server raised meanwhile are newer than the oldest rows: they evict them as the
    // alarms of the channel do, all in one step once sorted, the oldest rows being the lowest.
    m_model->sort(0, Qt::DescendingOrder);
    evictOldest(m_alarmKeys.size() - capacity());
    // An alarm that still waits gets the button it would have had if it had been heard.
    for (const AlarmKey &key : qAsConst(waiting)) {
        if (!m_rowsByAlarm.contains(key))
            continue;
        m_acknowledgements.insert(key, connection->nodeId());
        showAcknowledgeButton(key);
    }
    // The newest alarm of the list, learnt late, is followed as if it had just come.
    const QPersistentModelIndex row = m_rowsByAlarm.value(*newest);
    if (m_liveMode && row.isValid() && row.row() == 0)
        followNewRow(newest->first, newest->second, connection->nodeId());
}

void LiveEventListWidget::settleWaitingAlarm(const AlarmKey &key, const QList<QStandardItem *> &record)
{
    const QPersistentModelIndex listed = m_rowsByAlarm.value(key);
    if (!m_acknowledgements.contains(key) || !listed.isValid())
        return;
    // A record that tells neither leaves the row as it is.
    const QString state = record.at(3)->text();
    const bool acknowledged = record.at(AcknowledgeColumn)->text() == acknowledgedText();
    if (!acknowledged && state != stateText(QStringLiteral("0")))
        return;
    // Its button would acknowledge the camera's current alarm, which may be a later one by now.
    removeAcknowledgeButton(key);
    m_model->item(listed.row(), 3)->setText(state);
    m_model->item(listed.row(), AcknowledgeColumn)
        ->setText(acknowledged ? acknowledgedText() : unacknowledgedText());
}

void LiveEventListWidget::insertKeyInOrder(const AlarmKey &key)
{
    qsizetype at = m_alarmKeys.size();
    while (at > 0 && m_alarmKeys.at(at - 1).second > key.second)
        --at;
    m_alarmKeys.insert(at, key);
}

void LiveEventListWidget::onEventReceived(OmConnection *connection, const QString &line)
{
    if (!connection || !connection->cameras())
        return;
    const QStringList words = line.trimmed().split(QLatin1Char(' '));
    if (words.size() <= 4 || words.at(0) != QLatin1String("event"))
        return;
    const bool metadata = words.at(1) == QLatin1String("alarm-metadata");
    if (!metadata && words.at(1) != QLatin1String("alarm"))
        return;
    if (metadata && words.size() <= 8)
        return;

    OmCameraRef ref(connection->rootId(), connection->nodeId(), cameraIdOf(words.at(2)));
    const OmCamera camera = connection->cameras()->get(ref);
    if (camera.name().isEmpty())
        return;

    const QString acknowledgement = words.at(3);
    const QString state = words.value(5);
    bool ok = false;
    uint time = words.at(4).toUInt(&ok);
    if (!ok)
        time = 0;
    const bool typed = !metadata && words.size() >= 8;
    const QString type = typed ? words.at(7) : QStringLiteral("Alarm");
    const AlarmKey key(ref.cameraId(), time);

    const auto existing = m_rowsByAlarm.constFind(key);
    if (existing != m_rowsByAlarm.constEnd()) {
        if (!existing->isValid())
            return;
        const int row = existing->row();
        m_model->item(row, 3)->setText(stateText(state));
        if (typed)
            m_model->item(row, 2)->setText(type);
        // An alarm that no longer waits for its acknowledgement was acknowledged, here or by
        // another operator.
        if (m_acknowledgements.contains(key) && acknowledgement != QLatin1String("1"))
            markAcknowledged(key);
        // An alarm that ends while it still waits says so: its button goes, and the row must
        // not read as a plain manual acknowledgement. A row of the history, shown without a
        // button, waits when the server's end line still asks for the acknowledgement, unless
        // it was acknowledged here before that line came.
        QStandardItem *acknowledgementItem = m_model->item(row, AcknowledgeColumn);
        if (state == QLatin1String("0")
            && (m_acknowledgements.contains(key)
                || (acknowledgement == QLatin1String("1") && acknowledgementItem->text() != acknowledgedText()))) {
            removeAcknowledgeButton(key);
            acknowledgementItem->setText(unacknowledgedText());
        }
    } else {
        if (metadata)
            ref.setConnectorId(words.at(8));
        QDateTime alarmTime;
        alarmTime.setSecsSinceEpoch(time);
        const QList<QStandardItem *> row =
            newRow({alarmTimeText(alarmTime, connection), camera.name(), type, stateText(state),
                    acknowledgementText(acknowledgement), connection->server().name()},
                   alarmTime, ref);
        QStandardItem *first = row.first();
        first->setData(ref.cameraId(), EventListItem::CameraIdRole);
        first->setData(time, EventListItem::TimeRole);
        first->setData(connection->nodeId(), EventListItem::NodeIdRole);
        first->setData(metadata ? words.at(7) : QString(), EventListItem::EventIdRole);

        evictForNewRow();
        m_model->insertRow(0, row);
        m_rowsByAlarm.insert(key, QPersistentModelIndex(m_model->index(0, 0)));
        m_alarmKeys.append(key);
        if (m_liveMode)
            followNewRow(ref.cameraId(), time, connection->nodeId());
        if (acknowledgement == QLatin1String("1")) {
            m_acknowledgements.insert(key, connection->nodeId());
            showAcknowledgeButton(key);
        }
    }
    // As soon as alarms flow, the list asks for its first history page.
    if (historyUnasked() && m_alarmKeys.size() < capacity())
        loadFirstPages();
}

void LiveEventListWidget::evictForNewRow()
{
    evictOldest(m_alarmKeys.size() - capacity() + 1);
}

void LiveEventListWidget::evictOldest(qsizetype count)
{
    count = std::min(count, m_alarmKeys.size());
    if (count <= 0)
        return;
    QList<int> rows;
    rows.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const AlarmKey &oldest = m_alarmKeys.at(i);
        const QPersistentModelIndex index = m_rowsByAlarm.take(oldest);
        m_acknowledgements.remove(oldest);
        if (index.isValid())
            rows.append(index.row());
    }
    m_alarmKeys.remove(0, count);
    // The rows go by runs of neighbours, from the bottom up, so that the rows still to remove
    // keep their numbers.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype end = i + 1;
        while (end < rows.size() && rows.at(end) == rows.at(end - 1) - 1)
            ++end;
        m_model->removeRows(rows.at(end - 1), int(end - i));
        i = end;
    }
}

void LiveEventListWidget::followNewRow(int cameraId, uint time, int nodeId)
{
    const QModelIndex proxyIndex = m_proxy->mapFromSource(m_model->index(0, 0));
    if (!proxyIndex.isValid())
        return;
    {
        // Selected without the immediate preview: the preview follows after the delay.
        const QSignalBlocker blocker(m_view);
        m_view->selectionModel()->select(proxyIndex, QItemSelectionModel::ClearAndSelect
                                                         | QItemSelectionModel::Rows);
    }
    m_view->scrollTo(proxyIndex, QAbstractItemView::EnsureVisible);
    disconnect(m_previewConnection);
    m_previewTimer.stop();
    m_previewConnection = connect(&m_previewTimer, &QTimer::timeout, this, [=] {
        emitPreview(cameraId, time_t(time), nodeId);
    });
    m_previewTimer.start(m_previewDelayMs);
}

void LiveEventListWidget::showAcknowledgeButton(const AlarmKey &key)
{
    const QPersistentModelIndex row = m_rowsByAlarm.value(key);
    const auto waiting = m_acknowledgements.constFind(key);
    if (!row.isValid() || waiting == m_acknowledgements.constEnd())
        return;
    const QModelIndex cell =
        m_proxy->mapFromSource(m_model->index(row.row(), AcknowledgeColumn));
    if (!cell.isValid() || m_view->indexWidget(cell))
        return;
    const OmCameraRef ref = static_cast<EventListItem *>(m_model->item(row.row(), 0))->cameraRef();
    const int nodeId = *waiting;
    auto *button = new QPushButton(tr("Acknowledge alarm"), this);
    // The node's connection is the one the context holds when the button is clicked: a new
    // connection (another password, another address) replaces the one that reported the alarm.
    // Sent on a channel that is up, the acknowledgement shows in the row at once. Without a
    // connection of the node (it left the cluster, the server is being reached again), or while
    // its channel is down, the line would be dropped: nothing is sent, the alarm stays to
    // acknowledge and the button says why.
    connect(button, &QPushButton::clicked, this, [this, nodeId, ref, key, button] {
        OmConnection *master = m_context ? m_context->connection() : nullptr;
        OmConnection *node = master ? master->nodeConnection(nodeId) : nullptr;
        if (!node || !node->cameras() || !channelOpen(node)) {
            button->setToolTip(tr("The server could not be reached: the alarm is not acknowledged."));
            QToolTip::showText(button->mapToGlobal(button->rect().center()), button->toolTip(), button);
            return;
        }
        node->cameras()->acquit(ref);
        markAcknowledged(key);
    });
    m_view->setIndexWidget(cell, button);
    // The columns fit their contents when rows change, not when a button joins a row: without
    // this the button keeps the width of the column's text and shows the middle of its own.
    m_view->doItemsLayout();
    m_view->header()->resizeSections(QHeaderView::ResizeToContents);
}

void LiveEventListWidget::markAcknowledged(const AlarmKey &key)
{
    removeAcknowledgeButton(key);
    const QPersistentModelIndex row = m_rowsByAlarm.value(key);
    if (row.isValid())
        m_model->item(row.row(), AcknowledgeColumn)->setText(acknowledgedText());
}

void LiveEventListWidget::removeAcknowledgeButton(const AlarmKey &key)
{
    if (!m_acknowledgements.remove(key))
        return;
    const QPersistentModelIndex row = m_rowsByAlarm.value(key);
    if (!row.isValid())
        return;
    const QModelIndex cell =
        m_proxy->mapFromSource(m_model->index(row.row(), AcknowledgeColumn));
    // The view deletes the button later.
    if (cell.isValid())
        m_view->setIndexWidget(cell, nullptr);
}

void LiveEventListWidget::onProxyRowsInserted(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid() || m_acknowledgements.isEmpty())
        return;
    for (int row = first; row <= last; ++row) {
        const QModelIndex source = m_proxy->mapToSource(m_proxy->index(row, 0));
        const QStandardItem *item = m_model->item(source.row(), 0);
        if (!item)
            continue;
        const AlarmKey key(item->data(EventListItem::CameraIdRole).toInt(),
                           item->data(EventListItem::TimeRole).toUInt());
        if (m_acknowledgements.contains(key))
            showAcknowledgeButton(key);
    }
}

void LiveEventListWidget::addEvent(OmConnection *connection, const QJsonObject &record)
{
    if (m_alarmKeys.size() >= capacity())
        return;
    const QList<QStandardItem *> row = historyRow(connection, record);
    if (row.isEmpty())
        return;
    const AlarmKey key(row.first()->data(EventListItem::CameraIdRole).toInt(),
                       row.first()->data(EventListItem::TimeRole).toUInt());
    // An alarm already listed live keeps its row: two rows of one alarm would escape the cap.
    if (m_rowsByAlarm.contains(key)) {
        qDeleteAll(row);
        return;
    }
    m_model->appendRow(row);
    m_rowsByAlarm.insert(key, QPersistentModelIndex(m_model->index(m_model->rowCount() - 1, 0)));
    m_alarmKeys.prepend(key);
}

void LiveEventListWidget::applyCriteria(const QList<EventCriterion> &criteria)
{
    disconnect(m_previewConnection);
    m_previewTimer.stop();
    emitPreview(-1, -1, -1);
    m_proxy->setCriterias(criteria);
    const QModelIndexList selected = m_view->selectionModel()->selectedIndexes();
    const QModelIndex source =
        mapToSource(selected.isEmpty() ? m_proxy->index(0, 0) : selected.first());
    const QStandardItem *item = source.isValid() ? m_model->item(source.row(), 0) : nullptr;
    if (!item || item->type() != EventListItem::ItemType)
        return;
    const int cameraId = item->data(EventListItem::CameraIdRole).toInt();
    if (cameraId != -1)
        emitPreview(cameraId, time_t(item->data(EventListItem::TimeRole).toUInt()),
                    item->data(EventListItem::NodeIdRole).toInt());
}
