#pragma once

#include "profiles/entries/omdatetime.h"
#include "profiles/entries/omimage.h"
#include "profiles/entries/omwebsite.h"
#include "servertree/servertreeitem.h"

#include <QList>
#include <QMap>

// The "widgets" folder of a server row: one leaf per website, image and date-time of the
// profile, kept in step with the connection's three widget collections.
class ServerTreeItemWidgets : public ServerTreeItem
{
    Q_OBJECT

public:
    ServerTreeItemWidgets(const QSharedPointer<Context> &context, const QString &selectionId);

    int type() const override { return WidgetsType; }
    bool isContainer() const override { return true; }
    QVariant data(int role = Qt::UserRole + 1) const override;

    void addWebsites(const QList<OmWebsite> &websites);
    void addImages(const QList<OmImage> &images);
    void addDateTimes(const QList<OmDateTime> &dateTimes);
    void removeWebsites(const QList<OmWebsite> &websites);
    void removeImages(const QList<OmImage> &images);
    void removeDateTimes(const QList<OmDateTime> &dateTimes);

private:
    // Removes the first leaf of that type whose reference carries the id.
    void removeLeaf(int itemType, int id);
    void appendLeaves(const QList<QStandardItem *> &leaves);
};
