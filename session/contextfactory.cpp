/*
 * Keeps one shared context per server id. The tab map acts as the use count: several tabs may
 * record the same id, and the last of them to unregister takes the context out of the registry.
 */
#include "session/contextfactory.h"

#include "session/context.h"

#include <QDebug>

namespace {
ContextFactory *theFactory = nullptr;
}

ContextFactory::~ContextFactory() = default;

ContextFactory *ContextFactory::instance()
{
    if (!theFactory)
        theFactory = new ContextFactory;
    return theFactory;
}

void ContextFactory::destroyInstance()
{
    delete theFactory;
    theFactory = nullptr;
}

QSharedPointer<Context> ContextFactory::context(const QUuid &id)
{
    if (id.isNull())
        return QSharedPointer<Context>();
    // Inserts an empty pointer for a new id, filled just below.
    QSharedPointer<Context> &stored = m_contexts[id];
    if (!stored)
        stored = QSharedPointer<Context>(new Context);
    return stored;
}

bool ContextFactory::contains(const QUuid &id) const
{
    return m_contexts.contains(id);
}

void ContextFactory::registerTab(const QUuid &id, ServerTab *tab)
{
    m_tabs.insert(tab, id);
}

void ContextFactory::unregisterTab(const QUuid &id, ServerTab *tab)
{
    const QUuid recorded = m_tabs.value(tab);
    // A mismatch is only logged; the id recorded at registration decides what is released.
    if (recorded != id)
        qDebug() << "error server id";
    m_tabs.remove(tab);
    for (const QUuid &shown : std::as_const(m_tabs)) {
        if (shown == recorded)
            return;
    }
    m_contexts.remove(recorded);
}
