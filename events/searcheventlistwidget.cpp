/*
 * Starts an alarm history search from a list of criteria. The criteria go whole to the proxy
 * model, while the end of the date range and the matching cameras are also worked out here to
 * narrow what is asked of the servers. Old rows, camera filter and history state are reset before
 * the new ones are set, and loadMore comes last because it depends on them.
 */
#include "events/searcheventlistwidget.h"

#include "connection/omconnection.h"
#include "events/eventfilterproxymodel.h"
#include "events/eventlistmodel.h"
#include "model/omcameras.h"
#include "session/context.h"

namespace {

// Case is ignored throughout, so "Gate" equals "gate". An operator code not listed matches no
// name.
bool nameMatches(const QString &name, const QString &value, int operatorCode)
{
    switch (operatorCode) {
    case EventCriterion::Equal:
        return name.compare(value, Qt::CaseInsensitive) == 0;
    case EventCriterion::Different:
        return name.compare(value, Qt::CaseInsensitive) != 0;
    case EventCriterion::Contains:
        return name.contains(value, Qt::CaseInsensitive);
    case EventCriterion::NotContains:
        return !name.contains(value, Qt::CaseInsensitive);
    default:
        return false;
    }
}

} // namespace

QModelIndex SearchEventListWidget::mapToSource(const QModelIndex &proxyIndex) const
{
    return m_proxy->mapToSource(proxyIndex);
}

void SearchEventListWidget::applyCriteria(const QList<EventCriterion> &criteria)
{
    m_model->removeRows(0, m_model->rowCount());
    m_cameraFilter.clear();
    // Answers of the previous search that are still on their way are dropped with it.
    resetHistory();
    m_proxy->setCriterias(criteria);

    OmConnection *master = m_context ? m_context->connection() : nullptr;
    // Without a master connection the list is empty, so a camera criterion then finds no camera
    // and the search ends before loading.
    const OmConnectionList connections =
        master && master->isMaster() ? master->connections() : OmConnectionList();
    QDateTime end;
    bool allowed = true;
    for (const EventCriterion &criterion : criteria) {
        if (criterion.name == QLatin1String("Date")) {
            const QStringList range = criterion.value.toStringList();
            // The text is read as local time and converted to UTC. With fewer than two entries the
            // end stays an invalid date.
            if (range.size() >= 2)
                end = QDateTime::fromString(range.at(1), QStringLiteral("yyyyMMddhhmmss")).toUTC();
        } else if (criterion.name == QLatin1String("Camera")) {
            const QString value = criterion.value.toString();
            for (OmConnection *connection : connections) {
                const OmCameras *cameras = connection->cameras();
                if (!cameras)
                    continue;
                QStringList ids;
                for (const OmCamera &camera : cameras->values()) {
                    if (nameMatches(camera.name(), value, criterion.operatorCode))
                        ids.append(QString::number(camera.id()));
                }
                // Cameras 3 and 7 of a node are stored as "3,7" under its node id; a node without
                // a match gets no entry.
                if (!ids.isEmpty())
                    m_cameraFilter.insert(connection->nodeId(), ids.join(QLatin1Char(',')));
            }
            if (m_cameraFilter.isEmpty()) {
                // No camera matches: every connection is skipped, now and on "Load More Results".
                allowed = false;
                // An empty filter is also what a search without a camera criterion leaves, so this
                // entry keeps the two cases apart.
                m_cameraFilter.insert(-1, QString());
            }
        }
    }
    if (!allowed)
        return;
    m_historyEnd = end;
    m_pageSize = DefaultPageSize;
    loadMore();
}
