#include "servertree/connectionrows.h"

#include "connection/omconnection.h"
#include "model/omcameras.h"
#include "model/omgroups.h"
#include "servertree/servertreeitem.h"

#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTimer>

#include <utility>

ConnectionRows *ConnectionRows::of(OmConnection *connection)
{
    if (auto *rows = connection->findChild<ConnectionRows *>(QString(), Qt::FindDirectChildrenOnly))
        return rows;
    return new ConnectionRows(connection);
}

ConnectionRows::ConnectionRows(OmConnection *connection) : QObject(connection), m_connection(connection)
{
    // Rows are made enabled as the connection is usable (ServerTreeItem::updateEnabled).
    m_usable = isUsable();
    connect(connection, qOverload<OmConnection::Error>(&OmConnection::error), this,
            &ConnectionRows::onStateChanged);
    connect(connection, &OmConnection::stateChanged, this, &ConnectionRows::onStateChanged);
}

void ConnectionRows::add(ServerTreeItem *row, int cameraId)
{
    remove(row);
    m_rows.insert(row, cameraId);
    followCollections();
    if (cameraId >= 0)
        m_cameraRows.insert(cameraId, row);
}

void ConnectionRows::followCollections()
{
    OmCameras *cameras = m_connection->cameras();
    if (cameras && cameras != m_cameras) {
        if (m_cameras)
            disconnect(m_cameras, nullptr, this, nullptr);
        m_cameras = cameras;
        connect(cameras, &OmCameras::updated, this,
                [this](const OmCameraMap &, const OmCameraMap &updated) {
                    // Before the models hear of it: they order the changed rows again.
                    ++m_objectsGeneration;
                    onCamerasUpdated(updated);
                });
    }
    OmGroups *groups = m_connection->groups();
    if (groups && groups != m_groups) {
        if (m_groups)
            disconnect(m_groups, nullptr, this, nullptr);
        m_groups = groups;
        connect(groups, &OmGroups::updated, this, [this] { ++m_objectsGeneration; });
    }
}

void ConnectionRows::remove(ServerTreeItem *row)
{
    const auto it = m_rows.constFind(row);
    if (it == m_rows.constEnd())
        return;
    if (it.value() >= 0)
        m_cameraRows.remove(it.value(), row);
    m_rows.erase(it);
}

bool ConnectionRows::isUsable() const
{
    return m_connection->state() == OmConnection::Connected
        && m_connection->error() == OmConnection::NoError;
}

void ConnectionRows::onStateChanged()
{
    const bool usable = isUsable();
    const bool flagsChange = usable != m_usable;
    m_usable = usable;
    QList<ServerTreeItem *> rows;
    rows.reserve(flagsChange ? m_rows.size() : 0);
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        ServerTreeItem *row = it.key();
        // The rows keep their flags: only a server's row shows the state itself.
        if (!flagsChange) {
            if (row->type() == ServerTreeItem::NodeType)
                rows.append(row);
            continue;
        }
        // A row outside any model (one still waiting for its slice of rows) takes its flag now;
        // the others with the slice that tells them.
        if (!row->model())
            row->setEnabled(usable);
        else
            rows.append(row);
    }
    tellChanged(rows, flagsChange);
}

void ConnectionRows::onCamerasUpdated(const OmCameraMap &updated)
{
    QList<ServerTreeItem *> rows;
    for (auto it = updated.cbegin(); it != updated.cend(); ++it) {
        for (auto row = m_cameraRows.constFind(it.key()); row != m_cameraRows.cend() && row.key() == it.key();
             ++row)
            rows.append(row.value());
    }
    tellChanged(rows);
}

void ConnectionRows::tellChanged(const QList<ServerTreeItem *> &rows, bool setsFlags)
{
    struct Span
    {
        int first;
        int last;
    };
    QHash<QStandardItemModel *, QHash<QStandardItem *, Span>> spans;
    for (ServerTreeItem *row : rows) {
        QStandardItemModel *model = row->model();
        if (!model)
            continue;
        QStandardItem *parent = row->QStandardItem::parent();
        if (!parent)
            parent = model->invisibleRootItem();
        const int at = row->row();
        auto &modelSpans = spans[model];
        auto span = modelSpans.find(parent);
        if (span == modelSpans.end()) {
            modelSpans.insert(parent, Span{at, at});
        } else {
            span->first = qMin(span->first, at);
            span->last = qMax(span->last, at);
        }
    }
    for (auto model = spans.cbegin(); model != spans.cend(); ++model) {
        for (auto span = model->cbegin(); span != model->cend(); ++span) {
            const QModelIndex parent = span.key()->index();
            const int columns = qMax(1, model.key()->columnCount(parent)) - 1;
            for (int first = span->first; first <= span->last; first += ServerTreeItem::SliceRows) {
                const int last = qMin(span->last, first + ServerTreeItem::SliceRows - 1);
                m_tells.append({model.key(), model.key()->index(first, 0, parent),
                                model.key()->index(last, columns, parent), setsFlags});
            }
        }
    }
    if (!m_tellScheduled)
        tellSlice();
}

void ConnectionRows::tellSlice()
{
    m_tellScheduled = false;
    // The models hear of at most a slice of rows per turn of the event loop: the proxies filter
    // and order each row told again, a pass too long for the whole of a large site at once.
    int told = 0;
    bool flagsDropped = false;
    while (!m_tells.isEmpty() && told < ServerTreeItem::SliceRows) {
        const Tell tell = m_tells.takeFirst();
        // A slice whose first or last row went meanwhile is dropped: the removal told the
        // models of that part, and what stays shows its data as read when painted.
        if (!tell.model || !tell.first.isValid() || !tell.last.isValid()
            || tell.first.parent() != tell.last.parent() || tell.first.row() > tell.last.row()) {
            flagsDropped = flagsDropped || tell.setsFlags;
            continue;
        }
        told += tell.last.row() - tell.first.row() + 1;
        if (tell.setsFlags)
            setFlags(tell);
        emit tell.model->dataChanged(tell.first, tell.last);
    }
    // The rows of a dropped slice that stay still take their flags, with slices of their own.
    if (flagsDropped) {
        QList<ServerTreeItem *> stale;
        for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
            if (it.key()->model() && it.key()->isEnabled() != m_usable)
                stale.append(it.key());
        }
        if (!stale.isEmpty()) {
            m_tellScheduled = true;
            tellChanged(stale, true);
        }
    }
    if (!m_tells.isEmpty()) {
        m_tellScheduled = true;
        QTimer::singleShot(0, this, &ConnectionRows::tellSlice);
    }
}

void ConnectionRows::setFlags(const Tell &tell)
{
    const QModelIndex parent = tell.first.parent();
    QStandardItem *parentItem =
        parent.isValid() ? tell.model->itemFromIndex(parent) : tell.model->invisibleRootItem();
    if (!parentItem)
        return;
    // The flags change silently; the slice's dataChanged tells them.
    const QSignalBlocker blocker(tell.model.data());
    for (int at = tell.first.row(); at <= tell.last.row(); ++at) {
        QStandardItem *child = parentItem->child(at);
        if (!child || child->type() < QStandardItem::UserType)
            continue;
        auto *row = static_cast<ServerTreeItem *>(child);
        if (m_rows.contains(row))
            row->setEnabled(m_usable);
    }
}
