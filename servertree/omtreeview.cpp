/*
 * Turns the tree's tooltip, leave, paint and key events into camera features by mapping view
 * indexes through the sort and filter proxy to the source items and checking their type. A tooltip
 * event over a camera row starts a request for its picture; the finished reply is scaled, put into
 * the label and shown in a separate window below the row. The current reply, the row and the
 * pointer position are kept in members between these two steps, so a newer request or a leave
 * event can drop an older reply.
 */
#include "servertree/omtreeview.h"

#include "connection/omconnection.h"
#include "model/omcameras.h"
#include "servertree/servertreeitemcamera.h"
#include "servertree/xxxtreemodel.h"
#include "session/context.h"

#include <QDialog>
#include <QHelpEvent>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkReply>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace {
// Side in pixels of the square the picture is fitted into.
constexpr int PreviewSize = 200;
}

OmTreeView::OmTreeView(const QSharedPointer<Context> &context, QWidget *parent)
    : QTreeView(parent), m_context(context),
      m_previewWindow(new QDialog(this, Qt::ToolTip)), m_previewLabel(new QLabel(m_previewWindow)),
      m_muteIcon(new QSvgRenderer(QStringLiteral(":/images/ic_mute.svg"), this))
{
    auto *layout = new QVBoxLayout(m_previewWindow);
    layout->setContentsMargins(0, 0, 0, 0);
    m_previewLabel->setObjectName(QStringLiteral("refImage"));
    layout->addWidget(m_previewLabel);
    // Tooltip and leave events of a scroll area's content arrive at its viewport, so they are
    // caught there; the preview window is watched for its own leave event.
    viewport()->installEventFilter(this);
    m_previewWindow->installEventFilter(this);
    setMouseTracking(true);
}

OmTreeView::~OmTreeView()
{
    // The abort finishes the reply during this call, while the members that onPreviewFinished
    // reads still exist.
    cancelPreviewRequest();
}

void OmTreeView::cancelPreviewRequest()
{
    // Forgotten before it is aborted: the abort finishes it at once.
    QNetworkReply *reply = m_previewReply;
    // With the member cleared, onPreviewFinished takes the aborted reply for a stale one and only
    // schedules its deletion. Otherwise it would go on with an empty picture and show a blank
    // window.
    m_previewReply = nullptr;
    if (reply)
        reply->abort();
}

// Null for a view without the expected proxy and source model as well as for an invalid index,
// such as that of empty space, so callers need a single test.
QStandardItem *OmTreeView::sourceItem(const QModelIndex &index) const
{
    const auto *proxy = qobject_cast<const QSortFilterProxyModel *>(model());
    const auto *tree = proxy ? qobject_cast<const XXXTreeModel *>(proxy->sourceModel()) : nullptr;
    return tree && index.isValid() ? tree->itemFromIndex(proxy->mapToSource(index)) : nullptr;
}

bool OmTreeView::eventFilter(QObject *watched, QEvent *event)
{
    // The event was sent to the viewport, so its position is already in the coordinates that
    // indexAt expects.
    if (watched == viewport() && event->type() == QEvent::ToolTip) {
        const QPoint position = static_cast<QHelpEvent *>(event)->pos();
        const QStandardItem *item = sourceItem(indexAt(position));
        if (item && item->type() == ServerTreeItem::CameraType) {
            showPreview(static_cast<const ServerTreeItemCamera *>(item)->cameraRef(), position);
        } else {
            hidePreview();
        }
    } else if ((watched == viewport() || watched == m_previewWindow)
               && event->type() == QEvent::Leave) {
        hidePreview();
    }
    // The events are only observed: the base class still handles them and decides the result.
    return QTreeView::eventFilter(watched, event);
}

void OmTreeView::hidePreview()
{
    // A reply still under way must not bring the window back once the pointer is gone.
    cancelPreviewRequest();
    m_previewWindow->hide();
}

