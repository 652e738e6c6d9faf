/*
 * Lists the profiles and drives the forms that create, edit and delete them, the profile locks in
 * the key store, and the master password from creation to change. A change is applied as soon as
 * its form is accepted, so closing the window has nothing left to store. The manager's updated
 * signal rebuilds the list and recomputes the buttons; handlers that change state outside the
 * manager refresh by hand. The widgets must exist before the first refresh, because the refresh
 * methods use them unchecked. The master password lives in memory shared by all managers, so
 * unlocking or locking it here holds for the whole process.
 */
#include "profiles/profilemanagerdialog.h"

#include "core/utils.h"
#include "profiles/globalsettings.h"
#include "profiles/keysfile.h"
#include "profiles/masterdialog.h"
#include "profiles/mastersettings.h"
#include "profiles/profileeditdialog.h"
#include "profiles/profilemanager.h"
#include "profiles/profilesettings.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

ProfileManagerDialog::ProfileManagerDialog(QWidget *parent)
    : QDialog(parent)
{
    setupUi();
}

void ProfileManagerDialog::run(QWidget *parent)
{
    // The result of exec is not needed: the handlers apply each change while the window is open.
    ProfileManagerDialog dialog(parent);
    dialog.exec();
}

Profile ProfileManagerDialog::currentProfile() const
{
    // The item's text is the key for the lookup, so an item must carry the exact profile name and
    // no decoration. Without a current item the result is a null profile, which setupActions tests
    // for.
    const QListWidgetItem *item = m_list->currentItem();
    return item ? m_profileManager->profile(item->text()) : Profile();
}

