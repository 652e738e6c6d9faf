#include "session/connectionwatch.h"

#include "connection/omconnection.h"
#include "session/context.h"

ConnectionWatch::ConnectionWatch(QObject *parent) : QObject(parent)
{
}

void ConnectionWatch::watch(const QSharedPointer<Context> &context, int nodeId)
{
    stop();
    OmConnection *root = context ? context->connection() : nullptr;
    if (!root)
        return;
    m_root = root;
    m_nodeId = nodeId;
    // Direct: the context drops its connection later in the event loop, and what the cell made
    // on it must go first.
    m_contextHook = connect(context.data(), &Context::connectionChanged, this, &ConnectionWatch::onConnectionChanged,
                            Qt::DirectConnection);
    if (nodeId == 0)
        return;
    // A node that left the cluster, or whose address or ports changed: what was made on it
    // (a stream's address) names a place that no longer serves the node.
    const auto onNodes = [this](const OmConnectionList &nodes) {
        if (containsNode(nodes, m_nodeId)) {
            stop();
            emit bindingLost();
        }
    };
    m_nodesHook = connect(root, &OmConnection::nodesRemoved, this, onNodes);
    m_nodesUpdatedHook = connect(root, &OmConnection::nodesUpdated, this, onNodes);
}

void ConnectionWatch::stop()
{
    disconnect(m_contextHook);
    disconnect(m_nodesHook);
    disconnect(m_nodesUpdatedHook);
    m_contextHook = {};
    m_nodesHook = {};
    m_nodesUpdatedHook = {};
    m_root = nullptr;
}

void ConnectionWatch::onConnectionChanged(OmConnection *connection)
{
    if (connection && connection == m_root)
        return;
    stop();
    emit bindingLost();
}
