/*
 * Fills in the parts of VideoSearchWindow that are specific to protected recordings: which
 * connections take part, how one is queried, which widget shows a result and which rows pass the
 * comment filter.
 */
#include "exports/protectswindow.h"

#include "connection/omconnection.h"
#include "exports/protectswindowitem.h"
#include "model/exports/omprotects.h"

void ProtectsWindow::open(OmConnection *connection, bool includeNodes)
{
    if (connection && connection->hasProtects(includeNodes))
        showWindow<ProtectsWindow>(connection, includeNodes);
}

ProtectsWindow::ProtectsWindow(OmConnection *connection, bool includeNodes)
    : VideoSearchWindow(connection, includeNodes)
{
    // Called here and not in the base constructor, where virtual calls would not yet reach the
    // overrides below.
    start(tr("%1 protects").arg(connection->server().name()));
}

bool ProtectsWindow::searches(const OmConnection *member) const
{
    return member->protects() != nullptr;
}

QNetworkReply *ProtectsWindow::search(OmConnection *member, const QString &cameraIds,
                                      const QDateTime &from, const QDateTime &to,
                                      const Found &found)
{
    // The collection is used without a check, so this may be called only for members that
    // searches() accepts.
    return member->protects()->search(cameraIds, from, to, this, found);
}

QWidget *ProtectsWindow::makeRow(const OmVideo &record)
{
    return new ProtectsWindowItem(record, this);
}

bool ProtectsWindow::rowMatches(const QWidget *row, const QString &comment) const
{
    const auto *item = qobject_cast<const ProtectsWindowItem *>(row);
    // A recording no longer protected stays hidden whatever the filter.
    return item && !item->isReleased() && item->matchesComment(comment);
}
