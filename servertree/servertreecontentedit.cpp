/*
 * Fills the grouping editor's tree from the shared server model: the constructor takes the model
 * before the view is set up, and the destructor releases it.
 */
#include "servertree/servertreecontentedit.h"

#include "servertree/servertreemodel.h"
#include "servertree/sharedservertreemodel.h"

ServerTreeContentEdit::ServerTreeContentEdit(const QSharedPointer<Context> &context, QWidget *parent)
    : XXXTreeContentEdit(context, parent)
{
    buildModel();
    setupView();
    followServerStyle();
}

ServerTreeContentEdit::~ServerTreeContentEdit()
{
    SharedServerTreeModel::release(context());
}

void ServerTreeContentEdit::buildModel()
{
    m_model = SharedServerTreeModel::take(context());
}
