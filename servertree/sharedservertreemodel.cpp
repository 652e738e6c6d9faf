/*
 * Gives the trees of one server a common model, made on the first take() and handed back by later
 * ones. release() does nothing while the factory still lists the server, so the context must leave
 * the factory first.
 */
#include "servertree/sharedservertreemodel.h"

#include "servertree/servertreemodel.h"
#include "session/context.h"
#include "session/contextfactory.h"

namespace SharedServerTreeModel {

ServerTreeModel *take(const QSharedPointer<Context> &context)
{
    auto *model = qobject_cast<ServerTreeModel *>(context->model(QStringLiteral("ServerTreeModel")));
    if (!model) {
        model = new ServerTreeModel(context);
        context->registerModel(model);
    }
    return model;
}

void release(const QSharedPointer<Context> &context)
{
    if (!context || ContextFactory::instance()->contains(context->server().id()))
        return;
    if (QObject *model = context->model(QStringLiteral("ServerTreeModel"))) {
        context->unregisterModel(model);
        model->deleteLater();
    }
}

} // namespace SharedServerTreeModel
