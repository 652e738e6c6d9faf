#pragma once

#include "profiles/profile.h"
#include "profiles/servers/omserverlist.h"

#include <QDialog>

class PEDServerList;
class ProfileManager;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QWidget;

// The form behind creating, editing and deleting a profile. It writes nothing: the caller reads
// the accepted profile, the current password and the servers and does the work.
class ProfileEditDialog : public QDialog
{
    Q_OBJECT

public:
    enum Mode { Create = 0, Edit = 1, Delete = 2 };
    Q_ENUM(Mode)

    explicit ProfileEditDialog(QWidget *parent = nullptr);
    ProfileEditDialog(Mode mode, const Profile &profile, QWidget *parent = nullptr);

    Profile profile() const { return m_profile; }
    QString currentPassword() const;
    OmServerList servers(const QString &defaultUser, const QString &defaultPassword) const;

public slots:
    void accept() override;

private:
    void setupUi();
    void setupMode();
    void fillServersFromProfile(const QString &password);
    void onCurrentPasswordChanged(const QString &text);
    void onAddServerTriggered(QAction *action);
    void fail(const QString &message, QWidget *field, bool selectText);
    static QString sharedKeyText(const QString &sharer);

    Mode m_mode = Create;
    Profile m_profile;
    ProfileManager *m_profileManager = nullptr;
    QLabel *m_errorLabel = nullptr;
    QLineEdit *m_nameEdit = nullptr;
    QLabel *m_currentPasswordLabel = nullptr;
    QLineEdit *m_currentPasswordEdit = nullptr;
    QToolButton *m_successMark = nullptr;
    QCheckBox *m_changePasswordBox = nullptr;
    QWidget *m_newPasswordContainer = nullptr;
    QLabel *m_newPasswordLabel = nullptr;
    QLineEdit *m_newPasswordEdit = nullptr;
    QLineEdit *m_confirmationEdit = nullptr;
    QLabel *m_deleteWarning = nullptr;
    PEDServerList *m_serverList = nullptr;
    QPushButton *m_showServersButton = nullptr;
    QPushButton *m_addServerButton = nullptr;
    QMenu *m_addServerMenu = nullptr;
    // Editing under an unlocked master mode: the profile's password must be chosen again.
    bool m_masterEdit = false;
};
