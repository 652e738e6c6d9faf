#pragma once

#include "model/groupcontent.h"
#include "model/omcameraref.h"
#include "model/omgroup.h"
#include "servertree/xxxtreecontent.h"

#include <QList>

class OmConnection;
class QAction;
class QMenu;
class ServerTreeItemCamera;

// A tree of the server tree, for browsing: its rows open in the panel's mosaic or in a new
// window, and its context menus act on the server's objects. The menus are built once; each
// right-click sets which entries show for the item under the pointer.
class XXXTreeContentShow : public XXXTreeContent
{
    Q_OBJECT

public:
    enum Entry {
        // The server menu.
        WebInterface,
        BrowseExports,
        BrowseProtects,
        BrowseSnapshots,
        // The object menu.
        OpenInNewWindow,
        Open,
        PlayerInNewWindow,
        Player,
        AddToScene,
        Delete,
        Maps,
        DisablePopups,
        EnablePopups,
        EditGroupInfo,
        EditGroupLevels,
        Remove,
        Edit,
        // The widgets menu.
        AddWebsite,
        AddImage,
        AddDateTime,
        EntryCount
    };
    Q_ENUM(Entry)

    // A grid holds cell indices as signed bytes: more cameras are not opened.
    static constexpr int MaxCameras = 128;

    using XXXTreeContent::XXXTreeContent;

    QAction *entry(Entry which) const { return m_entries[which]; }
    QMenu *mapsMenu() const { return m_mapsMenu; }
    // The menu a right-click on the item shows, its entries set for that item; null when the
    // item has none.
    virtual QMenu *prepareMenu(ServerTreeItem *item) = 0;

    // Opens the item's object as a content of its own; nothing for screens and containers.
    void openItem(ServerTreeItem *item, bool inNewWindow);
    void openSelected(bool inNewWindow);
    void openSeletedPlayerCams(bool inNewWindow);
    void addSelectedCamerasToScene();
    void deleteSelectedItems();
    // Suspends the alarm pop-ups of the selected cameras for that many hours; -1 resumes them.
    void suspendPopups(int hours);
    void editSelectedGroupInfo();
    void editSelectedGroupLevels();

signals:
    void openRequested(GroupContent content, bool inNewWindow);
    void editGroupContent(OmGroup group);
    void addCamToScene(QList<OmCameraRef> listCamRef);

protected:
    void createMenus() override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // What every browsing content does once its model and view exist: activation opens the
    // row, drops reach the content, the server's colours apply.
    void finishSetup();

    // The object menu with every entry hidden, the maps submenu emptied.
    void hideObjectEntries();
    // Entries of the maps that show the camera; "Maps" shows when there is one.
    void fillMapsMenu(const ServerTreeItemCamera *camera);
    // The pop-up entries and "Add to %1 empty cells of the Scene." of a camera.
    void showCameraEntries(const ServerTreeItemCamera *camera);
    void setPlayerTexts(bool synchronized);

    // The selected rows, in selection order; rows without item are left out.
    QList<ServerTreeItem *> selectedItems() const;
    int selectedIndexCount() const;
    bool selectionHoldsOnlyCameras() const;
    // The connection of the server node row above the item; null when there is none.
    static OmConnection *nodeConnectionOf(const ServerTreeItem *item);
    // The node's user may delete maps; also mosaics when the server lets it manage them.
    static bool mayDeleteMaps(const OmConnection *connection);
    static bool mayManageGroups(const OmConnection *connection);

    QMenu *m_serverMenu = nullptr;
    QMenu *m_objectMenu = nullptr;
    QMenu *m_widgetsMenu = nullptr;

private:
    // The selected cameras in a grid of that cell type, at most MaxCameras (with a warning).
    GroupContent cameraGrid(const QList<OmCameraRef> &cameras, int cellType);
    QList<const ServerTreeItemCamera *> selectedCameras() const;
    void askPopupsLength();
    void editCurrentWebsite();
    void openWebInterface();
    void openServerWindow(Entry which);

    QAction *m_entries[EntryCount] = {};
    QMenu *m_mapsMenu = nullptr;
    QMenu *m_popupsMenu = nullptr;
};
