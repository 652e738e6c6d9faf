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

    // What the last load found. A damaged store (unreadable, foreign, cut short) is never
    // saved over: it is set aside under another name before a new one is written.
    enum class FileState { Missing, Complete, Damaged };

    explicit KeysFile(const QString &path);
    virtual ~KeysFile();

    static KeysFile *instance();
    static void destroyInstance();

    // True when the whole file was read.
    bool load();
    bool save();
    FileState fileState() const { return m_fileState; }

    bool contains(const QString &profileName) const { return m_keys.contains(profileName); }
    QString key(const QString &profileName, const QString &profilePassword) const;
    bool setKey(const QString &profileName, const QString &profilePassword, const QString &key);
    // Forgets the profile's key and locked flag; the caller saves.
    void removeKey(const QString &profileName);
    bool changeMasterPassword(const QString &oldMaster, const QString &newMaster);

    bool isLocked(const QString &profileName) const { return m_locked.value(profileName, false); }
    void setLocked(const QString &profileName, bool locked);

    QString path() const { return m_path; }

private:
    bool setDamagedFileAside();

    QString m_path;
    FileState m_fileState = FileState::Missing;
    // Something in memory differs from the file: the store is saved when it goes.
    bool m_changed = false;
    // first: under the profile password; second: under the master password.
    QHash<QString, QPair<QByteArray, QByteArray>> m_keys;
    QHash<QString, bool> m_locked;
};