void OmTreeView::showPreview(const OmCameraRef &ref, const QPoint &position)
{
    // Dropped before the checks below, so an older reply cannot appear even when this camera
    // yields no request.
    cancelPreviewRequest();
    // A persistent index follows its row when the model changes during the request and turns
    // invalid when the row is removed.
    m_previewIndex = indexAt(position);
    m_previewPosition = position;
    const OmConnection *master = m_context ? m_context->connection() : nullptr;
    const OmCameras *cameras = master ? master->cameras() : nullptr;
    const OmCamera camera = cameras ? cameras->get(ref) : OmCamera();
    if (!camera.isValid() || !camera.connection())
        return;
    if (camera.refUrl().isEmpty()) {
        m_previewPixmap = QPixmap();
        m_previewLabel->setPixmap(m_previewPixmap);
        return;
    }
    QNetworkReply *reply = camera.connection()->get(QUrl(camera.refUrl()));
    if (!reply)
        return;
    m_previewReply = reply;
    // The lambda carries its own reply, so the handler can tell the latest request from a
    // superseded one.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onPreviewFinished(reply); });
}

void OmTreeView::onPreviewFinished(QNetworkReply *reply)
{
    // Scheduled first so that stale replies are released too; the object lives until control
    // returns to the event loop, so it can still be read below.
    reply->deleteLater();
    if (reply != m_previewReply)
        return;
    m_previewReply = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QPixmap picture;
    if (status == 200)
        picture.loadFromData(reply->readAll());
    // The picture is scaled up or down to fit: 800 x 600 becomes 200 x 150, and 100 x 50 becomes
    // 200 x 100. Without a decoded picture the window keeps the full 200 x 200.
    QSize size(PreviewSize, PreviewSize);
    if (!picture.isNull()) {
        picture = picture.scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation);
        size = picture.size();
    }
    m_previewPixmap = picture;
    m_previewLabel->setPixmap(m_previewPixmap);
    // The row may have gone while the picture came.
    if (!m_previewIndex.isValid())
        return;
    // The pointer gives the column and the row's lower edge the height; both are viewport
    // coordinates, while a top-level window is moved in global ones.
    const QPoint below(m_previewPosition.x(), visualRect(m_previewIndex).bottom());
    m_previewWindow->move(viewport()->mapToGlobal(below));
    m_previewWindow->setFixedSize(size);
    m_previewWindow->adjustSize();
    m_previewWindow->show();
}

void OmTreeView::drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    const QStandardItem *item = sourceItem(index);
    if (item && item->type() == ServerTreeItem::CameraType
        && !static_cast<const ServerTreeItemCamera *>(item)->popupsEnabled()) {
        const int h = rect.height();
        // A square one pixel inside the right end of the branch area. For a rect at 0,0 of 40 x
        // 20, right() is 39, so the icon starts at 20,1 and measures 18 x 18. It replaces the
        // normal branch drawing of this row.
        m_muteIcon->render(painter, QRectF(rect.right() - h + 1, rect.top() + 1, h - 2, h - 2));
        return;
    }
    QTreeView::drawBranches(painter, rect, index);
}

void OmTreeView::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_A) {
        selectAllOfType(ServerTreeItem::CameraType);
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void OmTreeView::selectAllOfType(int type)
{
    const auto *proxy = qobject_cast<const QSortFilterProxyModel *>(model());
    if (!proxy)
        return;
    QItemSelection rows;
    // The invalid index stands for the root. Rows are pushed last to first and taken from the end,
    // so they are visited in view order: with A above B, B is pushed first and A is taken first.
    QList<QModelIndex> pending{QModelIndex()};
    // Depth first, collapsed rows included: only rows that pass the filter exist in the proxy.
    while (!pending.isEmpty()) {
        const QModelIndex parent = pending.takeLast();
        for (int row = proxy->rowCount(parent) - 1; row >= 0; --row) {
            const QModelIndex index = proxy->index(row, 0, parent);
            const QStandardItem *item = sourceItem(index);
            if (!item)
                continue;
            if (item->type() == type)
                rows.select(index, index);
            pending.append(index);
        }
    }
    // The old selection is replaced, even by an empty one if no row has the type. Collecting the
    // rows first lets one call select them, and the Rows flag extends each from column 0 to its
    // full width.
    clearSelection();
    selectionModel()->select(rows, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}
