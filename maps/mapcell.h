#pragma once

#include "cells/cell.h"
#include "connection/omconnection.h"
#include "maps/mapdocument.h"
#include "model/groupcontent.h"
#include "model/layout.h"
#include "model/omcameraref.h"
#include "model/omcommand.h"
#include "model/ommap.h"
#include "model/ommapref.h"

#include <QMetaObject>
#include <QPointer>

#include <functional>

class ConnectionWatch;
class MapCameraItem;
class MapItem;
class MapStore;
class MapView;
class OmViewer;
class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QToolButton;

// The cell of a server map: a plan map in its own view, or the objects linked to a camera
// over that camera's live video. It waits for the server, loads the document, follows the
// server's changes, and lets an administrator edit, save, rename and delete the map; everyone
// may look at the map and open what it shows. When the server's connection is replaced, or the
// map's node leaves the cluster, it takes up its map and camera again on the new one.
class MapCell : public Cell
{
    Q_OBJECT

public:
    using ViewerMaker = std::function<OmViewer *(int decoderType, QWidget *parent)>;

    MapCell(const QSharedPointer<Context> &context, QWidget *parent);
    ~MapCell() override;

    // Puts the map cell behind its type number in the cell factory. Its binder takes an
    // OmMapRef (setMap) or, before it, an OmCameraRef (setCameraRef: the camera's objects).
    static void registerCellType();
    // The viewer under a camera map (tests install a stand-in); null restores the real one.
    static void setViewerMaker(const ViewerMaker &maker);
    // A map cell for the reference, beside the host (same server, same parent widget).
    static MapCell *create(Cell *host, const OmMapRef &ref);
    // The mosaic grid for n cameras opened together.
    static Layout gridFor(int n);

    int type() const override { return int(CellType::Map); }
    QJsonValue saveState() const override;
    void restoreState(const QJsonValue &state) override;
    bool setupUi() override;
    QMenu *createMenu() override;
    void updateBackground() override;
    void close() override;
    void updateHeaderLayout() override;

    void setCameraRef(const OmCameraRef &ref);
    void setMap(const OmMapRef &ref);
    void setCamera(const OmCameraRef &ref);

    void loadMap();
    // Creates or updates the map; false when nothing was sent (a cancelled name, a pending
    // write, no connection).
    bool saveMap();
    void renameMap(const QString &name);
    void deleteMap();
    void addBackground();
    void setCameraImageRect(const QRectF &rect);
    void returnToCamera();
    Cell *cameraCellFor(const OmCameraRef &ref);

    const OmMapRef &mapRef() const { return m_mapRef; }
    const OmCameraRef &cameraRef() const { return m_cameraRef; }
    bool isCameraMap() const { return !m_cameraRef.isNull(); }
    bool isAdministrator() const;
    bool isWaiting() const { return bool(m_waitConnection); }
    MapView *view() const { return m_view; }
    MapStore *store() const { return m_store; }
    MapDocument &document() { return m_document; }
    OmViewer *viewer() const { return m_viewer; }
    QMenu *commandsMenu() const { return m_commandsMenu; }
    QLabel *objectsLabel() const { return m_objectsLabel; }
    QComboBox *zoomBox() const { return m_zoomBox; }
    QAction *modeAction(int mode) const;
    QAction *contrastAction() const { return m_contrastAction; }

public slots:
    virtual void updateUi();
    virtual void updateMenu();
    virtual void updateCommandsMenu();
    virtual void checkButtonsStatuses();
    void changeMapZoom(int index);
    void onNewWindowTriggered();
    void onImageRectChanged(QRect imageRect);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildHeader();
    void buildCameraVideo();
    OmConnection *nodeConnection(int nodeId) const;
    OmConnection *writeConnection() const;
    void waitFor(QMetaObject::Connection connection);
    void followMap(OmMaps *maps);
    void onMapLoaded(const QJsonObject &map);
    void onMapWritten(const QString &method, int status, const QJsonObject &map);
    void onMapsUpdated(const OmMapMap &updated, const OmMapMap &removed);
    void onCameraMapsUpdated(const OmMapMapCamType &updated, const OmMapMapCamType &removed);
    void onConnectionChanged();
    void onBindingLost();
    void onNodesAdded(const OmConnectionList &nodes);
    void onRenameMapTriggered();
    void onDeleteMapTriggered();
    void onOpenRequested(const GroupContent &content, bool inNewWindow);
    void onOpenInCell(MapItem *item);
    void onOpenCams(MapCameraItem *item, bool inNewWindow);
    void onCommandTriggered(QAction *action);
    void onContrastedToggled(bool checked);
    void openInNewWindow(const GroupContent &content);
    void takeSlot(Cell *cell);
    bool isViewOnly() const;
    bool isEditing(int mode) const;
    void setButtonShown(QToolButton *button, bool shown);

    OmMapRef m_mapRef;
    OmCameraRef m_cameraRef;
    MapView *m_view = nullptr;
    MapStore *m_store = nullptr;
    MapDocument m_document;
    OmViewer *m_viewer = nullptr;
    QMetaObject::Connection m_waitConnection;
    QMetaObject::Connection m_followConnection;
    QMetaObject::Connection m_connectedConnection;
    ConnectionWatch *m_connectionWatch = nullptr;
    int m_followedCamera = -1;
    QString m_pendingName;
    bool m_closeAfterSave = false;

    QToolButton *m_returnButton = nullptr;
    QToolButton *m_modeButton = nullptr;
    QToolButton *m_commandsButton = nullptr;
    QToolButton *m_saveButton = nullptr;
    QToolButton *m_addBackgroundButton = nullptr;
    QToolButton *m_resetButton = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QLabel *m_objectsLabel = nullptr;

    QMenu *m_modeMenu = nullptr;
    QMenu *m_commandsMenu = nullptr;
    QMenu *m_layersMenu = nullptr;
    QActionGroup *m_modeGroup = nullptr;
    QAction *m_viewOnlyAction = nullptr;
    QAction *m_editBackgroundsAction = nullptr;
    QAction *m_editItemsAction = nullptr;
    QAction *m_newWindowAction = nullptr;
    QAction *m_addBackgroundAction = nullptr;
    QAction *m_contrastAction = nullptr;
    QAction *m_renameAction = nullptr;
    QAction *m_deleteAction = nullptr;
    QAction *m_saveAction = nullptr;
    QAction *m_commandsAction = nullptr;
    QAction *m_modeSubmenuAction = nullptr;
    QAction *m_resetAction = nullptr;
    QAction *m_layersAction = nullptr;
};
