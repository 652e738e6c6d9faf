#pragma once

#include "model/omscreenref.h"

#include <QGraphicsView>
#include <QJsonValue>
#include <QSharedPointer>

class Context;
class QMimeData;
class ScreensViewItem;

// The board of a screens cell: the server's display screens placed freely, added by dropping a
// screen of the same server on it.
class ScreensView : public QGraphicsView
{
    Q_OBJECT

public:
    ScreensView(const QSharedPointer<Context> &context, QWidget *parent);

    // Adds an item for the screen centred on the point, kept inside the positive quadrant.
    void addScreen(const OmScreenRef &ref, const QPoint &at);
    void addScreenItem(ScreensViewItem *item);
    QList<ScreensViewItem *> screenItems() const;

    // The rules of a screen dropped on the board, as its events apply them: only a screen of
    // this server is taken, placed at the drop point.
    bool isOwnScreen(const QMimeData *data) const;
    bool handleScreenDrop(const QMimeData *data, const QPoint &at);

    QJsonValue saveState() const;
    void restoreState(const QJsonValue &state);

protected:
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QSharedPointer<Context> m_context;
    bool m_sceneRectFixed = false;
};
