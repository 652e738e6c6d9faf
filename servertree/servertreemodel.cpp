/*
 * Shows one server as a single top row with its present objects and its widgets folder below. The
 * constructor and the context's serverChanged signal both lead to onServerChanged, which uses the
 * live connection or waits for one. In either case showConnection builds the row.
 */
#include "servertree/servertreemodel.h"

#include "servertree/servertreeitemnode.h"
#include "session/context.h"

#include <QPointer>

ServerTreeModel::ServerTreeModel(const QSharedPointer<Context> &context, QObject *parent)
    : XXXTreeModel(context, parent)
{
    if (!context)
        return;
    if (!context->server().isNull()) {
        setRegExp(QString(), context->server().regExp());
        onServerChanged();
    }
    connect(context.data(), &Context::serverChanged, this, &ServerTreeModel::onServerChanged);
}

void ServerTreeModel::onServerChanged()
{
    const QSharedPointer<Context> server = context();
    if (OmConnection *connection = server->connection()) {
        setRegExp(QString(), server->server().regExp());
        // A model made once the connection exists shows it at once.
        if (rowCount() == 0)
            showConnection(connection);
        return;
    }
    // Waits are numbered: after three changes without a connection the callbacks carry 1, 2 and 3,
    // and only the third matches m_wait. The guarded pointer covers a model destroyed before its
    // callback runs.
    const int wait = ++m_wait;
    const QPointer<ServerTreeModel> self(this);
    server->withConnection([self, wait](OmConnection *connection) {
        if (self && wait == self->m_wait)
            self->showConnection(connection);
    });
    removeRows(0, rowCount());
}

void ServerTreeModel::showConnection(OmConnection *connection)
{
    setRegExp(QString(), context()->server().regExp());
    auto *node = new ServerTreeItemNode(context(), connection, QString());
    // The model takes ownership of the node here.
    appendRow(node);
    node->addPresentObjects();
    node->addWidgetsFolder();
}