void ProfileManagerDialog::setupUi()
{
    const QString application = QCoreApplication::applicationName();
    auto *layout = new QVBoxLayout(this);

    auto *intro = new QLabel(tr("%1 stores information about your settings, servers, desks, and other "
                                "user items in your user  profile.")
                                 .arg(application),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto *row = new QHBoxLayout;
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("profiles"));
    row->addWidget(m_list);
    auto *column = new QVBoxLayout;
    m_createProfileButton = new QPushButton(tr("Create profile..."), this);
    m_editProfileButton = new QPushButton(tr("Edit profile..."), this);
    m_editProfileButton->setEnabled(false);
    m_deleteProfileButton = new QPushButton(tr("Delete profile..."), this);
    m_deleteProfileButton->setEnabled(false);
    m_lockProfileButton = new QPushButton(tr("Lock"), this);
    m_unlockProfileButton = new QPushButton(tr("Unlock"), this);
    for (QPushButton *button : {m_createProfileButton, m_editProfileButton, m_deleteProfileButton,
                                m_lockProfileButton, m_unlockProfileButton})
        column->addWidget(button);
    // The stretch takes the spare height, which keeps the buttons together at the top of the
    // column.
    column->addStretch();
    row->addLayout(column);
    layout->addLayout(row);

    auto *buttons = new QDialogButtonBox(this);
    m_createMasterButton = buttons->addButton(tr("Create a master password"), QDialogButtonBox::ResetRole);
    m_createMasterButton->setIcon(QIcon(QStringLiteral(":/images/lock")));
    m_unlockMasterButton = buttons->addButton(tr("Unlock master mode"), QDialogButtonBox::ResetRole);
    m_unlockMasterButton->setIcon(QIcon(QStringLiteral(":/images/lock_dark")));
    m_lockMasterButton = buttons->addButton(tr("Lock master mode"), QDialogButtonBox::ResetRole);
    m_lockMasterButton->setIcon(QIcon(QStringLiteral(":/images/lock-open_dark")));
    m_changeMasterButton = buttons->addButton(tr("Change password"), QDialogButtonBox::ResetRole);
    // The accept role makes the box emit accepted, which leads to accept() and so to locking
    // master mode. The buttons with the reset role leave the window open.
    buttons->addButton(tr("Close"), QDialogButtonBox::AcceptRole);
    layout->addWidget(buttons);
    m_createProfileButton->setObjectName(QStringLiteral("createProfile"));
    m_editProfileButton->setObjectName(QStringLiteral("editProfile"));
    m_deleteProfileButton->setObjectName(QStringLiteral("deleteProfile"));
    m_lockProfileButton->setObjectName(QStringLiteral("lockProfile"));
    m_unlockProfileButton->setObjectName(QStringLiteral("unlockProfile"));
    m_createMasterButton->setObjectName(QStringLiteral("createMaster"));
    m_unlockMasterButton->setObjectName(QStringLiteral("unlockMaster"));
    m_lockMasterButton->setObjectName(QStringLiteral("lockMaster"));
    m_changeMasterButton->setObjectName(QStringLiteral("changeMaster"));

    connect(buttons, &QDialogButtonBox::accepted, this, &ProfileManagerDialog::accept);
    // The lambda drops the checked flag of clicked, which does not fit the name parameter of
    // createProfile, and lets the default empty name apply.
    connect(m_createProfileButton, &QPushButton::clicked, this, [this] { createProfile(); });
    connect(m_editProfileButton, &QPushButton::clicked, this, &ProfileManagerDialog::editProfile);
    connect(m_deleteProfileButton, &QPushButton::clicked, this, &ProfileManagerDialog::deleteProfile);
    connect(m_lockProfileButton, &QPushButton::clicked, this, &ProfileManagerDialog::onLockProfileClicked);
    connect(m_unlockProfileButton, &QPushButton::clicked, this,
            &ProfileManagerDialog::onUnlockProfileClicked);
    connect(m_createMasterButton, &QPushButton::clicked, this, &ProfileManagerDialog::onCreateMasterClicked);
    connect(m_unlockMasterButton, &QPushButton::clicked, this, &ProfileManagerDialog::onUnlockMasterClicked);
    connect(m_lockMasterButton, &QPushButton::clicked, this, &ProfileManagerDialog::onLockMasterClicked);
    connect(m_changeMasterButton, &QPushButton::clicked, this,
            &ProfileManagerDialog::onChangePasswordClicked);
    // Qt can report a new selection before it moves the current item, and setupActions works from
    // the current item, so the call is deferred. SLOT names the method as text: it must stay a
    // declared slot, and a renaming is not caught by the compiler.
    connect(m_list, &QListWidget::itemSelectionChanged, this,
            [this] { Utils::invokeLater(this, SLOT(setupActions())); });

    m_profileManager = new ProfileManager(this);
    // Slots run in the order they were connected. The list comes before the actions because
    // rebuilding it drops the current item, on which the state of the buttons depends.
    connect(m_profileManager, &ProfileManager::updated, this, &ProfileManagerDialog::setupListWidget);
    connect(m_profileManager, &ProfileManager::updated, this, &ProfileManagerDialog::setupActions);
    connect(m_profileManager, &ProfileManager::updated, this, &ProfileManagerDialog::setupMasterButtons);
    // The first fill is done by hand, since the profiles known before these connections were made
    // are announced by no signal.
    setupListWidget();
    setupActions();
    setupMasterButtons();
    setWindowTitle(tr("%1 - Profile manager").arg(application));
}

void ProfileManagerDialog::setupListWidget()
{
    // Clearing also deletes the current item, so each refresh loses the selection; setupActions
    // has to run afterwards to bring the buttons in line.
    m_list->clear();
    KeysFile *keys = KeysFile::instance();
    for (int i = 0; i < m_profileManager->count(); ++i) {
        const QString name = m_profileManager->at(i).name();
        auto *item = new QListWidgetItem(name, m_list);
        // Locked profiles are shown in italics. The lock is kept in the key store under the
        // profile's name, not in the profile itself.
        if (keys->isLocked(name)) {
            QFont font = item->font();
            font.setItalic(true);
            item->setFont(font);
        }
    }
}

void ProfileManagerDialog::setupActions()
{
    const Profile profile = currentProfile();
    const bool unlocked = m_profileManager->isMasterUnlocked();
    m_createProfileButton->setEnabled(m_profileManager->mayCreate());
    // With no profile chosen the lock pair is hidden altogether, not merely disabled. Creating
    // needs no selection, so its button was set before this early return.
    if (profile.isNull()) {
        m_editProfileButton->setEnabled(false);
        m_deleteProfileButton->setEnabled(false);
        m_lockProfileButton->hide();
        m_unlockProfileButton->hide();
        return;
    }
    const bool locked = KeysFile::instance()->isLocked(profile.name());
    m_editProfileButton->setEnabled(!locked);
    m_deleteProfileButton->setEnabled(!locked);
    // At most one of the pair shows. For a locked profile with the master password unlocked, edit
    // and delete are disabled and only Unlock is visible; with the master password locked, neither
    // is, and the profile cannot be released from here.
    m_lockProfileButton->setVisible(unlocked && !locked);
    m_unlockProfileButton->setVisible(unlocked && locked);
}

