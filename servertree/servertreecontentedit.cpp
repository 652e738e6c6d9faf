#include "servertreecontentedit.h"

#include "servertreemodel.h"
#include "sharedservertreemodel.h"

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
