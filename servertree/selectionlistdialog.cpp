/*
 * Joins the list of groupings, its adding and sorting dialogs and the pages that switch between
 * list and busy display. A successful change leads to showBusy(); the collection's updated()
 * signal then refills the rows and brings the list back. If that signal does not come in time, the
 * timeout refills from what the collection holds and warns the user.
 */
#include "servertree/selectionlistdialog.h"

#include "connection/omconnection.h"
#include "model/omselections.h"
#include "servertree/editorpages.h"
#include "servertree/selectioneditdialog.h"
#include "servertree/selectionlist.h"
#include "servertree/selectionsortlistdialog.h"
#include "servertree/treemessagebox.h"
#include "session/context.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

SelectionListDialog::SelectionListDialog(const QSharedPointer<Context> &context, QWidget *parent)
    : QDialog(parent), m_context(context)
{
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    auto *add = new QPushButton(tr("Add"));
    auto *sort = new QPushButton(tr("Sort"));
    auto *label = new QLabel(tr("<b>Edit Groups :</b>"));
    m_list = new SelectionList(context);
    auto *buttons = new QDialogButtonBox;
    // Buttons with the reset role emit neither accepted() nor rejected(), so "Add" and "Sort"
    // leave the dialog open.
    buttons->addButton(add, QDialogButtonBox::ResetRole);
    buttons->addButton(sort, QDialogButtonBox::ResetRole);
    buttons->addButton(tr("Ok"), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    m_pages = new EditorPages(this, EditorPages::listPage(label, m_list, buttons), [this] { reread(); });

    connect(add, &QPushButton::clicked, this, &SelectionListDialog::addSelection);
    connect(sort, &QPushButton::clicked, this, &SelectionListDialog::sortSelections);
    connect(m_list, &SelectionList::updated, m_pages, &EditorPages::showBusy);
    // The rows are rebuilt from the local collection before the warning, so the user sees the last
    // known groupings behind it.
    connect(m_pages, &EditorPages::timedOut, this, [this] {
        refill();
        TreeMessageBox::warning(this, QString(), tr("The server did not send its Groups again: the list may be out of date."));
    });
    OmConnection *connection = context ? context->connection() : nullptr;
    if (connection && connection->hasSelections()) {
        refill();
        // The rows are replaced first and shown afterwards, so the busy page never gives way to
        // the old list.
        connect(connection->selections(), &OmSelections::updated, this, [this] {
            refill();
            m_pages->showList();
        });
    }
}

// Copies the collection into the list. Without a connection or groupings the present rows stay as
// they are.
void SelectionListDialog::refill()
{
    OmConnection *connection = m_context ? m_context->connection() : nullptr;
    if (connection && connection->hasSelections())
        m_list->setSelections(connection->selections()->values());
}

void SelectionListDialog::addSelection()
{
    // An empty OmSelection stands for a new grouping.
    SelectionEditDialog dialog(m_context, OmSelection(), this);
    if (dialog.exec() == QDialog::Accepted)
        m_pages->showBusy();
}

void SelectionListDialog::sortSelections()
{
    OmConnection *connection = m_context ? m_context->connection() : nullptr;
    SelectionSortListDialog dialog(m_context, this);
    // Without a connection the sorting dialog opens empty, and its accept() refuses with a
    // message.
    if (connection && connection->hasSelections())
        dialog.setSelections(connection->selections()->values());
    if (dialog.exec() == QDialog::Accepted)
        m_pages->showBusy();
}

void SelectionListDialog::reread()
{
    // The collection reads nothing after its own writes: the server is asked again.
    if (OmConnection *connection = m_context ? m_context->connection() : nullptr)
        connection->checkSelectionsFeature();
}
