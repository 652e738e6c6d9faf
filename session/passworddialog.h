#pragma once

class QDialog;
class QDialogButtonBox;
class QGridLayout;
class QLabel;
class QLineEdit;

// The authentication form that the web pages install on a modal dialog.
class PasswordDialog
{
public:
    void setupUi(QDialog *dialog);

    QGridLayout *gridLayout = nullptr;
    QLabel *m_iconLabel = nullptr;
    QLabel *m_infoLabel = nullptr;
    QLabel *userLabel = nullptr;
    QLineEdit *m_userNameLineEdit = nullptr;
    QLabel *passwordLabel = nullptr;
    QLineEdit *m_passwordLineEdit = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
};
