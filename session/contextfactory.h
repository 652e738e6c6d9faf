#pragma once

#include <QHash>
#include <QMap>
#include <QSharedPointer>
#include <QUuid>

class Context;
class ServerTab;

// The process's registry of server contexts: every tab showing a server shares its context,
// which leaves the registry when the last such tab goes.
class ContextFactory
{
public:
    virtual ~ContextFactory();

    static ContextFactory *instance();
    static void destroyInstance();

    // The server's shared context, made on first demand; an empty pointer for a null id.
    QSharedPointer<Context> context(const QUuid &id);
    bool contains(const QUuid &id) const;

    void registerTab(const QUuid &id, ServerTab *tab);
    void unregisterTab(const QUuid &id, ServerTab *tab);

private:
    ContextFactory() = default;

    QHash<QUuid, QSharedPointer<Context>> m_contexts;
    QMap<ServerTab *, QUuid> m_tabs;
};