void ProfileManagerDialog::setupMasterButtons()
{
    const bool hasMaster = m_profileManager->hasMaster();
    // Three states result: no master password shows only Create, a locked one only Unlock, and an
    // unlocked one both Lock and Change.
    const bool unlocked = hasMaster && m_profileManager->isMasterUnlocked();
    m_createMasterButton->setVisible(!hasMaster);
    m_unlockMasterButton->setVisible(hasMaster && !unlocked);
    m_lockMasterButton->setVisible(unlocked);
    m_changeMasterButton->setVisible(unlocked);
}

Profile ProfileManagerDialog::createNamed(const QString &name, QWidget *parent)
{
    // This dialog is never shown; it only provides the manager and a parent for the form. The
    // permission is tested here because no disabled button stands in the way on this path.
    ProfileManagerDialog manager(parent);
    if (!manager.m_profileManager->mayCreate())
        return Profile();
    return manager.createProfile(name);
}

Profile ProfileManagerDialog::createProfile(const QString &name)
{
    ProfileEditDialog dialog(ProfileEditDialog::Create, Profile(name), this);
    if (dialog.exec() != QDialog::Accepted)
        return Profile();
    const Profile profile = dialog.profile();
    if (!m_profileManager->create(profile))
        return Profile();
    // The profile must have been created by now: saveServers loads its file, and loading a JSON
    // profile does not create a missing one.
    saveServers(dialog, profile);
    return profile;
}

