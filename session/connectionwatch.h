#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>

class Context;
class OmConnection;

// Tells what shows an object of one node of a server (a cell) that the connection it was bound
// to is no longer the one to use: the context dropped it or made a new one (a new address, user
// or password), or the cluster's server list no longer holds the node or gives it a new address
// or ports. Whatever was kept of the old connection (a playback channel, a collection, a
// stream's credentials or address) is then to be taken up again from the object's reference.
class ConnectionWatch : public QObject
{
    Q_OBJECT

public:
    explicit ConnectionWatch(QObject *parent = nullptr);

    // Follows node nodeId (0: the master) of the connection the context holds now; the watch
    // before ends. Without a connection nothing is followed: the one to come is awaited apart.
    void watch(const QSharedPointer<Context> &context, int nodeId);
    void stop();

signals:
    void bindingLost();

private:
    void onConnectionChanged(OmConnection *connection);

    QPointer<OmConnection> m_root;
    int m_nodeId = 0;
    QMetaObject::Connection m_contextHook;
    QMetaObject::Connection m_nodesHook;
    QMetaObject::Connection m_nodesUpdatedHook;
};
