#pragma once

#include "profiles/profile.h"

#include <QDialog>

class ProfileEditDialog;
class ProfileManager;
class QListWidget;
class QPushButton;

// Creates, edits, deletes, locks and unlocks profiles, and creates, proves, forgets and changes
// the master password.
class ProfileManagerDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ProfileManagerDialog(QWidget *parent = nullptr);

    // Runs the dialog modally.
    static void run(QWidget *parent);
    // The manager's own creation road for a profile named elsewhere (on the command line): its
    // form opens with the name filled in. The profile made, with its password; a null one when
    // the form is cancelled or creating is not allowed (a master password not unlocked).
    static Profile createNamed(const QString &name, QWidget *parent = nullptr);

    Profile currentProfile() const;

public slots:
    void setupUi();
    void setupListWidget();
    void setupActions();
    void setupMasterButtons();
    void onCreateMasterClicked();
    void onUnlockMasterClicked();
    void onLockMasterClicked();
    void onChangePasswordClicked();
    void onLockProfileClicked();
    void onUnlockProfileClicked();

    // "Close": leaves master mode locked.
    void accept() override;

private:
    Profile createProfile(const QString &name = QString());
    void editProfile();
    void deleteProfile();
    void setCurrentLocked(bool locked);
    void saveServers(const ProfileEditDialog &dialog, const Profile &profile);

    ProfileManager *m_profileManager = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_createProfileButton = nullptr;
    QPushButton *m_editProfileButton = nullptr;
    QPushButton *m_deleteProfileButton = nullptr;
    QPushButton *m_lockProfileButton = nullptr;
    QPushButton *m_unlockProfileButton = nullptr;
    QPushButton *m_createMasterButton = nullptr;
    QPushButton *m_unlockMasterButton = nullptr;
    QPushButton *m_lockMasterButton = nullptr;
    QPushButton *m_changeMasterButton = nullptr;
};
