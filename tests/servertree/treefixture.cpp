#include "treefixture.h"

#include "core/appstate.h"
#include "servertree/servertreeitem.h"

TreeProfile::TreeProfile()
{
    AppState::setProfileStore(profile);
}

TreeProfile::~TreeProfile()
{
    // The store is cleared before the delete, so that AppState is not left with a pointer to a
    // deleted profile.
    AppState::setProfileStore(nullptr);
    delete profile;
}

TreeServer::TreeServer(const QString &name) : context(new Context)
{
    record.setId(QUuid::createUuid());
    record.setName(name);
    record.setUrl(QUrl(QStringLiteral("http://u:p@127.0.0.1:1")));
    context->setServer(record);
    master = new TreeConnection(record);
    // Set before the context adopts the connection, which is therefore connected from the
    // context's first sight of it.
    master->setUsable(OmConnection::Connected);
    context->adoptConnection(master);
}

TreeConnection *TreeServer::addNode(int nodeId, const QString &name, bool withMaps)
{
    OmServer nodeRecord;
    nodeRecord.setId(QUuid::createUuid());
    nodeRecord.setName(name);
    nodeRecord.setUrl(QUrl(QStringLiteral("http://u:p@127.0.0.1:2")));
    auto *node = new TreeConnection(nodeRecord, nodeId, false);
    node->setParent(master);
    node->setUsable(OmConnection::Connected);
    // Maps are offered before the merge, so the node already has them when it enters the cluster.
    if (withMaps)
        node->offerMaps();
    OmConnectionList candidates = stayingNodes(nullptr);
    candidates.append(node);
    master->mergeNodes(candidates);
    return node;
}

void TreeServer::removeNode(TreeConnection *node)
{
    master->mergeNodes(stayingNodes(node));
}

OmConnectionList TreeServer::stayingNodes(const OmConnection *leaving) const
{
    // The merge deletes the candidate of a node it already holds: each gets a copy.
    OmConnectionList candidates;
    for (const OmConnection *node : master->nodes()) {
        if (node != leaving)
            candidates.append(new FakeConnection(node->server(), node->nodeId()));
    }
    return candidates;
}

QStringList shownNames(const QAbstractItemModel &model, const QModelIndex &parent)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(parent); ++row)
        names.append(model.index(row, 0, parent).data(ServerTreeItem::NameRole).toString());
    return names;
}
