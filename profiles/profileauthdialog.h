#pragma once

#include "profiles/profile.h"

#include <QDialog>

class ProfileManager;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks which profile to open and proves that its file opens with the typed password; opening the
// profile is the caller's business.
class ProfileAuthDialog : public QDialog
{
    Q_OBJECT

public:
    ProfileAuthDialog(const Profile &profile, bool managementWithheld, QWidget *parent = nullptr);

    // Runs the dialog modally; on Login replaces the profile by the chosen one with the typed
    // password and returns true. A cancelled dialog leaves the profile as it was. A notice (why the
    // caller could not open or create a profile) is shown until a profile file has its own word.
    static bool login(Profile &profile, bool managementWithheld, const QString &notice = QString());

    void setNotice(const QString &notice);
    QString errorText() const;

    Profile profile() const { return m_profile; }

public slots:
    void accept() override;

private:
    void setupUi();
    void updateProfiles();
    void onProfileChanged(const QString &name);
    void onManageProfilesClicked();
    // Shows why the chosen profile's file cannot be opened, or the notice when nothing is wrong.
    void showFileProblem(const QString &problem);

    Profile m_profile;
    bool m_managementWithheld = false;
    ProfileManager *m_profileManager = nullptr;
    QComboBox *m_profileCombo = nullptr;
    QLineEdit *m_passwordEdit = nullptr;
    QPushButton *m_manageButton = nullptr;
    QLabel *m_errorLabel = nullptr;
    QString m_notice;
    // Why the chosen profile's file cannot be read, found when it was chosen; empty when sound.
    QString m_profileProblem;
};
