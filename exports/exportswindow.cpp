/*
 * Supplies the exports-specific parts of a search window: which connections are asked, how each is
 * searched, which records become rows and which rows match a typed comment. open() shows a window
 * only for a connection that offers exports.
 */
#include "exports/exportswindow.h"

#include "connection/omconnection.h"
#include "exports/exportswindowitem.h"
#include "model/exports/omexports.h"

namespace {

// Administration or sequences protection.
constexpr int searchPermissions = 1 | 8;

} // namespace

void ExportsWindow::open(OmConnection *connection, bool includeNodes)
{
    if (connection && connection->hasExports(includeNodes))
        showWindow<ExportsWindow>(connection, includeNodes);
}

ExportsWindow::ExportsWindow(OmConnection *connection, bool includeNodes)
    : VideoSearchWindow(connection, includeNodes)
{
    start(tr("%1 exports").arg(connection->server().name()));
}

bool ExportsWindow::searches(const OmConnection *member) const
{
    // Either permission bit is enough: 8 gives 8 & 9 = 8 and passes, while 6 gives 0 and is
    // refused.
    return member->exports() && (member->permissions() & searchPermissions);
}

QNetworkReply *ExportsWindow::search(OmConnection *member, const QString &cameraIds,
                                     const QDateTime &from, const QDateTime &to,
                                     const Found &found)
{
    return member->exports()->search(cameraIds, from, to, this, found);
}

QWidget *ExportsWindow::makeRow(const OmVideo &record)
{
    if (record.parameter(QStringLiteral("archived")).toInt() != 0)
        return nullptr;
    return new ExportsWindowItem(record, this);
}

bool ExportsWindow::rowMatches(const QWidget *row, const QString &comment) const
{
    const auto *item = qobject_cast<const ExportsWindowItem *>(row);
    // An empty comment matches every row, whatever its type.
    return comment.isEmpty() || (item && item->comment().contains(comment, Qt::CaseInsensitive));
}
