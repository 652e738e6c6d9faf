#pragma once

#include "groupcontent.h"
#include "omcameraref.h"
#include "omgroup.h"
#include "xxxtreecontent.h"

#include <QList>

// A tree of the server tree, for browsing: its rows open in the panel's mosaic or in a new
// window, and its menus act on the server's objects.
class XXXTreeContentShow : public XXXTreeContent
{
    Q_OBJECT

public:
    using XXXTreeContent::XXXTreeContent;

    // Opens the item's object as a content of its own; nothing for screens and containers.
    void openItem(ServerTreeItem *item, bool inNewWindow);

signals:
    void openRequested(GroupContent content, bool inNewWindow);
    void editGroupContent(OmGroup group);
    void addCamToScene(QList<OmCameraRef> listCamRef);

protected:
    void createMenus() override;
    // What every browsing content does once its model and view exist: activation opens the
    // row, drops reach the content, the server's colours apply.
    void finishSetup();

private:
    // The cell type of a device on this server: the second generation on v1.2 servers whose
    // metadata service is newer than the first.
    int deviceCellType() const;
};
