#include "servertree/connectionrows.h"

#include "connection/omconnection.h"
#include "model/omcameras.h"
#include "model/omgroups.h"
#include "servertree/servertreeitem.h"

#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTimer>

#include <optional>
#include <utility>

ConnectionRows *ConnectionRows::of(OmConnection *connection)
{
    if (auto *rows = connection->findChild<ConnectionRows *>(QString(), Qt::FindDirectChildrenOnly))
        return rows;
    return new ConnectionRows(connection);
}

ConnectionRows::ConnectionRows(OmConnection *connection) : QObject(connection), m_connection(connection)
{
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

void ConnectionRows::onStateChanged()
{
    const bool usable = m_connection->state() == OmConnection::Connected
                     && m_connection->error() == OmConnection::NoError;
    QList<ServerTreeItem *> rows;
    rows.reserve(m_rows.size());
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        rows.append(it.key());
    // The flags change silently, row by row; the models hear of it once per run of rows below.
    QStandardItemModel *blocked = nullptr;
    std::optional<QSignalBlocker> blocker;
    for (ServerTreeItem *row : std::as_const(rows)) {
        QStandardItemModel *model = row->model();
        if (model && model != blocked) {
            blocker.emplace(model);
            blocked = model;
        }
        row->setEnabled(usable);
    }
    blocker.reset();
    tellChanged(rows);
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

void ConnectionRows::tellChanged(const QList<ServerTreeItem *> &rows)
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
                                model.key()->index(last, columns, parent)});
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
    while (!m_tells.isEmpty() && told < ServerTreeItem::SliceRows) {
        const Tell tell = m_tells.takeFirst();
        // A slice whose first or last row went meanwhile is dropped: the removal told the
        // models of that part, and what stays shows its data as read when painted.
        if (!tell.model || !tell.first.isValid() || !tell.last.isValid()
            || tell.first.parent() != tell.last.parent() || tell.first.row() > tell.last.row())
            continue;
        told += tell.last.row() - tell.first.row() + 1;
        emit tell.model->dataChanged(tell.first, tell.last);
    }
    if (!m_tells.isEmpty()) {
        m_tellScheduled = true;
        QTimer::singleShot(0, this, &ConnectionRows::tellSlice);
    }
}
