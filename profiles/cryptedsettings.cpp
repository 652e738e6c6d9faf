/*
 * Keeps a key text in memory and the settings file enciphered under it. A candidate password is
 * tested by deciphering the whole file; tryPassword stores it only after that test passes, and
 * encryptToFile then enciphers with the stored one. Reading and writing take their key text from
 * the two virtual cipherKey overloads, so a subclass that changes one must change the other to
 * match, or it cannot read back what it wrote.
 */
#include "profiles/cryptedsettings.h"

#include "core/atomicfilewriter.h"

#include <QFile>

CryptedSettings::CryptedSettings(const char *const *keyNames, const char *const *signalNames,
                                 int keyCount, QObject *parent)
    : Settings(keyNames, signalNames, keyCount, parent)
{
}

CryptedSettings::~CryptedSettings() = default;

bool CryptedSettings::checkPassword(const QString &password) const
{
    return decryptFile(password);
}

QString CryptedSettings::cipherKey() const
{
    return m_password;
}

QString CryptedSettings::cipherKey(const QString &password) const
{
    return password;
}

void CryptedSettings::setPassword(const QString &password)
{
    m_password = password;
}

// A file that cannot be opened gives the same false as a wrong password. On failure plainText is
// left as it was.
bool CryptedSettings::decryptFile(const QString &password, QByteArray *plainText) const
{
    QFile file(fileName());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray cipherText = file.readAll();
    file.close();

    QByteArray plain;
    if (!decryptData(cipherText, cipherKey(password), plain))
        return false;
    if (plainText)
        *plainText = plain;
    return true;
}

bool CryptedSettings::tryPassword(const QString &password)
{
    if (!checkPassword(password))
        return false;
    setPassword(password);
    return true;
}

// Tries the empty password, so a file that cannot be opened also counts as needing one.
bool CryptedSettings::needsPassword() const
{
    return !checkPassword(QString());
}

bool CryptedSettings::encryptToFile(const QByteArray &plainText, QString *error)
{
    QByteArray cipherText;
    if (!encryptData(plainText, cipherKey(), cipherText)) {
        if (error)
            *error = tr("it could not be enciphered");
        return false;
    }

    // Replaced whole and readable by its owner only; a failed write leaves the previous file.
    QString reason;
    if (!AtomicFileWriter::writeFile(fileName(), cipherText, AtomicFileWriter::OwnerOnly, &reason)) {
        qWarning("The file %s could not be saved: %s", qPrintable(fileName()), qPrintable(reason));
        if (error)
            *error = reason;
        return false;
    }
    return true;
}
