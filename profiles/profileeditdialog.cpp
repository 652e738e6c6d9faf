/*
 * One form serves creating, editing and deleting a profile. setupUi() builds the widgets for all
 * three modes and connects them, then setupMode() shows, hides and fills them for the mode at
 * hand. While an existing profile is shown, typing its current password unlocks the server list.
 * accept() checks the input and puts the resulting name and password into m_profile; it writes no
 * file, so the caller reads the profile and the servers from the dialog and acts on them.
 */
#include "profiles/profileeditdialog.h"

#include "profiles/globalsettings.h"
#include "profiles/pedserverlist.h"
#include "profiles/profilemanager.h"
#include "profiles/profilesettings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

OmServerList globalServers()
{
    const GlobalSettings *global = GlobalSettings::instance();
    // Without a settings instance the list is empty, and the "Add server" menu then offers no
    // single servers.
    return global ? global->valueAs<OmServerList>(GlobalSettings::Servers) : OmServerList();
}

// Builds a masked line edit; the object name lets the field be found from outside the class.
QLineEdit *passwordField(const char *name, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setEchoMode(QLineEdit::Password);
    return field;
}

} // namespace

ProfileEditDialog::ProfileEditDialog(QWidget *parent)
    : ProfileEditDialog(Create, Profile(), parent)
{
}

ProfileEditDialog::ProfileEditDialog(Mode mode, const Profile &profile, QWidget *parent)
    : QDialog(parent)
    , m_mode(mode)
    , m_profile(profile)
{
    // Must come before setupUi(), because setupMode() at its end asks the manager whether the
    // master is unlocked.
    m_profileManager = new ProfileManager(this);
    setupUi();
}

QString ProfileEditDialog::currentPassword() const
{
    return m_currentPasswordEdit->text();
}

OmServerList ProfileEditDialog::servers(const QString &defaultUser, const QString &defaultPassword) const
{
    // Read from the rows at the time of the call, so it also reflects edits made after the list
    // was filled.
    return m_serverList->servers(defaultUser, defaultPassword);
}

