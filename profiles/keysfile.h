#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

class FileLock;
class LockWaiter;

// The key store "keys": for every profile one random key, enciphered once under the profile's
// password and once under the master password (under the empty text while there is none), so that
// either password gives the key back. Also keeps the per-profile locked flag.
//
// Several processes share the file (a second client, the profile manager). Each change is kept
// until it is saved; a save takes the exclusive lock beside the file ("keys.lock"), reads the file
// again, applies this process's changes over it and replaces it whole, so that no process writes
// back a map that misses what another one saved meanwhile. While another process holds the lock,
// the window's thread does not wait for it: the save waits on a thread of its own and is made
// when the lock comes, with every change made until then.
class KeysFile
{
    Q_DECLARE_TR_FUNCTIONS(KeysFile)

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

    // True when the whole file was read; changes not saved yet are then dropped.
    bool load();
    // True when the store was saved, or, called from the window's event loop while another
    // process holds the lock, when it is saved once the lock comes: a save that fails then is
    // told as every failed save is (StoreWrites), and its changes are kept for the next one.
    bool save();
    // Whether a save waits for another process to let the lock go.
    bool isWaitingForLock() const { return m_waiter != nullptr; }
    FileState fileState() const { return m_fileState; }

    bool contains(const QString &profileName) const { return m_keys.contains(profileName); }
    QString key(const QString &profileName, const QString &profilePassword) const;
    bool setKey(const QString &profileName, const QString &profilePassword, const QString &key);
    // Forgets the profile's key and locked flag; the caller saves.
    void removeKey(const QString &profileName);
    // Enciphers every key's master copy again under newMaster, once, over the file's content at
    // the save; done is told whether that save was made (at once while the lock is free, else
    // when it comes). A refused save leaves the file under oldMaster.
    void changeMasterPassword(const QString &oldMaster, const QString &newMaster,
                              const std::function<void(bool saved)> &done);

    bool isLocked(const QString &profileName) const { return m_locked.value(profileName, false); }
    void setLocked(const QString &profileName, bool locked);

    QString path() const { return m_path; }
    QString lockPath() const { return m_path + QStringLiteral(".lock"); }

private:
    // A change applied once, to the file's content at the next save, which tells done.
    struct SaveChange
    {
        std::function<void()> change;
        std::function<void(bool saved)> done;
    };

    bool read();
    bool setDamagedFileAside();
    // Applies the change now and again over the file's content at the next save.
    void record(const std::function<void()> &change);
    // Takes the lock, or waits for it, and saves with the change. mayDefer: the wait may go on
    // off this thread (in the window's event loop only).
    bool saveWith(const SaveChange &change, bool mayDefer);
    // Saves under the lock, if it was taken, with the changes kept for this save.
    bool saveUnder(FileLock &lock);
    // Under the lock: the file read again, the recorded changes and then the given ones applied.
    bool write(const QList<SaveChange> &changes);

    QString m_path;
    FileState m_fileState = FileState::Missing;
    // Changes not in the file yet: the store is saved when it goes.
    QList<std::function<void()>> m_pending;
    // Those applied once at the next save.
    QList<SaveChange> m_nextSave;
    // The lock a save waits for, and its waiter.
    std::unique_ptr<FileLock> m_waitingLock;
    std::unique_ptr<LockWaiter> m_waiter;
    // first: under the profile password; second: under the master password.
    QHash<QString, QPair<QByteArray, QByteArray>> m_keys;
    QHash<QString, bool> m_locked;
};
