/*
 * Keeps the top-level rows for groupings. Each show call empties the model, replaces the sorting
 * rules and appends new rows; a rule is stored under its grouping's uuid, the same id the
 * grouping's rows are built with.
 */
#include "servertree/selectiontreemodel.h"

#include "model/omselections.h"
#include "servertree/selectiontreeitemnode.h"
#include "session/context.h"

SelectionTreeModel::SelectionTreeModel(const QSharedPointer<Context> &context,
                                       const OmSelection &selection, QObject *parent)
    : XXXTreeModel(context, parent)
{
    if (!context)
        return;
    if (!context->server().isNull())
        onServerChanged();
    connect(context.data(), &Context::serverChanged, this, &SelectionTreeModel::onServerChanged);
    if (context->connection())
        appendRow(new SelectionTreeItemNode(context, selection));
}

void SelectionTreeModel::onServerChanged()
{
    // Rows go only when the connection is gone; with a connection they stay until the next show
    // call.
    if (!context()->connection())
        removeRows(0, rowCount());
}

void SelectionTreeModel::showSelection(const OmSelection &selection)
{
    // Cleared before the connection check, so that without a connection the tree ends up empty,
    // not stale.
    removeRows(0, rowCount());
    if (!context()->connection())
        return;
    clearRegExps();
    setRegExp(selection.uuid, selection.regexp);
    appendRow(new SelectionTreeItemNode(context(), selection));
}

void SelectionTreeModel::showAllSelections()
{
    removeRows(0, rowCount());
    const OmConnection *connection = context()->connection();
    if (!connection)
        return;
    clearRegExps();
    // Without groupings not even the root row is added.
    if (!connection->hasSelections())
        return;
    // The groupings go under the root before the root enters the model: rows inserted several
    // at a time do not tell their own rows which model they are in.
    auto *root = new SelectionTreeItemNode(context(), OmSelection());
    for (const OmSelection &selection : connection->selections()->values()) {
        setRegExp(selection.uuid, selection.regexp);
        root->appendRow(new SelectionTreeItemNode(context(), selection));
    }
    appendRow(root);
}
