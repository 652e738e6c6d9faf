#pragma once

#include "model/omgroup.h"
#include "model/omgroupref.h"
#include "servertree/servertreeitem.h"

// The row of one server mosaic (group), dragged by its reference.
class ServerTreeItemGroup : public ServerTreeItem
{
public:
    ServerTreeItemGroup(const QSharedPointer<Context> &context, const OmGroupRef &ref,
                        const QString &selectionId);

    bool isContainer() const override { return false; }
    int type() const override { return GroupType; }
    QVariant data(int role = Qt::UserRole + 1) const override;
    bool keepsSortKey() const override { return true; }

    OmGroupRef groupRef() const { return m_ref; }
    OmGroup group() const;
    // The mosaic read in place (see held()); valid until the collection changes.
    const OmGroup &heldGroup() const;

private:
    OmGroupRef m_ref;
};
