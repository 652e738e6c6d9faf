/*
 * Lays out display screens on a graphics scene and turns drops into new items. A dropped screen
 * has to pass the server check, then becomes an item centred on the drop point, and a save is
 * scheduled. Restoring goes straight to addScreenItem, so loading a board schedules no save here.
 * The saved state is the list of the items' own states.
 */
#include "cells/screensview.h"

#include "cells/screensviewitem.h"
#include "session/clientshell.h"
#include "session/context.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGraphicsScene>
#include <QJsonArray>
#include <QMimeData>

ScreensView::ScreensView(const QSharedPointer<Context> &context, QWidget *parent)
    : QGraphicsView(parent), m_context(context)
{
    auto *board = new QGraphicsScene(this);
    board->setBackgroundBrush(QColor(QStringLiteral("#474747")));
    setScene(board);
    // While the board is smaller than the view, this keeps the scene's origin in the view's
    // top-left corner, so a drop point serves as a scene position unchanged.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAcceptDrops(true);
}

void ScreensView::addScreen(const OmScreenRef &ref, const QPoint &at)
{
    if (!ref.isNull()) {
        auto *item = new ScreensViewItem(m_context);
        item->setScreen(ref);
        const QRectF r = item->boundingRect();
        // A 180 by 120 item dropped at (100, 40) would start at (10, -20); the negative side is
        // cut, giving (10, 0).
        item->setPos(qMax(0.0, at.x() - r.width() / 2), qMax(0.0, at.y() - r.height() / 2));
        addScreenItem(item);
    }
    if (ClientShell *shell = ClientShell::instance())
        shell->scheduleSave();
}

void ScreensView::addScreenItem(ScreensViewItem *item)
{
    const QRectF r = item->boundingRect();
    // The first item fixes the board's extent, from the origin to its bottom-right corner.
    if (!m_sceneRectFixed) {
        scene()->setSceneRect(0, 0, item->x() + r.width(), item->y() + r.height());
        m_sceneRectFixed = true;
    }
    scene()->addItem(item);
}

QList<ScreensViewItem *> ScreensView::screenItems() const
{
    QList<ScreensViewItem *> items;
    for (QGraphicsItem *item : scene()->items(Qt::DescendingOrder)) {
        // toGraphicsObject() gives null for plain graphics items and the cast passes null on, so
        // other kinds of items are skipped.
        if (auto *screenItem = qobject_cast<ScreensViewItem *>(item->toGraphicsObject()))
            items << screenItem;
    }
    return items;
}

QJsonValue ScreensView::saveState() const
{
    QJsonArray items;
    for (const ScreensViewItem *item : screenItems())
        items.append(item->saveState());
    return items;
}

void ScreensView::restoreState(const QJsonValue &state)
{
    scene()->clear();
    for (const QJsonValue &element : state.toArray()) {
        auto *item = new ScreensViewItem(m_context);
        item->restoreState(element);
        addScreenItem(item);
    }
}

bool ScreensView::isOwnScreen(const QMimeData *data) const
{
    return data && m_context
        && OmScreenRef::fromByteArray(data->data(QLatin1String(OmScreenRef::mimeType))).rootId() == m_context->server().id();
}

bool ScreensView::handleScreenDrop(const QMimeData *data, const QPoint &at)
{
    if (!isOwnScreen(data))
        return false;
    addScreen(OmScreenRef::fromByteArray(data->data(QLatin1String(OmScreenRef::mimeType))), at);
    return true;
}

void ScreensView::dragMoveEvent(QDragMoveEvent *event)
{
    // Other formats go to the base class, which hands the drag to the scene; that is how cameras
    // and mosaics reach the item under the cursor.
    if (!event->mimeData()->hasFormat(QLatin1String(OmScreenRef::mimeType))) {
        QGraphicsView::dragMoveEvent(event);
        return;
    }
    // A screen of another server is neither taken nor passed on.
    if (isOwnScreen(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ScreensView::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasFormat(QLatin1String(OmScreenRef::mimeType))) {
        QGraphicsView::dropEvent(event);
        return;
    }
    if (handleScreenDrop(event->mimeData(), event->position().toPoint()))
        event->acceptProposedAction();
}
