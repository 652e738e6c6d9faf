#pragma once

#include <QList>
#include <QString>

#include <memory>

class FileLock;

// The downloads a process has under way, kept on disk so that a later start finds what a crash or
// a kill cut short: each entry names the reserved path and the partial file beside it. Each
// process keeps a journal of its own in the folder ("<pid>.json"), with a lock ("<pid>.lock") held
// while it runs, so that a start never takes the downloads of a client that still runs.
class DownloadJournal
{
public:
    struct Entry
    {
        QString reserved;
        QString partial;
        qint64 partialSize = 0;
    };

    explicit DownloadJournal(const QString &folder);
    ~DownloadJournal();
    DownloadJournal(const DownloadJournal &) = delete;
    DownloadJournal &operator=(const DownloadJournal &) = delete;

    // This process's journal, in the configuration folder's "downloads".
    static DownloadJournal &instance();
    static QString defaultFolder();

    // False when the journal cannot be written: the download goes on, and the failure is logged
    // and told as a failed save of the files the process shares is (StoreWrites).
    bool add(const QString &reserved, const QString &partial);
    // The journal's file, which exists while this process has a download under way.
    QString path() const;
    // A journal that cannot be written then is told as add tells it.
    void remove(const QString &reserved);

    // The downloads that processes no longer running left in the folder: the partial file of
    // each and its still empty reservation are removed, and the journal with them. What was
    // cut, the newest last.
    static QList<Entry> clearLeftovers(const QString &folder);

private:
    bool write();

    QString m_folder;
    std::unique_ptr<FileLock> m_lock;
    QList<Entry> m_entries;
};
