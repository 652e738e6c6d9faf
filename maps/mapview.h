#pragma once

#include "model/groupcontent.h"
#include "model/omcameraref.h"
#include "model/ommapref.h"
#include "model/preset.h"

#include <QGraphicsView>
#include <QPointer>
#include <QSharedPointer>

class Cell;
class Context;
class MapCameraItem;
class MapCameraPtzPresetItem;
class MapGroupItem;
class MapItem;
class MapMapItem;
class MapScreenItem;
class MapSvgRenderer;
class OmViewer;
class QRubberBand;

// The view of one map's scene: its zoom, its three modes and what each lets the items do, the
// modified flag, the item that last took the focus, the Shift rubber band, and the items made
// from server objects dropped on it. It lies either in a map cell or, in view mode, over the
// live video of a camera cell, where it hands the input to the video viewer.
class MapView : public QGraphicsView
{
    Q_OBJECT

public:
    enum Mode { ViewOnly = 0, EditBackgrounds = 1, EditItems = 2 };
    static constexpr int minimumZoom = 3;
    static constexpr int maximumZoom = 15;

    // The host cell receives the drops the view does not take; it is not owned.
    MapView(const QSharedPointer<Context> &context, Cell *mapCell, QWidget *parent);
    ~MapView() override;

    void setZoomLevel(int level);
    void setZoom(double factor);
    void zoomIn(int steps);
    void zoomOut(int steps);
    void setModified(bool modified);
    void setMode(int mode);
    void setBackgroundMode(bool dimmed);

    void addMapItem(MapItem *item, bool addToScene);
    MapItem *addItem(MapItem *item);
    MapCameraItem *addCameraItem(const QPoint &position, const QByteArray &reference);
    MapScreenItem *addScreenItem(const QPoint &position, const QByteArray &reference);
    MapGroupItem *addGroupItem(const QPoint &position, const QByteArray &reference);
    MapMapItem *addMapLinkItem(const QPoint &position, const QByteArray &reference);
    MapCameraPtzPresetItem *addPresetItem(MapCameraItem *cameraItem, const Preset &preset);
    MapItem *addItemAtCentre(MapItem *item);
    // Removes every item, before a map is loaded again.
    void clearItems();
    // Centres on the first camera item of that camera and makes it blink.
    void centerOnCamera(const OmCameraRef &ref);

    // The stacking commands move the current item among its siblings of the same z value.
    void bringToFront();
    void bringForward();
    void sendToBack();
    void sendBackward();
    MapItem *topmostItemWithZ(double z) const;
    MapItem *bottommostItemWithZ(double z) const;

    // The view lies over a camera's live video; its input goes to that viewer (none: swallowed).
    void setVideoOverlay(OmViewer *viewer);
    bool isVideoOverlay() const { return m_overlay; }
    // On a camera map, items are also placed relative to the camera image: the image rectangle
    // in scene units. An empty or unknown rectangle leaves the relative geometry as it is.
    void setCameraGeometry(bool cameraMap, const QRectF &cameraRect);
    void updateRelativeGeometry(MapItem *item);

    int mode() const { return m_mode; }
    int zoomLevel() const { return m_zoomLevel; }
    bool isModified() const { return m_modified; }
    bool backgroundMode() const { return m_backgroundMode; }
    // The map item that last took the focus, while it is still on this map.
    MapItem *currentItem() const;
    MapSvgRenderer *renderer() const { return m_renderer; }
    Cell *mapCell() const { return m_mapCell; }
    const QSharedPointer<Context> &context() const { return m_context; }
    bool isSelecting() const { return m_selecting; }
    QRubberBand *rubberBand() const { return m_rubberBand; }

    // The map the view shows, to judge drops by its node.
    OmMapRef mapRef;

signals:
    void modeChanged();
    void mapChanged();
    void zoomChanged(int level);
    void bkgroundModeChanged();
    void openRequested(GroupContent gc, bool inNewWindow);
    void openInCell(MapItem *item);
    void openCams(MapCameraItem *item, bool inNewWindow);

public slots:
    void onFocusItemChanged(QGraphicsItem *newFocusItem, QGraphicsItem *oldFocusItem,
                            Qt::FocusReason reason);
    void onPresetChosen(Preset preset);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void applyModeToItem(MapItem *item);
    void applyBackgroundModeToItem(MapItem *item);
    void onItemMoved(MapItem *item);
    void onItemRemoved(MapItem *item);
    // Hands the event to the video viewer when the view is an overlay; true when it did.
    bool passToViewer(QEvent *event);
    // The drop point in scene units, at any zoom and scroll.
    QPoint scenePoint(const QPointF &viewportPoint) const;
    bool acceptsNodeOf(const class QMimeData *data) const;
    void placeCreated(MapItem *item, const QPoint &position);
    void centreOnItem(MapItem *item);
    // The items of the current item's level in ascending stacking order, the current one
    // included; empty without a current item.
    QList<MapItem *> siblingsOfCurrent() const;

    QSharedPointer<Context> m_context;
    Cell *m_mapCell;
    MapSvgRenderer *m_renderer;
    int m_mode = ViewOnly;
    int m_zoomLevel = 10;
    bool m_modified = false;
    bool m_backgroundMode = true;
    QPointer<MapItem> m_currentItem;
    bool m_selecting = false;
    QPoint m_bandOrigin;
    QRubberBand *m_rubberBand = nullptr;
    bool m_overlay = false;
    QPointer<OmViewer> m_viewer;
    bool m_cameraMap = false;
    QRectF m_camRect;
};
