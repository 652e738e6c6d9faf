#pragma once

#include "model/omscreen.h"
#include "model/omscreenref.h"
#include "servertree/servertreeitem.h"

// The row of one monitor-wall screen: dragged by its reference, and a drop target for cameras
// and mosaics to show on that screen. Screens order by their shown text alone.
class ServerTreeItemScreen : public ServerTreeItem
{
public:
    ServerTreeItemScreen(const QSharedPointer<Context> &context, const OmScreenRef &ref,
                         const QString &selectionId);

    bool isContainer() const override { return false; }
    int type() const override { return ScreenType; }
    QVariant data(int role = Qt::UserRole + 1) const override;
    bool sortsBefore(const QStandardItem &other, const XXXTreeModel *model) const override;

    OmScreenRef screenRef() const { return m_ref; }
    OmScreen screen() const;
    // The screen read in place (see held()); valid until the collection changes.
    const OmScreen &heldScreen() const;

private:
    OmScreenRef m_ref;
};
