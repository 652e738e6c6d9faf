#pragma once

#include "core/settings.h"
#include "profiles/cipher.h"

// A settings store whose file is enciphered as a whole with the program's cipher. Every read opens,
// reads and closes the file; every write replaces it through a save file.
class CryptedSettings : public Settings
{
    Q_OBJECT

public:
    CryptedSettings(const char *const *keyNames, const char *const *signalNames, int keyCount,
                    QObject *parent = nullptr);
    ~CryptedSettings() override;

    virtual bool checkPassword(const QString &password) const;
    virtual QString cipherKey() const;
    virtual QString cipherKey(const QString &password) const;

    QString password() const { return m_password; }
    void setPassword(const QString &password);

    bool decryptFile(const QString &password, QByteArray *plainText = nullptr) const;
    bool tryPassword(const QString &password);
    bool needsPassword() const;
    // False, with the reason, when the file could not be written.
    bool encryptToFile(const QByteArray &plainText, QString *error = nullptr);

private:
    QString m_password;
};
