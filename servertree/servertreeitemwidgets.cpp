/*
 * Fills the folder with one leaf per non-null website, image and date-time held by the master
 * connection. The constructor loads what the three collections already hold and then follows their
 * updated signals. Added entries become leaves that are handed over by appendLeaves, and removed
 * ones are looked up by type and id in removeLeaf. The middle map of each signal is ignored, so
 * entries reported there change no rows.
 */
#include "servertree/servertreeitemwidgets.h"

#include "connection/omconnection.h"
#include "model/omdatetimes.h"
#include "model/omimages.h"
#include "model/omwebsites.h"
#include "servertree/servertreeitemdatetime.h"
#include "servertree/servertreeitemimage.h"
#include "servertree/servertreeitemwebsite.h"

ServerTreeItemWidgets::ServerTreeItemWidgets(const QSharedPointer<Context> &context,
                                             const QString &selectionId)
    : ServerTreeItem(context, selectionId)
{
    OmConnection *master = masterConnection();
    // Without a master connection nothing is loaded or connected, so the folder starts empty and
    // follows no collection.
    if (!master)
        return;
    // The collections may have been read before the folder existed: what they hold comes
    // first (in id order, as their maps keep it), then their changes.
    if (OmWebsites *websites = master->websites()) {
        addWebsites(websites->values());
        // The folder is the context object of the connection, so the lambda is no longer called
        // once the folder is destroyed. Additions run before removals: if an id that already has a
        // row is in both maps, the new leaf goes to the end and removeLeaf then takes the older
        // row, which it meets first.
        connect(websites, &OmWebsites::updated, this,
                [this](const OmWebsiteMap &added, const OmWebsiteMap &, const OmWebsiteMap &removed) {
                    if (!added.isEmpty())
                        addWebsites(added.values());
                    if (!removed.isEmpty())
                        removeWebsites(removed.values());
                });
    }
    if (OmImages *images = master->images()) {
        addImages(images->values());
        connect(images, &OmImages::updated, this,
                [this](const OmImageMap &added, const OmImageMap &, const OmImageMap &removed) {
                    if (!added.isEmpty())
                        addImages(added.values());
                    if (!removed.isEmpty())
                        removeImages(removed.values());
                });
    }
    if (OmDateTimes *dateTimes = master->dateTimes()) {
        addDateTimes(dateTimes->values());
        connect(dateTimes, &OmDateTimes::updated, this,
                [this](const OmDateTimeMap &added, const OmDateTimeMap &,
                       const OmDateTimeMap &removed) {
                    if (!added.isEmpty())
                        addDateTimes(added.values());
                    if (!removed.isEmpty())
                        removeDateTimes(removed.values());
                });
    }
}

QVariant ServerTreeItemWidgets::data(int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return tr("widgets");
    case Qt::DecorationRole:
        return icon(QStringLiteral(":/images/ic_widget.svg"));
    // The folder has no record of its own to take these from, so all three answer 0.
    case IdRole:
    case DisplayCodeRole:
    case NodeIdRole:
        return 0;
    // Not translated, unlike the label above, so the name is the same in every language.
    case NameRole:
        return QStringLiteral("widgets");
    default:
        return ServerTreeItem::data(role);
    }
}

// No check is made for a leaf with the same id, so an entry must be passed only once.
void ServerTreeItemWidgets::addWebsites(const QList<OmWebsite> &websites)
{
    QList<QStandardItem *> leaves;
    for (const OmWebsite &website : websites) {
        if (!website.isNull())
            leaves.append(new ServerTreeItemWebsite(context(), OmWebsiteRef(website), selectionId()));
    }
    appendLeaves(leaves);
}

void ServerTreeItemWidgets::addImages(const QList<OmImage> &images)
{
    QList<QStandardItem *> leaves;
    for (const OmImage &image : images) {
        if (!image.isNull())
            leaves.append(new ServerTreeItemImage(context(), OmImageRef(image), selectionId()));
    }
    appendLeaves(leaves);
}

void ServerTreeItemWidgets::addDateTimes(const QList<OmDateTime> &dateTimes)
{
    QList<QStandardItem *> leaves;
    for (const OmDateTime &dateTime : dateTimes) {
        if (!dateTime.isNull())
            leaves.append(
                new ServerTreeItemDateTime(context(), OmDateTimeRef(dateTime), selectionId()));
    }
    appendLeaves(leaves);
}

void ServerTreeItemWidgets::removeWebsites(const QList<OmWebsite> &websites)
{
    for (const OmWebsite &website : websites)
        removeLeaf(WebsiteType, website.id);
}

void ServerTreeItemWidgets::removeImages(const QList<OmImage> &images)
{
    for (const OmImage &image : images)
        removeLeaf(ImageType, image.id);
}

void ServerTreeItemWidgets::removeDateTimes(const QList<OmDateTime> &dateTimes)
{
    for (const OmDateTime &dateTime : dateTimes)
        removeLeaf(DateTimeType, dateTime.id);
}

// Ids are compared within one type only: with a website 3 and an image 3 side by side,
// removeLeaf(ImageType, 3) passes over the website. An id without a leaf changes nothing.
void ServerTreeItemWidgets::removeLeaf(int itemType, int id)
{
    for (int row = 0; row < rowCount(); ++row) {
        const QStandardItem *leaf = child(row);
        // This test must stay before the casts below: static_cast checks nothing at run time, and
        // the last branch takes whatever is neither website nor image for a date-time.
        if (!leaf || leaf->type() != itemType)
            continue;
        int leafId = -1;
        if (itemType == WebsiteType)
            leafId = static_cast<const ServerTreeItemWebsite *>(leaf)->websiteRef().websiteId;
        else if (itemType == ImageType)
            leafId = static_cast<const ServerTreeItemImage *>(leaf)->imageRef().imageId;
        else
            leafId = static_cast<const ServerTreeItemDateTime *>(leaf)->dateTimeRef().dateTimeId;
        if (leafId == id) {
            // removeRow deletes the leaf and moves the later rows up by one, so the loop ends here
            // instead of going on with a stale index.
            removeRow(row);
            return;
        }
    }
}

// The folder takes ownership of the leaves. They go in with a single call, so views see one
// insertion per batch.
void ServerTreeItemWidgets::appendLeaves(const QList<QStandardItem *> &leaves)
{
    if (!leaves.isEmpty())
        appendRows(leaves);
}