void ProfileManagerDialog::editProfile()
{
    // A copy taken before the form opens, so a rebuilt list cannot change which profile is edited.
    Profile current = currentProfile();
    ProfileEditDialog dialog(ProfileEditDialog::Edit, current, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The old side of the edit carries the current password from the form, while the new side has
    // the name and password the profile will have from now on.
    current.setPassword(dialog.currentPassword());
    const Profile profile = dialog.profile();
    if (!m_profileManager->edit(current, profile))
        return;
    saveServers(dialog, profile);
}

void ProfileManagerDialog::deleteProfile()
{
    // Copied before the form runs, so the profile removed is the one that was selected when the
    // question was asked.
    const Profile current = currentProfile();
    ProfileEditDialog dialog(ProfileEditDialog::Delete, current, this);
    if (dialog.exec() == QDialog::Accepted)
        m_profileManager->remove(current);
}

void ProfileManagerDialog::saveServers(const ProfileEditDialog &dialog, const Profile &profile)
{
    const OmServerList servers = dialog.servers(profile.name(), profile.password());
    {
        // The password goes in before load, which checks it against the file, and load comes
        // before save, which rewrites an existing file only under the lock load has taken. The end
        // of the block destroys the store and releases that lock before the global list is
        // touched.
        ProfileSettings store(profile.fileName());
        store.setPassword(profile.password());
        store.load();
        store.setValue(ProfileSettings::Servers, QVariant::fromValue(servers));
        store.save();
    }
    GlobalSettings *global = GlobalSettings::instance();
    // Without global settings the servers are kept in the profile alone.
    if (!global)
        return;
    for (const OmServer &server : servers) {
        // The global list is read again on each pass, so a name added a moment ago counts as
        // present: of two new servers with one name, only the first goes in.
        if (!containsServerName(global->valueAs<OmServerList>(GlobalSettings::Servers), server.name()))
            global->addServer(server);
    }
}

void ProfileManagerDialog::setCurrentLocked(bool locked)
{
    KeysFile *keys = KeysFile::instance();
    // The name must be read before setupListWidget, which clears the current item.
    keys->setLocked(currentProfile().name(), locked);
    keys->save();
    // The key store has changed, not the manager, so the list and the buttons are refreshed by
    // hand.
    setupListWidget();
    setupActions();
}

void ProfileManagerDialog::onLockProfileClicked()
{
    setCurrentLocked(true);
}

void ProfileManagerDialog::onUnlockProfileClicked()
{
    setCurrentLocked(false);
}

void ProfileManagerDialog::onCreateMasterClicked()
{
    MasterDialog dialog(MasterDialog::Create, nullptr, this);
    if (dialog.exec() == QDialog::Accepted) {
        // The master file is written first: when that fails no profile has been erased yet.
        MasterSettings master;
        master.setPassword(dialog.password());
        if (master.save()) {
            // A copy, because removing shortens the manager's list: after index 0 of three is
            // removed, the former second profile sits at 0 and a loop going on to index 1 would
            // skip it.
            QList<Profile> profiles;
            for (int i = 0; i < m_profileManager->count(); ++i)
                profiles.append(m_profileManager->at(i));
            // One attempt each: a profile whose file cannot be deleted stays listed.
            for (const Profile &profile : std::as_const(profiles))
                m_profileManager->remove(profile);
            // Set before create, since once a master password exists profiles may be created only
            // while it is unlocked.
            m_profileManager->setMasterPassword(dialog.password());
            m_profileManager->create(Profile(QCoreApplication::translate("master", "Default"), QString()));
        }
    }
    setupMasterButtons();
}

void ProfileManagerDialog::onUnlockMasterClicked()
{
    // Declared before the dialog, which holds a pointer to it, so that it is destroyed after the
    // dialog.
    MasterSettings master;
    MasterDialog dialog(MasterDialog::Unlock, &master, this);
    if (dialog.exec() == QDialog::Accepted)
        m_profileManager->setMasterPassword(dialog.password());
    setupMasterButtons();
}

void ProfileManagerDialog::onLockMasterClicked()
{
    // Only the copy in memory is emptied; the master file and the key store stay as they are.
    m_profileManager->setMasterPassword(QString());
    setupMasterButtons();
}

void ProfileManagerDialog::onChangePasswordClicked()
{
    MasterSettings master;
    MasterDialog dialog(MasterDialog::Change, &master, this);
    if (dialog.exec() != QDialog::Accepted) {
        setupMasterButtons();
        return;
    }
    master.setPassword(dialog.newPassword());
    // The key store's master copies follow only a master file that was really rewritten.
    if (!master.save()) {
        QMessageBox::warning(this, tr("Master password not changed"),
                             tr("The master file %1 could not be written: the master password stays "
                                "as it was.")
                                 .arg(master.fileName()));
        setupMasterButtons();
        return;
    }
    // Copied out of the dialog because the callback below may run after this method has returned
    // and the form is gone.
    const QString oldPassword = dialog.password();
    const QString newPassword = dialog.newPassword();
    // Told at once, or once another process has let the key store's lock go.
    QPointer<ProfileManagerDialog> self = this;
    // The callback captures values and a guarded pointer, which turns null when the dialog is
    // destroyed. In that case the password in memory is left alone and no buttons are refreshed.
    KeysFile::instance()->changeMasterPassword(oldPassword, newPassword, [self, oldPassword, newPassword](bool saved) {
        if (saved) {
            if (self)
                self->m_profileManager->setMasterPassword(newPassword);
        } else {
            // Every key is still under the old password: the master file must prove that one.
            MasterSettings restored;
            restored.setPassword(oldPassword);
            // Whether the old master file could be put back decides which of the two messages is
            // shown, since the second leaves the file and the keys under different passwords.
            const bool put = restored.save();
            const QString keys = KeysFile::instance()->path();
            QMessageBox::warning(
                self, tr("Master password not changed"),
                put ? tr("The key store %1 could not be saved: the master password stays as it was.")
                          .arg(keys)
                    : tr("The key store %1 could not be saved, and the master file %2 could not be put "
                         "back: the profiles open with the former master password, which the master "
                         "file no longer accepts.")
                          .arg(keys, restored.fileName()));
        }
        if (self)
            self->setupMasterButtons();
    });
}

void ProfileManagerDialog::accept()
{
    // Goes first, so that the master password is forgotten before exec returns to the caller.
    onLockMasterClicked();
    QDialog::accept();
}
