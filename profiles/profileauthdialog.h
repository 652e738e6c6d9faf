#pragma once

#include "profile.h"

#include <QDialog>

class ProfileManager;
class QComboBox;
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
    // password and returns true. A cancelled dialog leaves the profile as it was.
    static bool login(Profile &profile, bool managementWithheld);

    Profile profile() const { return m_profile; }

public slots:
    void accept() override;

private:
    void setupUi();
    void updateProfiles();
    void onProfileChanged(const QString &name);
    void onManageProfilesClicked();

    Profile m_profile;
    bool m_managementWithheld = false;
    ProfileManager *m_profileManager = nullptr;
    QComboBox *m_profileCombo = nullptr;
    QLineEdit *m_passwordEdit = nullptr;
    QPushButton *m_manageButton = nullptr;
};
