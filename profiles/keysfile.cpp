/*
 * Keeps a table of enciphered keys in memory and merges this process's changes into the shared
 * file at each save. setKey(), removeKey() and setLocked() go through record(), which changes
 * memory at once and queues the change in m_pending; changeMasterPassword() queues its change in
 * m_nextSave instead. Saves meet in saveWith(), which gets the lock now or through a waiter, and
 * saveUnder() then calls write() and tells the callbacks. write() relies on its order: read the
 * file, replay m_pending, apply the one-time changes, replace the file.
 */
#include "profiles/keysfile.h"

#include "core/appstate.h"
#include "core/atomicfilewriter.h"
#include "core/configfolders.h"
#include "core/filelock.h"
#include "core/lockwaiter.h"
#include "profiles/cipher.h"
#include "profiles/profilemanager.h"
#include "profiles/storewrites.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <utility>

namespace {

KeysFile *theInstance = nullptr;

bool importingConfig()
{
    return AppState::isImportingConfig();
}

QString keptMasterPassword()
{
    ProfileManager manager;
    return manager.masterPassword();
}

// Another process holds the lock only for one read and one write of a small file.
constexpr int LockWaitMs = 5000;

// In the event loop of the application's thread, where a wait would freeze the windows.
bool insideWindowLoop()
{
    // A loop level of 0 means that no event loop runs on this thread, as before exec(). A save
    // then waits in place instead of being deferred.
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread()
           && QThread::currentThread()->loopLevel() > 0;
}

} // namespace

KeysFile::KeysFile(const QString &path) : m_path(path)
{
    load();
}

KeysFile::~KeysFile()
{
    // A save that waits is made here, waiting for the lock: the store goes with the process.
    const bool waiting = isWaitingForLock();
    // The order matters here. isWaitingForLock() tests m_waiter, so it is asked before the reset,
    // and the waiter refers to the waiting lock, so it goes first. With m_waiter null, saveWith()
    // below does not return early as if a save were still under way; it picks up what is left in
    // m_nextSave.
    m_waiter.reset();
    m_waitingLock.reset();
    // An unchanged store is left as it is on disk, damaged or not.
    if (waiting || !m_pending.isEmpty())
        saveWith({}, false);
}

KeysFile *KeysFile::instance()
{
    if (!theInstance)
        theInstance = new KeysFile(ConfigFolders::keysFilePath());
    return theInstance;
}

void KeysFile::destroyInstance()
{
    // Deleting the store may still save it and wait for the lock. The pointer is cleared
    // afterwards, so that a later instance() builds a new store.
    delete theInstance;
    theInstance = nullptr;
}

bool KeysFile::load()
{
    // After a failed read the recorded changes stay queued, since they are still not in any file.
    if (!read())
        return false;
    m_pending.clear();
    return true;
}

