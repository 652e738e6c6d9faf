/*
 * Edits a grouping's name, sorting criterion and content, and closes once the server has stored
 * it. The held grouping is the starting point: accept copies it, takes the name and criterion from
 * the fields, has the grouping tree build the items and hands the copy to the server's collection.
 * The result comes back in onStored, which closes the dialog or reports the error and leaves the
 * input for another try. An empty uuid means a new grouping, which is added instead of updated.
 */
#include "servertree/selectioneditdialog.h"

#include "core/utils.h"
#include "model/omregexps.h"
#include "model/omselections.h"
#include "servertree/customlineedit.h"
#include "servertree/selectiontreecontentedit.h"
#include "servertree/servertreecontentedit.h"
#include "servertree/treemessagebox.h"
#include "session/context.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>


SelectionEditDialog::SelectionEditDialog(const QSharedPointer<Context> &context, const OmSelection &grouping,
                                         QWidget *parent)
    : QDialog(parent), m_context(context), m_held(grouping)
{
    auto *nameLabel = new QLabel(tr("<b>Name :</b>"), this);
    m_name = new QLineEdit(this);
    auto *criterionLabel = new QLabel(tr("<b>Sorting criteria :</b>"), this);
    m_criterion = new QComboBox(this);
    m_server = new ServerTreeContentEdit(context, this);
    m_grouping = new SelectionTreeContentEdit(context, grouping, this);
    m_buttons = new QDialogButtonBox(this);
    QPushButton *confirm = m_buttons->addButton(grouping.uuid.isEmpty() ? tr("Add") : tr("OK"),
                                                QDialogButtonBox::AcceptRole);
    QPushButton *cancel = m_buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &SelectionEditDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *search = new CustomLineEdit(this);
    search->setPlaceholderText(tr("Search..."));
    search->setClearButtonEnabled(true);
    // The search filters only the server tree; the grouping's own tree stays complete.
    connect(search, &QLineEdit::textChanged, m_server, &XXXTreeContent::setFilter);

    auto *grid = new QGridLayout;
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(criterionLabel, 1, 0);
    grid->addWidget(m_criterion, 1, 1);
    grid->setRowMinimumHeight(2, 30);
    grid->addWidget(search, 3, 0, 1, 2);
    grid->addWidget(m_server, 4, 0, 1, 2);
    grid->addWidget(m_grouping, 4, 3, 1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addWidget(m_buttons);
    for (QWidget *widget :
         std::initializer_list<QWidget *>{nameLabel, criterionLabel, m_name, m_criterion, search, confirm, cancel})
        Utils::setScaledFont(widget, 11);

    // Has to run before the signal is connected at the end, since setting the current entry would
    // otherwise reach the grouping tree.
    fillCriteria();
    if (!grouping.uuid.isEmpty())
        m_name->setText(grouping.name);
    setMinimumHeight(600);
    // The choice made while building is not handed over: only the operator's.
    connect(m_criterion, &QComboBox::currentIndexChanged, this,
            [this] { m_grouping->setRegExp(m_criterion->currentData().value<OmRegExp>()); });
}

// Without a connection that offers criteria the box stays empty, which accept detects by its
// count.
void SelectionEditDialog::fillCriteria()
{
    OmConnection *connection = m_context ? m_context->connection() : nullptr;
    if (!connection || !connection->hasRegExps())
        return;
    // The blank first entry carries a default criterion and lets the user choose none.
    m_criterion->addItem(QString(), QVariant::fromValue(OmRegExp()));
    int current = 0;
    const QList<OmRegExp> criteria = connection->regExps()->values();
    for (const OmRegExp &criterion : criteria) {
        m_criterion->addItem(criterion.name, QVariant::fromValue(criterion));
        // The entry was just appended, so its index is the count less one: for the second
        // criterion the count is 3 with the blank entry, giving index 2. Without a match the blank
        // entry at 0 stays current.
        if (criterion.id == m_held.regexp.id)
            current = m_criterion->count() - 1;
    }
    m_criterion->setCurrentIndex(current);
}

// The name, the server's support and the items are checked in this order, and nothing is sent
// unless all three pass.
void SelectionEditDialog::accept()
{
    if (m_name->text().isEmpty()) {
        TreeMessageBox::critical(this, QString(), tr("Empty name!"));
        m_name->selectAll();
        m_name->setFocus(Qt::OtherFocusReason);
        return;
    }
    OmConnection *connection = m_context ? m_context->connection() : nullptr;
    OmSelections *groupings = connection && connection->hasSelections() ? connection->selections() : nullptr;
    if (!groupings) {
        TreeMessageBox::critical(this, QString(), tr("The server does not offer Groups now."));
        return;
    }
    // The copy keeps the uuid and the fields that the dialog does not edit; the held grouping
    // itself stays unchanged if the server refuses.
    OmSelection sent = m_held;
    sent.name = m_name->text();
    sent.regexp = m_criterion->count() ? m_criterion->currentData().value<OmRegExp>() : OmRegExp();
    sent.updated = QDateTime::currentDateTimeUtc();
    OmSelectionItems items;
    QString error;
    // A failure is reported through the error text, so the items are used only when it is empty.
    m_grouping->buildSelectionItems(items, error);
    if (!error.isEmpty()) {
        TreeMessageBox::critical(this, QString(), error);
        return;
    }
    sent.items = items;
    // Blocks a second confirmation while the request is under way; onStored enables the buttons
    // again on success and on failure.
    m_buttons->setEnabled(false);
    auto done = [this](const QString &error) { onStored(error); };
    if (m_held.uuid.isEmpty())
        groupings->add(sent, this, done);
    else
        groupings->update(sent, this, done);
}

void SelectionEditDialog::onStored(const QString &error)
{
    m_buttons->setEnabled(true);
    if (!error.isEmpty()) {
        TreeMessageBox::critical(this, QString(), error);
        return;
    }
    // Calls the base class on purpose: this class's accept would send the grouping once more.
    QDialog::accept();
}
