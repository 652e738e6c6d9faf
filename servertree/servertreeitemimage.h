#pragma once

#include "model/omimageref.h"
#include "profiles/entries/omimage.h"
#include "servertree/servertreeitem.h"

// The row of one image widget of the profile, dragged by its reference.
class ServerTreeItemImage : public ServerTreeItem
{
public:
    ServerTreeItemImage(const QSharedPointer<Context> &context, const OmImageRef &ref,
                        const QString &selectionId);

    bool isContainer() const override { return false; }
    int type() const override { return ImageType; }
    QVariant data(int role = Qt::UserRole + 1) const override;

    OmImageRef imageRef() const { return m_ref; }
    OmImage image() const;

private:
    OmImageRef m_ref;
};
