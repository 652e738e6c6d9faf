#include "selectiontreecontentshow.h"

#include "selectiontreemodel.h"

SelectionTreeContentShow::SelectionTreeContentShow(const QSharedPointer<Context> &context,
                                                   QWidget *parent)
    : XXXTreeContentShow(context, parent)
{
    createMenus();
    buildModel();
    setupView();
    finishSetup();
}

void SelectionTreeContentShow::buildModel()
{
    m_selections = new SelectionTreeModel(context(), OmSelection(), this);
    m_model = m_selections;
}

void SelectionTreeContentShow::showSelection(const OmSelection &selection)
{
    m_selections->showSelection(selection);
}

void SelectionTreeContentShow::showAllSelections()
{
    m_selections->showAllSelections();
}
