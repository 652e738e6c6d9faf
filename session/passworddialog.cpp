/*
 * Builds the login form in code on a dialog the caller supplies, with the icon and info labels
 * left empty. The dialog owns every widget, so the member pointers, null until setupUi runs, are
 * valid only while it lives.
 */
#include "session/passworddialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

QString text(const char *source)
{
    // The class is no QObject and has no tr(), so the translation context is named here.
    return QCoreApplication::translate("PasswordDialog", source);
}

} // namespace

void PasswordDialog::setupUi(QDialog *dialog)
{
    dialog->setObjectName(QStringLiteral("PasswordDialog"));
    dialog->resize(399, 148);
    dialog->setWindowTitle(text("Authentication Required"));
    // Passing the dialog installs the grid as its layout.
    gridLayout = new QGridLayout(dialog);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_iconLabel = new QLabel(dialog);
    m_iconLabel->setObjectName(QStringLiteral("m_iconLabel"));
    m_iconLabel->setAlignment(Qt::AlignCenter);
    m_infoLabel = new QLabel(dialog);
    m_infoLabel->setObjectName(QStringLiteral("m_infoLabel"));
    m_infoLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // A long text grows in height instead of forcing the dialog wider.
    m_infoLabel->setWordWrap(true);
    userLabel = new QLabel(text("Username:"), dialog);
    userLabel->setObjectName(QStringLiteral("userLabel"));
    m_userNameLineEdit = new QLineEdit(dialog);
    m_userNameLineEdit->setObjectName(QStringLiteral("m_userNameLineEdit"));
    passwordLabel = new QLabel(text("Password:"), dialog);
    passwordLabel->setObjectName(QStringLiteral("passwordLabel"));
    m_passwordLineEdit = new QLineEdit(dialog);
    m_passwordLineEdit->setObjectName(QStringLiteral("m_passwordLineEdit"));
    // Only the display is masked; text() still returns what was typed.
    m_passwordLineEdit->setEchoMode(QLineEdit::Password);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    // The buttons just end the dialog with a result; the fields keep their text for the caller to
    // read.
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    gridLayout->addWidget(m_iconLabel, 0, 0);
    gridLayout->addWidget(m_infoLabel, 0, 1);
    gridLayout->addWidget(userLabel, 1, 0);
    gridLayout->addWidget(m_userNameLineEdit, 1, 1);
    gridLayout->addWidget(passwordLabel, 2, 0);
    gridLayout->addWidget(m_passwordLineEdit, 2, 1);
    // Row 3, one row high and two columns wide, so the buttons run under both labels and fields.
    gridLayout->addWidget(buttonBox, 3, 0, 1, 2);
}
