/*
 * Puts groupings into the tree view and picks the context menu for a row. What to show goes
 * straight to the SelectionTreeModel; the menu is one object reused from row to row, so
 * prepareMenu sets its entries anew before handing it out.
 */
#include "servertree/selectiontreecontentshow.h"

#include "servertree/selectiontreemodel.h"
#include "servertree/servertreeitemcamera.h"

#include <QAction>

SelectionTreeContentShow::SelectionTreeContentShow(const QSharedPointer<Context> &context,
                                                   QWidget *parent)
    : XXXTreeContentShow(context, parent)
{
    // These steps run here because a base constructor would not reach this class's buildModel
    // override.
    createMenus();
    buildModel();
    setupView();
    finishSetup();
}

void SelectionTreeContentShow::buildModel()
{
    // An empty grouping makes at most one childless row, which stands until a show call clears it.
    m_selections = new SelectionTreeModel(context(), OmSelection(), this);
    m_model = m_selections;
}

void SelectionTreeContentShow::showSelection(const OmSelection &selection)
{
    m_selections->showSelection(selection);
}

void SelectionTreeContentShow::showAllSelections()
{
    m_selections->showAllSelections();
}

QMenu *SelectionTreeContentShow::prepareMenu(ServerTreeItem *item)
{
    const int type = item->type();
    if (type == ServerTreeItem::NodeType || type == ServerTreeItem::WidgetsType
        || type == ServerTreeItem::CategoryType || type == ServerTreeItem::SelectionType)
        return nullptr;
    hideObjectEntries();
    entry(OpenInNewWindow)->setVisible(type != ServerTreeItem::ScreenType);
    entry(Open)->setVisible(type != ServerTreeItem::ScreenType);
    const bool camera = type == ServerTreeItem::CameraType;
    setPlayerTexts(false);
    entry(PlayerInNewWindow)->setVisible(camera || type == ServerTreeItem::GroupType);
    entry(Player)->setVisible(camera || type == ServerTreeItem::GroupType);
    if (camera) {
        // The type was checked above, which is what makes this cast valid.
        const auto *cameraItem = static_cast<const ServerTreeItemCamera *>(item);
        fillMapsMenu(cameraItem);
        showCameraEntries(cameraItem);
    }
    return m_objectMenu;
}
