#pragma once

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QString>

// The key store "keys": for every profile one random key, enciphered once under the profile's
// password and once under the master password (under the empty text while there is none), so that
// either password gives the key back. Also keeps the per-profile locked flag.
class KeysFile
{
public:
    static constexpr quint64 Magic = 0x4F4D434C2D4B4559ULL; // "OMCL-KEY"
    static constexpr qint32 Version = 132469;

    explicit KeysFile(const QString &path);
    virtual ~KeysFile();

    static KeysFile *instance();
    static void destroyInstance();

    bool load();
    bool save();

    QString key(const QString &profileName, const QString &profilePassword) const;
    bool setKey(const QString &profileName, const QString &profilePassword, const QString &key);
    // Forgets the profile's key and locked flag; the caller saves.
    void removeKey(const QString &profileName);
    bool changeMasterPassword(const QString &oldMaster, const QString &newMaster);

    bool isLocked(const QString &profileName) const { return m_locked.value(profileName, false); }
    void setLocked(const QString &profileName, bool locked) { m_locked.insert(profileName, locked); }

    QString path() const { return m_path; }

private:
    QString m_path;
    // first: under the profile password; second: under the master password.
    QHash<QString, QPair<QByteArray, QByteArray>> m_keys;
    QHash<QString, bool> m_locked;
};
