/*
 * Records each download on disk while its bytes arrive, and cleans up after processes that ended
 * in the middle of one. The first add takes the process's lock; from then on add and remove change
 * the list in memory, and write rewrites the whole file from it. clearLeftovers works from the
 * other side: a lock it can take means that the owner is gone, so it deletes what that owner's
 * entries name. The lock therefore has to be held before the journal is first written and until it
 * is deleted.
 */
#include "exports/downloadjournal.h"

#include "core/atomicfilewriter.h"
#include "core/configfolders.h"
#include "core/filelock.h"
#include "core/utils.h"
#include "exports/downloadfilename.h"
#include "profiles/storewrites.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString journalName(qint64 pid)
{
    return QStringLiteral("%1.json").arg(pid);
}

QString lockName(qint64 pid)
{
    return QStringLiteral("%1.lock").arg(pid);
}

// A journal that cannot be opened gives an empty list, and an entry lacking either path is
// dropped, since the cleanup needs both.
QList<DownloadJournal::Entry> readEntries(const QString &path)
{
    QList<DownloadJournal::Entry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    const QJsonArray list = jsonObject(file.readAll()).value(QLatin1String("downloads")).toArray();
    for (const QJsonValue &value : list) {
        const QJsonObject object = value.toObject();
        DownloadJournal::Entry entry;
        entry.reserved = object.value(QLatin1String("reserved")).toString();
        entry.partial = object.value(QLatin1String("partial")).toString();
        if (!entry.reserved.isEmpty() && !entry.partial.isEmpty())
            entries.append(entry);
    }
    return entries;
}

} // namespace

DownloadJournal::DownloadJournal(const QString &folder) : m_folder(folder) {}

DownloadJournal::~DownloadJournal()
{
    // Nothing under way: the journal goes, its lock last.
    if (m_lock) {
        // With entries left, both files stay on the disk for clearLeftovers in a later start.
        if (m_entries.isEmpty())
            QFile::remove(path());
        // Copied because the lock object is gone by the time its file is deleted.
        const QString lock = m_lock->path();
        m_lock.reset();
        if (m_entries.isEmpty())
            QFile::remove(lock);
    }
}

DownloadJournal &DownloadJournal::instance()
{
    // Built at the first call and destroyed at a normal exit, when the destructor tidies the
    // files. A killed process skips that and leaves them.
    static DownloadJournal journal(defaultFolder());
    return journal;
}

QString DownloadJournal::defaultFolder()
{
    return QDir(ConfigFolders::configDir()).filePath(QStringLiteral("downloads"));
}

QString DownloadJournal::path() const
{
    return QDir(m_folder).filePath(journalName(QCoreApplication::applicationPid()));
}

bool DownloadJournal::add(const QString &reserved, const QString &partial)
{
    if (!m_lock) {
        // Taken at the first download, and held while the process runs.
        ConfigFolders::ensured(m_folder);
        auto lock = std::make_unique<FileLock>(QDir(m_folder).filePath(lockName(QCoreApplication::applicationPid())));
        if (!lock->tryLock(FileLock::Exclusive)) {
            qWarning("The journal of the downloads cannot be locked in %s: %s", qPrintable(m_folder),
                     qPrintable(lock->errorString()));
            StoreWrites::tellFailed(path(), QCoreApplication::translate("DownloadJournal", "its lock %1 cannot be taken: %2")
                                                .arg(lock->path(), lock->errorString()));
            // m_lock stays empty, so the next add tries the lock again; this download is not in
            // the list.
            return false;
        }
        m_lock = std::move(lock);
    }
    // The entry stays in the list even when the write fails, so the next write that succeeds
    // includes it.
    m_entries.append({reserved, partial});
    return write();
}

void DownloadJournal::remove(const QString &reserved)
{
    const qsizetype before = m_entries.size();
    m_entries.removeIf([&reserved](const Entry &entry) { return entry.reserved == reserved; });
    // Nothing matches when add could not take the lock; the file is then left alone.
    if (m_entries.size() != before)
        write();
}

bool DownloadJournal::write()
{
    if (!m_lock)
        return false;
    QJsonArray list;
    for (const Entry &entry : std::as_const(m_entries))
        list.append(QJsonObject{{QStringLiteral("reserved"), entry.reserved},
                                {QStringLiteral("partial"), entry.partial}});
    const QString file = path();
    QString error;
    if (!AtomicFileWriter::writeFile(file, QJsonDocument(QJsonObject{{QStringLiteral("downloads"), list}}).toJson(),
                                     AtomicFileWriter::OwnerOnly, &error)) {
        qWarning("The journal of the downloads %s could not be written: %s", qPrintable(file), qPrintable(error));
        StoreWrites::tellFailed(file, error);
        return false;
    }
    StoreWrites::tellWritten(file);
    return true;
}

QList<DownloadJournal::Entry> DownloadJournal::clearLeftovers(const QString &folder)
{
    QList<Entry> cut;
    const QDir dir(folder);
    const QStringList locks = dir.entryList({QStringLiteral("*.lock")}, QDir::Files, QDir::Name);
    for (const QString &name : locks) {
        bool number = false;
        // "1234.lock" gives 1234 and leads to "1234.json"; a lock whose name is not a number is
        // passed over.
        const qint64 pid = QFileInfo(name).completeBaseName().toLongLong(&number);
        if (!number)
            continue;
        // Held: that process still runs, and its downloads with it (this process's own journal
        // too, once its first download began).
        FileLock lock(dir.filePath(name));
        if (!lock.tryLock(FileLock::Exclusive))
            continue;
        const QString journal = dir.filePath(journalName(pid));
        for (Entry entry : readEntries(journal)) {
            // The partial file is gone once a download was placed or discarded, so an entry
            // without one is skipped and its reserved name is not touched.
            const QFileInfo partial(entry.partial);
            // Only what the download made goes: its partial file, and the name it reserved while
            // that is still empty. A name that holds a file is the finished download's, or not ours.
            if (!partial.isFile() || partial.isSymLink())
                continue;
            // Read before the removal, because the log and the caller want the size afterwards.
            entry.partialSize = partial.size();
            QFile::remove(entry.partial);
            if (DownloadFileName::isReservation(entry.reserved))
                QFile::remove(entry.reserved);
            qWarning("The download of %s was cut short when the client ended: %lld bytes had arrived; "
                     "its partial file %s is removed",
                     qPrintable(entry.reserved), entry.partialSize, qPrintable(entry.partial));
            cut.append(entry);
        }
        // Deleted while this pass still holds the lock, so that another start cannot work through
        // the same journal at the same time.
        QFile::remove(journal);
        QFile::remove(dir.filePath(name));
    }
    return cut;
}