bool KeysFile::read()
{
    QFile file(m_path);
    if (!file.exists()) {
        m_fileState = FileState::Missing;
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("The key store %s cannot be read: %s", qPrintable(m_path),
                 qPrintable(file.errorString()));
        m_fileState = FileState::Damaged;
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    QDataStream stream(bytes);
    quint64 magic = 0;
    stream >> magic;
    if (stream.status() != QDataStream::Ok || magic != Magic) {
        qWarning("The key store %s is not a key store; it is kept as it is", qPrintable(m_path));
        m_fileState = FileState::Damaged;
        return false;
    }
    qint32 version = 0;
    stream >> version;
    // Set before the first string is read, because the encoding of Qt types can depend on the
    // stream version; the plain integers above do not.
    stream.setVersion(QDataStream::Qt_5_0);
    qint32 count = 0;
    stream >> count;

    // Filled apart from the members, so that a file that breaks off halfway does not replace a
    // good table in memory.
    QHash<QString, QPair<QByteArray, QByteArray>> keys;
    QHash<QString, bool> locked;
    bool complete = stream.status() == QDataStream::Ok;
    for (qint32 i = 0; complete && i < count; ++i) {
        QString name;
        QByteArray master;
        QByteArray profile;
        // The file holds the master copy before the profile copy, while the pair in memory has the
        // profile copy first. write() swaps them back in the same way.
        stream >> name >> master >> profile;
        complete = stream.status() == QDataStream::Ok;
        if (complete)
            keys.insert(name, qMakePair(profile, master));
    }
    // The second table has no count of its own: write() puts out one flag for each key, so the
    // same count serves both.
    for (qint32 i = 0; complete && i < count; ++i) {
        QString name;
        bool flag = false;
        stream >> name >> flag;
        complete = stream.status() == QDataStream::Ok;
        if (complete)
            locked.insert(name, flag);
    }

    if (!complete) {
        qWarning("The key store %s is cut short: %d of %d keys could be read; it is kept as it is",
                 qPrintable(m_path), int(keys.size()), int(count));
        m_fileState = FileState::Damaged;
        // What could be read serves until something better is known; what is held stays.
        if (m_keys.isEmpty()) {
            m_keys = keys;
            m_locked = locked;
        }
        return false;
    }
    m_keys = keys;
    m_locked = locked;
    m_fileState = FileState::Complete;
    return true;
}

bool KeysFile::setDamagedFileAside()
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString aside = QStringLiteral("%1.damaged-%2").arg(m_path, stamp);
    // A name already taken gets "-2" at its end, then "-3" and so on, so a damaged file kept
    // earlier in the same second stays.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = QStringLiteral("%1.damaged-%2-%3").arg(m_path, stamp).arg(n);
    if (!QFile::rename(m_path, aside)) {
        qWarning("The damaged key store %s could not be set aside; it is not overwritten",
                 qPrintable(m_path));
        return false;
    }
    qWarning("The damaged key store %s was kept as %s; a new one is written",
             qPrintable(m_path), qPrintable(aside));
    return true;
}

// The change runs now and once more in each later write() that could read the file, until a save
// succeeds. It must therefore give the same result when repeated, and must own copies of what it
// uses, as the lambdas here do by capturing values.
void KeysFile::record(const std::function<void()> &change)
{
    change();
    m_pending.append(change);
}

bool KeysFile::save()
{
    return saveWith({}, true);
}

bool KeysFile::saveWith(const SaveChange &change, bool mayDefer)
{
    // During an import nothing is queued: done hears false at once, and changes recorded earlier
    // stay in m_pending.
    if (importingConfig()) {
        if (change.done)
            change.done(false);
        return false;
    }
    // save() and the destructor pass an empty change. It must not be queued, because write() calls
    // each queued function and calling an empty std::function throws.
    if (change.change)
        m_nextSave.append(change);
    // The save that waits takes this one's changes along.
    if (m_waiter)
        return true;
    auto lock = std::make_unique<FileLock>(lockPath());
    // Waiting helps only against another holder. If the lock fails for another reason, control
    // goes straight to saveUnder(), which finds it not held and reports the failure.
    if (!lock->tryLock(FileLock::Exclusive) && lock->isHeldElsewhere()) {
        if (mayDefer && insideWindowLoop()) {
            m_waitingLock = std::move(lock);
            m_waiter = std::make_unique<LockWaiter>(*m_waitingLock, FileLock::Exclusive, LockWaitMs);
            QObject::connect(m_waiter.get(), &LockWaiter::finished, m_waiter.get(), [this] {
                // Inside the waiter's own signal: it goes once the signal has returned.
                m_waiter.release()->deleteLater();
                // Moved to a local, the lock lives through the save and goes at the end of this
                // lambda, leaving the member free for a later wait.
                const std::unique_ptr<FileLock> taken = std::move(m_waitingLock);
                saveUnder(*taken);
            });
            return true;
        }
        // The outcome of the wait is not looked at here, since saveUnder() asks the lock itself.
        lock->lock(FileLock::Exclusive, LockWaitMs);
    }
    return saveUnder(*lock);
}

bool KeysFile::saveUnder(FileLock &lock)
{
    // The queue is emptied before any callback runs, so a change queued from within done joins a
    // later save and does not disturb the loop below. One-time changes leave the queue even when
    // the save fails; done then hears false.
    const QList<SaveChange> changes = std::exchange(m_nextSave, {});
    bool saved = false;
    if (lock.isHeld()) {
        saved = write(changes);
    } else {
        qWarning("The key store %s could not be saved: its lock %s cannot be taken: %s",
                 qPrintable(m_path), qPrintable(lockPath()), qPrintable(lock.errorString()));
        StoreWrites::tellFailed(m_path, tr("its lock %1 cannot be taken: %2").arg(lockPath(), lock.errorString()));
    }
    for (const SaveChange &change : changes) {
        if (change.done)
            change.done(saved);
    }
    return saved;
}

