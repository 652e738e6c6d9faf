#pragma once

#include "model/omwebsiteref.h"
#include "profiles/entries/omwebsite.h"
#include "servertree/servertreeitem.h"

// The row of one website widget of the profile, dragged by its reference.
class ServerTreeItemWebsite : public ServerTreeItem
{
public:
    ServerTreeItemWebsite(const QSharedPointer<Context> &context, const OmWebsiteRef &ref,
                          const QString &selectionId);

    bool isContainer() const override { return false; }
    int type() const override { return WebsiteType; }
    QVariant data(int role = Qt::UserRole + 1) const override;

    OmWebsiteRef websiteRef() const { return m_ref; }
    OmWebsite website() const;

private:
    OmWebsiteRef m_ref;
};
