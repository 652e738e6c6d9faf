#pragma once

#include <QDialog>

class MasterSettings;
class QLabel;
class QLineEdit;

// Asks for the master password: to create it, to prove it (unlocking master mode) or to change it.
class MasterDialog : public QDialog
{
    Q_OBJECT

public:
    enum Mode { Create = 0, Unlock = 1, Change = 2 };
    Q_ENUM(Mode)

    // The store proves typed passwords; none is needed to create one.
    MasterDialog(Mode mode, MasterSettings *store, QWidget *parent = nullptr);

    QString password() const;
    QString newPassword() const;

    void accept() override;

private:
    // The text for a password the master file refused.
    QString checkFailure(const QString &wrongPassword) const;
    void setupUi();
    void fail(const QString &message, QLineEdit *field);

    Mode m_mode = Create;
    MasterSettings *m_store = nullptr;
    QLabel *m_errorLabel = nullptr;
    QLineEdit *m_passwordEdit = nullptr;
    QLineEdit *m_newPasswordEdit = nullptr;
    QLineEdit *m_confirmationEdit = nullptr;
};