void ProfileEditDialog::setupUi()
{
    auto *layout = new QVBoxLayout(this);
    // The dialog follows its contents, so it resizes itself when the server list or the password
    // fields are shown or hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("error"));
    m_errorLabel->setStyleSheet(QStringLiteral("color: red;"));
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    layout->addWidget(m_errorLabel);

    layout->addWidget(new QLabel(tr("<b>Profile name</b>"), this));
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("name"));
    m_nameEdit->setMaxLength(32);
    layout->addWidget(m_nameEdit);

    m_currentPasswordLabel = new QLabel(tr("<b>Password</b>"), this);
    // Hidden until setupMode() finds that the profile needs a password; creating a profile leaves
    // it hidden.
    m_currentPasswordLabel->hide();
    layout->addWidget(m_currentPasswordLabel);
    auto *currentRow = new QHBoxLayout;
    m_currentPasswordEdit = passwordField("currentPassword", this);
    m_currentPasswordEdit->hide();
    m_successMark = new QToolButton(this);
    m_successMark->setObjectName(QStringLiteral("successMark"));
    m_successMark->setAutoRaise(true);
    m_successMark->setStyleSheet(QStringLiteral("background : transparent; border : none"));
    m_successMark->setVisible(false);
    currentRow->addWidget(m_currentPasswordEdit);
    currentRow->addWidget(m_successMark);
    layout->addLayout(currentRow);

    m_changePasswordBox = new QCheckBox(tr("Change password"), this);
    m_changePasswordBox->setObjectName(QStringLiteral("changePassword"));
    layout->addWidget(m_changePasswordBox);

    // Groups the new password and its confirmation, so that both are shown or hidden together with
    // their labels.
    m_newPasswordContainer = new QWidget(this);
    m_newPasswordContainer->hide();
    auto *grid = new QGridLayout(m_newPasswordContainer);
    grid->setContentsMargins(0, 0, 0, 0);
    m_newPasswordLabel = new QLabel(tr("<b>Password</b> <small>(optional)</small>"), m_newPasswordContainer);
    grid->addWidget(m_newPasswordLabel, 0, 0);
    grid->addWidget(new QLabel(tr("<b>Confirmation</b>"), m_newPasswordContainer), 0, 1);
    m_newPasswordEdit = passwordField("newPassword", m_newPasswordContainer);
    m_confirmationEdit = passwordField("confirmation", m_newPasswordContainer);
    grid->addWidget(m_newPasswordEdit, 1, 0);
    grid->addWidget(m_confirmationEdit, 1, 1);
    layout->addWidget(m_newPasswordContainer);

    m_deleteWarning = new QLabel(tr("Once you delete the profile, there is no going back. Please be "
                                    "certain.<br/><br/>Are you sure you want to delete it?<br/><br/>"),
                                 this);
    m_deleteWarning->setWordWrap(true);
    m_deleteWarning->hide();
    layout->addWidget(m_deleteWarning);

    m_serverList = new PEDServerList(this);
    m_serverList->setObjectName(QStringLiteral("serverList"));
    m_serverList->hide();
    layout->addWidget(m_serverList);
    layout->addStretch();

    auto *buttons = new QDialogButtonBox(this);
    // The reset role keeps a click from closing the dialog. The button is checkable, and its
    // toggled signal shows or hides the list together with the "Add server" button.
    m_showServersButton = buttons->addButton(tr("Show/Hide server list"), QDialogButtonBox::ResetRole);
    m_showServersButton->setObjectName(QStringLiteral("showServers"));
    m_showServersButton->setCheckable(true);
    m_addServerButton = buttons->addButton(tr("Add server..."), QDialogButtonBox::ResetRole);
    m_addServerButton->setObjectName(QStringLiteral("addServer"));
    buttons->addButton(tr("Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    m_addServerMenu = new QMenu(this);
    // The entries follow the order of globalServers(), because onAddServerTriggered() finds the
    // server by its position in the menu. New entries placed before them would shift that mapping.
    for (const OmServer &server : globalServers())
        m_addServerMenu->addAction(server.name());
    m_addServerMenu->addSeparator();
    m_addServerMenu->addAction(tr("All"));
    m_addServerButton->setMenu(m_addServerMenu);

    connect(buttons, &QDialogButtonBox::accepted, this, &ProfileEditDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ProfileEditDialog::reject);
    connect(m_changePasswordBox, &QCheckBox::stateChanged, this,
            [this](int state) { m_newPasswordContainer->setVisible(state == Qt::Checked); });
    connect(m_showServersButton, &QPushButton::toggled, this, [this](bool shown) {
        m_serverList->setVisible(shown);
        m_addServerButton->setVisible(shown);
    });
    connect(m_currentPasswordEdit, &QLineEdit::textChanged, this,
            &ProfileEditDialog::onCurrentPasswordChanged);
    connect(m_addServerMenu, &QMenu::triggered, this, &ProfileEditDialog::onAddServerTriggered);

    // Has to follow the connections: in master mode setupMode() checks the "Change password" box,
    // and the stateChanged connection is what then reveals the new password fields.
    setupMode();
}

void ProfileEditDialog::setupMode()
{
    const QString application = QCoreApplication::applicationName();
    switch (m_mode) {
    case Create:
        setWindowTitle(tr("%1 - Create profile").arg(application));
        // Empty from the manager's button; the name asked for when it comes from elsewhere.
        m_nameEdit->setText(m_profile.name());
        // A new profile shows the password fields directly, so the check box that normally reveals
        // them is hidden.
        m_newPasswordContainer->show();
        m_addServerButton->hide();
        m_changePasswordBox->hide();
        // An empty list still gives one blank row to type the first server into.
        m_serverList->setServers(OmServerList());
        break;
    case Edit: {
        setWindowTitle(tr("%1 - Edit %2's profile").arg(application, m_profile.name()));
        m_nameEdit->setText(m_profile.name());
        m_newPasswordLabel->setText(tr("<b>New password</b> <small>(optional)</small>"));
        // Decides between the three ways to edit: master unlocked, password needed, or open. The
        // master case is tested first and hides the password field again, even for a profile that
        // needs a password.
        const bool needsPassword = ProfileSettings(m_profile.fileName()).needsPassword();
        m_currentPasswordLabel->setVisible(needsPassword);
        m_currentPasswordEdit->setVisible(needsPassword);
        m_addServerButton->hide();
        if (m_profileManager->isMasterUnlocked()) {
            m_currentPasswordLabel->hide();
            m_currentPasswordEdit->hide();
            fillServersFromProfile(QString());
            // The current password is not asked for here, so an edit without a new one would
            // silently drop the profile's password: the new password is always chosen.
            m_masterEdit = true;
            m_changePasswordBox->setChecked(true);
        } else if (needsPassword) {
            // The list stays disabled and unfilled until onCurrentPasswordChanged() accepts the
            // typed password.
            m_errorLabel->setText(
                tr("You need to enter your password in order to view or edit the server list."));
            m_serverList->setEnabled(false);
            m_addServerButton->setEnabled(false);
        } else {
            fillServersFromProfile(QString());
        }
        break;
    }
    case Delete: {
        setWindowTitle(tr("%1 - Delete %2's profile").arg(application, m_profile.name()));
        m_nameEdit->setText(m_profile.name());
        // The name is shown just to identify the profile; disabling the field keeps it from
        // looking like something to edit.
        m_nameEdit->setEnabled(false);
        m_nameEdit->setMinimumWidth(250);
        const bool needsPassword = ProfileSettings(m_profile.fileName()).needsPassword();
        // A profile with a password asks for it here too, and accept() refuses the deletion
        // without the right one.
        m_currentPasswordLabel->setVisible(needsPassword);
        m_currentPasswordEdit->setVisible(needsPassword);
        m_deleteWarning->show();
        m_showServersButton->hide();
        m_addServerButton->hide();
        m_changePasswordBox->hide();
        break;
    }
    }
}

void ProfileEditDialog::fillServersFromProfile(const QString &password)
{
    ProfileSettings store(m_profile.fileName());
    // Set before load(), so that the password is in place when the file is read.
    store.setPassword(password);
    store.load();
    // Replaces whatever the list held, including rows typed but not yet saved.
    m_serverList->setServers(store.valueAs<OmServerList>(ProfileSettings::Servers));
}

void ProfileEditDialog::onCurrentPasswordChanged(const QString &text)
{
    // Runs on each change of the text, so the file is tried anew with every keystroke, and there
    // is no separate unlock step.
    const bool right = ProfileSettings(m_profile.fileName()).tryPassword(text);
    if (right) {
        fillServersFromProfile(text);
        m_successMark->setIcon(QIcon(QStringLiteral(":/images/tick_ok.svg")));
    } else {
        // Text that stops matching empties the list again. Retyping the right password reloads the
        // servers from the file, so rows edited in between are gone.
        m_serverList->setServers(OmServerList());
    }
    m_serverList->setEnabled(right);
    m_addServerButton->setEnabled(right);
    m_successMark->setVisible(right);
}

void ProfileEditDialog::onAddServerTriggered(QAction *action)
{
    const OmServerList servers = globalServers();
    auto *menu = qobject_cast<QMenu *>(sender());
    // The position in the menu selects the server. With 3 global servers, 0 to 2 are servers, 3 is
    // the separator and 4 is "All". Without a sending menu the index is -1, which is treated like
    // "All".
    const int index = menu ? int(menu->actions().indexOf(action)) : -1;
    if (index >= 0 && index < servers.size()) {
        m_serverList->addServer(servers.at(index));
        return;
    }
    // Adding all of them leaves out those whose name is already listed, because addServer() checks
    // each one.
    for (const OmServer &server : servers)
        m_serverList->addServer(server);
}

// Shows the message and moves the focus to the field to correct. It returns nothing, so accept()
// can leave with "return fail(...)" in one statement and the dialog stays open.
void ProfileEditDialog::fail(const QString &message, QWidget *field, bool selectText)
{
    m_errorLabel->setText(message);
    // The field may also be a check box, which has no text to select; it just gets the focus.
    if (auto *line = qobject_cast<QLineEdit *>(field); line && selectText)
        line->selectAll();
    field->setFocus(Qt::OtherFocusReason);
}

QString ProfileEditDialog::sharedKeyText(const QString &sharer)
{
    // The names meant are such as "office.a" and "office.b", which are both "office" up to the
    // first dot. The placeholder occurs twice, and a single arg() call fills both places.
    return tr("Profile name too close to \"%1\": names that agree up to the first dot would share "
              "one key, and the saved passwords of \"%1\" would be lost. Choose a name that differs "
              "before the first dot.")
        .arg(sharer);
}

void ProfileEditDialog::accept()
{
    // Built from the profile as it was passed in, before any renaming, so password checks run
    // against the file that exists now.
    ProfileSettings store(m_profile.fileName());
    const QString name = m_nameEdit->text();
    const QString current = m_currentPasswordEdit->text();
    const QString password = m_newPasswordEdit->text();
    const QString confirmation = m_confirmationEdit->text();
    // The password is optional, so an empty one is accepted as no password, and the confirmation
    // counts once something is typed.
    const bool mismatch = !password.isEmpty() && password != confirmation;

    // Each failed check returns at once, so the user sees one message at a time, and m_profile is
    // assigned after the last check of its case. A refused attempt thus leaves the profile
    // untouched.
    switch (m_mode) {
    case Create:
        if (name.isEmpty())
            return fail(tr("Profile name can't be blank."), m_nameEdit, false);
        if (m_profileManager->contains(name))
            return fail(tr("Profile name already taken."), m_nameEdit, false);
        if (const QString sharer = m_profileManager->keySharer(name); !sharer.isEmpty())
            return fail(sharedKeyText(sharer), m_nameEdit, false);
        if (mismatch)
            return fail(tr("Password does not match the confirmation."), m_confirmationEdit, true);
        m_profile = Profile(name, password);
        break;
    case Edit: {
        if (name.isEmpty())
            return fail(tr("Profile name can't be blank."), m_nameEdit, false);
        // The profile's own name is in the manager's list too; without the first test, an edit
        // that keeps the name would be refused as already taken.
        if (name != m_profile.name() && m_profileManager->contains(name))
            return fail(tr("Profile name already taken."), m_nameEdit, false);
        if (name != m_profile.name()) {
            // The old name is passed along because the profile being renamed is itself listed.
            // Going from "anna" to "anna.b" should not report the profile as sharing a key with
            // itself.
            if (const QString sharer = m_profileManager->keySharer(name, m_profile.name()); !sharer.isEmpty())
                return fail(sharedKeyText(sharer), m_nameEdit, false);
        }
        // A profile without a password skips this test, and its current password field stays
        // hidden and empty.
        if (store.needsPassword() && !store.checkPassword(current))
            return fail(tr("Bad password."), m_currentPasswordEdit, true);
        const bool change = m_changePasswordBox->isChecked();
        if (m_masterEdit && !change)
            return fail(tr("In master mode the profile's password is set again: check \"Change "
                           "password\"."),
                        m_changePasswordBox, false);
        // The new password fields count when the box is checked; text left in them after
        // unchecking it is ignored.
        if (change && mismatch)
            return fail(tr("Password does not match the confirmation."), m_confirmationEdit, true);
        // A profile that already shares its key (made by an older version) keeps that key: its
        // password changes only together with a name of its own.
        if (name == m_profile.name() && change && password != current) {
            if (const QString sharer = m_profileManager->keySharer(name, name); !sharer.isEmpty())
                return fail(tr("This profile shares its key with the profile \"%1\", because their "
                               "names agree up to the first dot: give it a name of its own to change "
                               "its password.")
                                .arg(sharer),
                            m_nameEdit, false);
        }
        m_profile.setName(name);
        // Without a change the current password is carried over, so the caller receives a usable
        // password in both cases. A checked box with an empty new password removes the password.
        m_profile.setPassword(change ? password : current);
        break;
    }
    case Delete:
        if (store.needsPassword() && !store.checkPassword(current))
            return fail(tr("Bad password."), m_currentPasswordEdit, true);
        // The caller gets the typed password along with the name of the profile to delete.
        m_profile.setPassword(current);
        break;
    }
    // Reached when the checks of the mode have passed. m_profile is already complete at this
    // point, so slots connected to accepted() can read it.
    QDialog::accept();
}
