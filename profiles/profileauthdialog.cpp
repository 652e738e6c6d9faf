/*
 * Runs the login form: a combo of profile names, a password field and a label for problems.
 * Choosing a profile checks its file and enables the password field when the file needs a
 * password; accept() then tries the typed password against the file and closes the dialog on
 * success. The error label has two sources, the caller's notice and the problem of the chosen
 * file, and showFileProblem() decides between them. The chosen profile is stored in m_profile,
 * from which login() reads it after the dialog ends.
 */
#include "profiles/profileauthdialog.h"

#include "profiles/profilefilecheck.h"
#include "profiles/profilemanager.h"
#include "profiles/profilemanagerdialog.h"
#include "profiles/profilesettings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

ProfileAuthDialog::ProfileAuthDialog(const Profile &profile, bool managementWithheld, QWidget *parent)
    : QDialog(parent)
    , m_profile(profile)
    , m_managementWithheld(managementWithheld)
{
    // The widgets must exist before updateProfiles() fills them, and it also needs the manager.
    // The explicit call makes the first fill, as the signal reports later changes.
    setupUi();
    m_profileManager = new ProfileManager(this);
    connect(m_profileManager, &ProfileManager::updated, this, &ProfileAuthDialog::updateProfiles);
    updateProfiles();
}

bool ProfileAuthDialog::login(Profile &profile, bool managementWithheld, const QString &notice)
{
    ProfileAuthDialog dialog(profile, managementWithheld);
    dialog.setNotice(notice);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    profile = dialog.profile();
    return true;
}

void ProfileAuthDialog::setupUi()
{
    auto *layout = new QVBoxLayout(this);
    // Keeps the dialog at its size hint, so it grows and shrinks as the error label appears and
    // disappears.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto *picture = new QLabel(this);
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(QPixmap(QStringLiteral(":/images/about")));
    layout->addWidget(picture);

    layout->addWidget(new QLabel(tr("<b>Profile</b>"), this));
    m_profileCombo = new QComboBox(this);
    m_profileCombo->setObjectName(QStringLiteral("profileCombo"));
    m_profileCombo->setEditable(false);
    layout->addWidget(m_profileCombo);

    layout->addWidget(new QLabel(tr("<b>Password</b>"), this));
    m_passwordEdit = new QLineEdit(this);
    m_passwordEdit->setObjectName(QStringLiteral("password"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    layout->addWidget(m_passwordEdit);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("error"));
    m_errorLabel->setStyleSheet(QStringLiteral("color: red;"));
    m_errorLabel->setWordWrap(true);
    // Messages can contain file names; plain text keeps characters such as "<" from being read as
    // markup.
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setVisible(false);
    layout->addWidget(m_errorLabel);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("Login"), QDialogButtonBox::AcceptRole);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    // A button with the reset role triggers neither accepted nor rejected, so the dialog stays
    // open and the click is handled by its own connection.
    m_manageButton = buttons->addButton(tr("Manage profiles..."), QDialogButtonBox::ResetRole);
    m_manageButton->setObjectName(QStringLiteral("manageProfiles"));
    m_manageButton->setEnabled(!m_managementWithheld);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &ProfileAuthDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ProfileAuthDialog::reject);
    connect(m_manageButton, &QPushButton::clicked, this, &ProfileAuthDialog::onManageProfilesClicked);
    connect(m_profileCombo, &QComboBox::currentTextChanged, this, &ProfileAuthDialog::onProfileChanged);

    m_passwordEdit->setFocus(Qt::OtherFocusReason);
}

void ProfileAuthDialog::updateProfiles()
{
    QStringList names;
    for (int i = 0; i < m_profileManager->count(); ++i)
        names.append(m_profileManager->at(i).name());
    // By character code, so that upper-case initials come first.
    std::sort(names.begin(), names.end());
    {
        // Refilled silently: the emptied combo in between names no profile, whose file would be
        // opened by an empty name.
        const QSignalBlocker blocker(m_profileCombo);
        m_profileCombo->clear();
        m_profileCombo->addItems(names);
        // A name that is not listed leaves the selection unchanged, which after the refill is the
        // first entry.
        m_profileCombo->setCurrentText(m_profile.name());
    }
    // The combo's signals were blocked, so the password field and error label are brought up to
    // date by hand.
    onProfileChanged(m_profileCombo->currentText());
}

void ProfileAuthDialog::setNotice(const QString &notice)
{
    m_notice = notice;
    // The damage of the chosen profile, found as the dialog was built, stays in view.
    showFileProblem(m_profileProblem);
}

QString ProfileAuthDialog::errorText() const
{
    return m_errorLabel->text();
}

// A file problem takes precedence over the notice; with neither, the label is hidden. The notice
// is kept, so it returns once a profile without a problem is chosen.
void ProfileAuthDialog::showFileProblem(const QString &message)
{
    const QString text = message.isEmpty() ? m_notice : message;
    m_errorLabel->setText(text);
    m_errorLabel->setVisible(!text.isEmpty());
}

void ProfileAuthDialog::onProfileChanged(const QString &name)
{
    const Profile profile = m_profileManager->profile(name);
    // Checked without a password, before one is typed; accept() checks again with the typed one.
    const QString problem = profile.isNull() ? QString() : ProfileFileCheck::problem(profile.fileName());
    m_profileProblem = problem.isEmpty() ? QString() : ProfileFileCheck::message(profile.fileName(), problem);
    showFileProblem(m_profileProblem);
    if (!profile.isNull() && ProfileSettings(profile.fileName()).needsPassword()) {
        m_passwordEdit->setEnabled(true);
        // Text left from the previous choice is selected, so typing replaces it.
        m_passwordEdit->selectAll();
    } else {
        // A disabled field must not keep text typed for another profile: Login checks it.
        m_passwordEdit->clear();
        m_passwordEdit->setEnabled(false);
    }
}

void ProfileAuthDialog::accept()
{
    const QString name = m_profileCombo->currentText();
    const QString password = m_passwordEdit->text();
    const Profile profile = m_profileManager->profile(name);
    ProfileSettings store(profile.fileName());
    // The null test comes first, so no password is tried on a store without a profile. For a
    // profile that needs no password, the field is disabled and empty, and the empty password is
    // tried.
    if (profile.isNull() || !store.tryPassword(password)) {
        // A file that cannot be opened says why; a wrong password is answered by the field alone.
        const QString problem =
            profile.isNull() ? QString() : ProfileFileCheck::problem(profile.fileName(), password);
        QString message;
        if (!problem.isEmpty()) {
            message = ProfileFileCheck::message(profile.fileName(), problem);
            // The message is passed as an argument, so a percent sign in a file name is not taken
            // as a format.
            qWarning("%s", qPrintable(message));
        }
        // An empty message clears an earlier file problem and brings back the notice, if there is
        // one.
        showFileProblem(message);
        m_passwordEdit->selectAll();
        m_passwordEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Hides the dialog and ends the exec() loop, but exec() returns only after this method does,
    // so login() sees the profile set below. Slots connected to accepted() run before that
    // assignment.
    QDialog::accept();
    m_profile = profile;
    m_profile.setPassword(password);
}

void ProfileAuthDialog::onManageProfilesClicked()
{
    // Nothing is refreshed here; the combo is refilled when the profile manager emits updated.
    ProfileManagerDialog::run(this);
}
