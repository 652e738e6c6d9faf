#pragma once

#include "connection/omconnection.h"
#include "model/groupcontent.h"

#include <QGraphicsObject>
#include <QMenu>
#include <QSharedPointer>
#include <QTimer>

#include <functional>

class Context;
class MapCameraItem;
class MapSvgRenderer;
class QMimeData;

// What every object placed on a map shares: its rectangle and name label, the lock and edit
// flags the map view sets for its mode, moving, the resize handle, dragging the object's
// reference out, the context menu with "Remove", the Delete key and a blink.
class MapItem : public QGraphicsObject
{
    Q_OBJECT

public:
    enum ItemType {
        BackgroundType = QGraphicsItem::UserType + 1,
        CameraType = QGraphicsItem::UserType + 2,
        ScreenType = QGraphicsItem::UserType + 3,
        GroupType = QGraphicsItem::UserType + 4,
        MapType = QGraphicsItem::UserType + 5,
        CommandType = QGraphicsItem::UserType + 6,
        CameraPtzPresetType = QGraphicsItem::UserType + 7,
    };

    // Below this the resize handle does not shrink an item.
    static constexpr qreal minimumSide = 40.0;
    static constexpr int blinkTicks = 25;

    MapItem(const QSharedPointer<Context> &context, MapSvgRenderer *renderer,
            QGraphicsItem *parent = nullptr);

    // The map item a graphics item is, or null (a view cone, a foreign item).
    static MapItem *cast(QGraphicsItem *item);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget = nullptr) override;
    int type() const override = 0;
    QRectF boundingRect() const override;
    virtual QRectF rect() const { return m_rect; }
    virtual void mimeData(QMimeData *data);
    virtual void buildMenu();
    virtual void setLocked(bool lock);

    void setRect(const QRect &r);
    void setText(const QString &text);
    void setImageRatio(double width, double height);
    void startBlink();
    double viewScale() const;

    QString name() const { return m_name; }
    QRectF textRect() const { return m_textRect; }
    QRectF iconRect() const { return m_iconRect; }
    bool isLocked() const { return m_locked; }
    bool isResizing() const { return m_resizing; }
    int blinkCount() const { return m_blinkCount; }
    QMenu *menu() { return &m_menu; }
    const QSharedPointer<Context> &context() const { return m_context; }
    MapSvgRenderer *renderer() const { return m_renderer; }

    // The label box of a name under an item rectangle: centred, its baseline 16 px below.
    static QRectF labelBox(const QRectF &rect, const QString &name);
    // The size a resize step gives, from the last pointer position to p.
    static QSizeF resizedSize(const QSizeF &size, const QPointF &last, const QPointF &p,
                              double rw, double rh, double handle);

    bool editMode = false;
    bool dimmed = true;
    double relX = 0.0;
    double relY = 0.0;
    double relW = 0.0;
    double relH = 0.0;

signals:
    void openRequested(GroupContent gc, bool inNewWindow);
    void openInCell(MapItem *item);
    void itemMoved(MapItem *item);
    void openCams(MapCameraItem *item, bool inNewWindow);
    // The operator removed the item ("Remove" or the Delete key); it leaves its scene and is
    // deleted from the event loop, so the view marks its map modified and forgets it.
    void removed(MapItem *item);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;

    void paintIcon(QPainter *painter, class QSvgRenderer *icon);
    void paintLabel(QPainter *painter);
    void paintSelection(QPainter *painter);
    void updateTextRect();
    void removeFromMap();
    // "Open" and "Open In New Window" of an item that opens what it stands for: offered only on
    // a locked map out of edit mode; false, with nothing added, otherwise.
    bool addOpenActions(const std::function<void()> &open,
                        const std::function<void()> &openInNewWindow);

    // Ids are per node: each node's collection is followed and the sender told apart, so that
    // only the news of the item's own node about its id reach followNews.
    template<class Collection, class Map>
    void followNodes(OmConnection *connection, int nodeId, int id,
                     const std::function<void()> &updateText)
    {
        if (!connection)
            return;
        for (OmConnection *node : connection->connections()) {
            Collection *collection = node ? node->template collection<Collection>() : nullptr;
            if (!collection)
                continue;
            connect(collection, &Collection::updated, this,
                    [this, collection, nodeId, id, updateText](
                        const Map &added, const Map &updated, const Map &removed) {
                        if (!collection->connection()
                            || collection->connection()->nodeId() != nodeId)
                            return;
                        followNews(added.contains(id), updated.contains(id),
                                   removed.contains(id), updateText);
                    });
        }
    }
    // Added: the text renewed and shown when hidden; updated: the text renewed and repainted;
    // removed: hidden.
    void followNews(bool added, bool updated, bool removed,
                    const std::function<void()> &updateText);

    bool m_draggable = false;
    bool m_badge = false;
    bool m_locked = true;

private:
    void onBlinkTick();

    QSharedPointer<Context> m_context;
    MapSvgRenderer *m_renderer;
    QRectF m_rect{0, 0, 90, 90};
    QRectF m_textRect{-45, 105, 45, 125};
    QRectF m_iconRect;
    QString m_name;
    bool m_resizing = false;
    double m_ratioW = 1.0;
    double m_ratioH = 1.0;
    QPointF m_dragStart;
    QPointF m_resizeLast;
    QMenu m_menu;
    QTimer m_blinkTimer;
    int m_blinkCount = 0;
};
