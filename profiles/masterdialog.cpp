/*
 * Shows one password form in three variants and closes it with success only when the typed values
 * pass the checks for its mode. setupUi() builds all the fields and hides those the mode does not
 * use. The Ok button leads to accept(), which either hands a message to fail() and leaves the
 * dialog open, or ends it. Nothing is stored here: the caller reads password() and newPassword()
 * afterwards.
 */
#include "profiles/masterdialog.h"

#include "profiles/mastersettings.h"
#include "profiles/profilefilecheck.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// Without a store, Unlock and Change refuse every password, while Create does not consult it.
MasterDialog::MasterDialog(Mode mode, MasterSettings *store, QWidget *parent)
    : QDialog(parent)
    , m_mode(mode)
    , m_store(store)
{
    setupUi();
}

// In Create mode this is the password being chosen; in the other modes it is the current one.
QString MasterDialog::password() const
{
    return m_passwordEdit->text();
}

QString MasterDialog::newPassword() const
{
    return m_newPasswordEdit->text();
}

void MasterDialog::setupUi()
{
    auto *layout = new QVBoxLayout(this);
    // Ties the dialog to its layout's size hint, so it refits itself when fields are hidden or an
    // error text appears.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto *information = new QLabel(tr("The master mode is used to protect profiles against\n"
                                      "non-authorized edits. When setting a master\n"
                                      "password all existing profiles are erased."),
                                   this);
    layout->addWidget(information);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("error"));
    m_errorLabel->setStyleSheet(QStringLiteral("color: red;"));
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    layout->addWidget(m_errorLabel);

    // Adds a label above a masked field and returns both, as the mode decides later whether the
    // pair is seen.
    const auto addField = [this, layout](const QString &title, const char *name) {
        auto *label = new QLabel(title, this);
        auto *field = new QLineEdit(this);
        field->setObjectName(QLatin1String(name));
        field->setEchoMode(QLineEdit::Password);
        layout->addWidget(label);
        layout->addWidget(field);
        return std::make_pair(label, field);
    };
    const auto [passwordLabel, passwordEdit] = addField(tr("<b>Password:</b>"), "password");
    const auto [newPasswordLabel, newPasswordEdit] = addField(tr("<b>New password:</b>"), "newPassword");
    const auto [confirmationLabel, confirmationEdit] = addField(tr("<b>Confirmation:</b>"), "confirmation");
    m_passwordEdit = passwordEdit;
    m_newPasswordEdit = newPasswordEdit;
    m_confirmationEdit = confirmationEdit;

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    // Ok goes to this class's accept(), not straight to QDialog's, so the checks cannot be skipped
    // by the button.
    connect(buttons, &QDialogButtonBox::accepted, this, &MasterDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &MasterDialog::reject);

    // Create shows password and confirmation, Unlock the password alone, Change all three fields.
    // Hidden fields still exist, so accept() can read them in every mode and gets empty text.
    information->setVisible(m_mode == Create);
    newPasswordLabel->setVisible(m_mode == Change);
    newPasswordEdit->setVisible(m_mode == Change);
    confirmationLabel->setVisible(m_mode != Unlock);
    confirmationEdit->setVisible(m_mode != Unlock);
    passwordLabel->setVisible(true);
    passwordEdit->setVisible(true);
}

// Does not close the dialog. The message stays until the next failure replaces it.
void MasterDialog::fail(const QString &message, QLineEdit *field)
{
    m_errorLabel->setText(message);
    field->setFocus(Qt::OtherFocusReason);
}

QString MasterDialog::checkFailure(const QString &wrongPassword) const
{
    if (!m_store)
        return wrongPassword;
    // A damaged file refuses every password: say so rather than blame the password.
    const QString problem = ProfileFileCheck::masterProblem(m_store->fileName());
    // No problem found with the file means that the password itself was wrong.
    if (problem.isEmpty())
        return wrongPassword;
    const QString message = ProfileFileCheck::masterMessage(m_store->fileName(), problem);
    qWarning("%s", qPrintable(message));
    return message;
}

void MasterDialog::accept()
{
    const QString password = m_passwordEdit->text();
    const QString newPassword = m_newPasswordEdit->text();
    const QString confirmation = m_confirmationEdit->text();
    // Each failed check returns before QDialog::accept() at the end, so only the first failure is
    // shown. In Change mode the current password is proved before the new one is looked at. For
    // example, "abc" confirmed as "abd" in Create mode passes the blank check, fails the
    // comparison and puts the focus on the confirmation.
    switch (m_mode) {
    case Create:
        if (password.isEmpty())
            return fail(tr("Password can't be blank."), m_passwordEdit);
        if (password != confirmation)
            return fail(tr("Password doest not match the confirmation."), m_confirmationEdit);
        break;
    case Unlock:
        if (password.isEmpty())
            return fail(tr("Password can't be blank."), m_passwordEdit);
        // The null test comes first, as checkPassword() is called through the pointer.
        if (!m_store || !m_store->checkPassword(password))
            return fail(checkFailure(tr("Password is not valid.")), m_passwordEdit);
        break;
    case Change:
        if (password.isEmpty())
            return fail(tr("The current password can't be blank."), m_passwordEdit);
        if (!m_store || !m_store->checkPassword(password))
            return fail(checkFailure(tr("The current password is not valid.")), m_passwordEdit);
        if (newPassword.isEmpty())
            return fail(tr("The new password can't be blank."), m_newPasswordEdit);
        if (newPassword != confirmation)
            return fail(tr("Password doest not match the confirmation."), m_confirmationEdit);
        break;
    }
    QDialog::accept();
}
