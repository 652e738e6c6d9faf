/*
 * Edits one sorting criterion in a form and stores it on the server before closing. Confirming
 * runs the overridden accept, which checks the fields, sends a changed copy and disables the
 * buttons; the answer arrives in onStored, which either closes the dialog through the base class
 * or shows the error and lets the user try again. An id below 1 marks a criterion that is yet to
 * be added, and a higher one is updated.
 */
#include "servertree/regexpeditdialog.h"

#include "connection/omconnection.h"
#include "core/utils.h"
#include "model/omregexps.h"
#include "servertree/treemessagebox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

RegExpEditDialog::RegExpEditDialog(OmConnection *connection, const OmRegExp &criterion, QWidget *parent)
    : QDialog(parent)
    , m_connection(connection)
    , m_criterion(criterion)
    , m_groupPattern(QStringLiteral("(\\d+)(,\\d+)*"))
{
    auto *layout = new QVBoxLayout(this);
    auto *nameLabel = new QLabel(tr("<b>Name :</b>"), this);
    m_name = new QLineEdit(this);
    auto *valueLabel = new QLabel(tr("<b>Value :</b>"), this);
    m_value = new QLineEdit(this);
    auto *groupLabel = new QLabel(tr("<b>Group :</b>"), this);
    m_group = new QLineEdit(this);
    // The validator stops typing that can no longer lead to a match, such as "1,,", but lets an
    // unfinished "1," stand, so findings checks the text again.
    m_group->setValidator(new QRegularExpressionValidator(m_groupPattern, m_group));
    m_group->setPlaceholderText(QStringLiteral("1,6,7"));
    m_default = new QCheckBox(tr("Default"), this);
    m_buttons = new QDialogButtonBox(this);
    QPushButton *confirm = m_buttons->addButton(criterion.id < 1 ? tr("Add") : tr("OK"), QDialogButtonBox::AcceptRole);
    QPushButton *cancel = m_buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &RegExpEditDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    layout->addWidget(nameLabel);
    layout->addWidget(m_name);
    layout->addStretch();
    layout->addWidget(valueLabel);
    layout->addWidget(m_value);
    layout->addStretch();
    layout->addWidget(groupLabel);
    layout->addWidget(m_group);
    layout->addStretch();
    layout->addWidget(m_default);
    layout->addStretch();
    layout->addWidget(m_buttons);

    if (criterion.id > 0) {
        m_name->setText(criterion.name);
        m_value->setText(criterion.value);
        // Shown as stored, also when it would not pass the validator: confirm refuses it then.
        m_group->setText(criterion.group);
        m_default->setChecked(criterion.isDefault);
    }
    for (QWidget *widget : std::initializer_list<QWidget *>{nameLabel, valueLabel, groupLabel, m_name, m_value,
                                                            m_group, m_default, confirm, cancel})
        Utils::setScaledFont(widget, 11);
}

// Goes through all three fields so that one message names every problem, while the focus stays on
// the first. An empty name with a broken expression gives two lines and the name field. The
// pointer is set exactly when the message has text, which accept relies on; focus itself must not
// be null.
QString RegExpEditDialog::findings(QLineEdit **focus) const
{
    QString message;
    *focus = nullptr;
    if (m_name->text().isEmpty()) {
        message += tr("Empty name!") + QLatin1Char('\n');
        *focus = m_name;
    }
    // An empty pattern is a valid regular expression, so it needs a test of its own.
    const QString value = m_value->text();
    QString valueFinding;
    if (value.isEmpty())
        valueFinding = tr("Empty value!");
    else if (!QRegularExpression(value).isValid())
        valueFinding = tr("Wrong value!");
    if (!valueFinding.isEmpty()) {
        message += valueFinding + QLatin1Char('\n');
        if (!*focus)
            *focus = m_value;
    }
    // A copy, because validate takes its text by non-const reference. An empty group is allowed;
    // "1," is only intermediate and is refused.
    QString group = m_group->text();
    int position = 0;
    if (!group.isEmpty()
        && QRegularExpressionValidator(m_groupPattern).validate(group, position) != QValidator::Acceptable) {
        message += tr("Wrong group!") + QLatin1Char('\n');
        if (!*focus)
            *focus = m_group;
    }
    return message;
}

void RegExpEditDialog::accept()
{
    QLineEdit *focus = nullptr;
    const QString message = findings(&focus);
    if (focus) {
        TreeMessageBox::critical(this, QString(), message);
        focus->selectAll();
        focus->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Starting from the held criterion keeps its id and whatever else the form does not show.
    OmRegExp sent = m_criterion;
    sent.name = m_name->text();
    sent.value = m_value->text();
    sent.group = m_group->text();
    sent.isDefault = m_default->isChecked();
    // Looked up at the moment of sending: the connection may have gone, or stopped offering
    // criteria, while the dialog was open.
    OmRegExps *criteria = m_connection && m_connection->hasRegExps() ? m_connection->regExps() : nullptr;
    if (!criteria) {
        TreeMessageBox::critical(this, QString(), tr("The server does not offer sorting criteria now."));
        return;
    }
    // Disabled before the call, so a second click cannot send the criterion twice and an answer,
    // however early, finds them ready to be enabled again.
    m_buttons->setEnabled(false);
    auto done = [this](const OmRegExp &stored, const QString &error) { onStored(stored, error); };
    if (sent.id <= 0)
        criteria->add(sent, this, done);
    else
        criteria->update(sent, this, done);
}

void RegExpEditDialog::onStored(const OmRegExp &stored, const QString &error)
{
    m_buttons->setEnabled(true);
    if (!error.isEmpty()) {
        TreeMessageBox::critical(this, QString(), error);
        return;
    }
    // Callers read the stored version through criterion() after the dialog closes.
    m_criterion = stored;
    // The base version closes the dialog; this class's accept would check and send again.
    QDialog::accept();
}