bool KeysFile::write(const QList<SaveChange> &changes)
{
    // What another process saved since this one read the file is kept; this process's changes
    // go over it. A file that cannot be read keeps what is in memory, changes applied already.
    if (read()) {
        // read() has just replaced the table by the file's content, so this process's unsaved
        // changes must be laid over it again. Suppose the file gained key B from another process
        // while A was set here: the result holds both.
        for (const auto &pending : std::as_const(m_pending))
            pending();
    }
    // These run after the replay, so a new master password also reaches keys that were set here
    // but not saved yet.
    for (const SaveChange &change : changes)
        change.change();
    // The state comes from the read() above, not from start-up: a file damaged since then is also
    // moved away before the new one takes its name.
    if (m_fileState == FileState::Damaged && QFileInfo::exists(m_path) && !setDamagedFileAside()) {
        StoreWrites::tellFailed(m_path, tr("the damaged file could not be set aside"));
        return false;
    }

    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream << Magic << Version << qint32(m_keys.size());
        const QStringList names = m_keys.keys();
        for (const QString &name : names) {
            const auto &pair = m_keys.value(name);
            stream << name << pair.second << pair.first;
        }
        for (const QString &name : names)
            stream << name << m_locked.value(name, false);
    }
    QString error;
    if (!AtomicFileWriter::writeFile(m_path, bytes, AtomicFileWriter::OwnerOnly, &error)) {
        qWarning("The key store %s could not be saved: %s", qPrintable(m_path), qPrintable(error));
        StoreWrites::tellFailed(m_path, error);
        return false;
    }
    StoreWrites::tellWritten(m_path);
    m_fileState = FileState::Complete;
    // Cleared only once the file is written; after a failure the changes are replayed at the next
    // save.
    m_pending.clear();
    return true;
}

QString KeysFile::key(const QString &profileName, const QString &profilePassword) const
{
    const auto it = m_keys.constFind(profileName);
    if (it == m_keys.constEnd())
        return QString();
    // With a master password set, the master copy is opened and profilePassword is not used;
    // without one, the profile copy is opened with profilePassword. An unknown profile and a
    // failed deciphering both give an empty string.
    const QString master = keptMasterPassword();
    QByteArray plain;
    const bool ok = master.isEmpty() ? decryptData(it->first, profilePassword, plain)
                                     : decryptData(it->second, master, plain);
    return ok ? QString::fromUtf8(plain) : QString();
}

bool KeysFile::setKey(const QString &profileName, const QString &profilePassword, const QString &key)
{
    const QString master = keptMasterPassword();
    const QByteArray plain = key.toLatin1();
    QByteArray underMaster;
    QByteArray underProfile;
    // Both copies must succeed before anything is recorded, so no entry ends up with only one. The
    // recorded change carries the finished ciphertext, and replaying it needs no password.
    if (!encryptData(plain, master, underMaster) || !encryptData(plain, profilePassword, underProfile))
        return false;
    const auto pair = qMakePair(underProfile, underMaster);
    record([this, profileName, pair] { m_keys.insert(profileName, pair); });
    return true;
}

void KeysFile::removeKey(const QString &profileName)
{
    record([this, profileName] {
        m_keys.remove(profileName);
        m_locked.remove(profileName);
    });
}

void KeysFile::setLocked(const QString &profileName, bool locked)
{
    record([this, profileName, locked] { m_locked.insert(profileName, locked); });
}

void KeysFile::changeMasterPassword(const QString &oldMaster, const QString &newMaster,
                                    const std::function<void(bool saved)> &done)
{
    // Applied once, to the entries as the file holds them then: deciphering twice could not tell.
    const auto rekey = [this, oldMaster, newMaster] {
        for (auto it = m_keys.begin(); it != m_keys.end(); ++it) {
            QByteArray plain;
            QByteArray underNew;
            // An entry that does not open under oldMaster keeps its master copy as it was; the
            // loop goes on with the others. The profile copy is not touched.
            if (decryptData(it->second, oldMaster, plain) && encryptData(plain, newMaster, underNew))
                it->second = underNew;
        }
    };
    saveWith({rekey, done}, true);
}
