#pragma once

#include <QSharedPointer>

class Context;
class ServerTreeModel;

// The one tree model of a server, kept in the server's context for every tree that shows it.
namespace SharedServerTreeModel {

// The context's model, made and registered by the first tree that asks.
ServerTreeModel *take(const QSharedPointer<Context> &context);
// Called as a tree goes: once no tab shows the server any more, the model leaves the context
// and is deleted, so that its rows no longer hold the context.
void release(const QSharedPointer<Context> &context);

} // namespace SharedServerTreeModel
