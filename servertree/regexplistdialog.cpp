/*
 * Keeps the list of sorting criteria in step with the server's collection. A successful add, edit
 * or delete switches the pages to busy, and the collection's updated signal refills the list and
 * brings it back. If the pages time out first, the list is refilled from the values already held
 * and a warning tells that they may be old.
 */
#include "servertree/regexplistdialog.h"

#include "connection/omconnection.h"
#include "model/omregexps.h"
#include "servertree/editorpages.h"
#include "servertree/regexpeditdialog.h"
#include "servertree/regexplist.h"
#include "servertree/treemessagebox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

RegExpListDialog::RegExpListDialog(OmConnection *connection, QWidget *parent)
    : QDialog(parent), m_connection(connection)
{
    auto *add = new QPushButton(tr("Add"));
    auto *label = new QLabel(tr("<b>Edit sorting criteria :</b>"));
    m_list = new RegExpList(connection);
    auto *buttons = new QDialogButtonBox;
    // The reset role emits neither accepted nor rejected, so "Add" opens its dialog without
    // closing this one.
    buttons->addButton(add, QDialogButtonBox::ResetRole);
    buttons->addButton(tr("Ok"), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    m_pages = new EditorPages(this, EditorPages::listPage(label, m_list, buttons), [this] { reread(); });

    connect(add, &QPushButton::clicked, this, &RegExpListDialog::addRegExp);
    connect(m_list, &RegExpList::updated, m_pages, &EditorPages::showBusy);
    connect(m_pages, &EditorPages::timedOut, this, [this] {
        refill();
        TreeMessageBox::warning(this, QString(),
                                tr("The server did not send its sorting criteria again: the list may be out of date."));
    });
    if (connection && connection->hasRegExps()) {
        refill();
        // Refilled before the page is switched, so the list reappears with its new rows.
        connect(connection->regExps(), &OmRegExps::updated, this, [this] {
            refill();
            m_pages->showList();
        });
    }
}

void RegExpListDialog::refill()
{
    // Without the connection or its criteria the present rows are left as they are.
    OmRegExps *criteria = m_connection && m_connection->hasRegExps() ? m_connection->regExps() : nullptr;
    if (criteria)
        m_list->setRegExps(criteria->values());
}

void RegExpListDialog::addRegExp()
{
    RegExpEditDialog dialog(m_connection, OmRegExp(), this);
    // No row is inserted here: the new criterion appears with the next refill.
    if (dialog.exec() == QDialog::Accepted)
        m_pages->showBusy();
}

void RegExpListDialog::reread()
{
    // The collection reads nothing after its own writes: the server is asked again.
    if (m_connection)
        m_connection->checkRegexpsFeature();
}
