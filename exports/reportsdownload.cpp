/*
 * Saves the reports of a list of snapshot rows to one folder and counts the outcomes. Results
 * known at once are recorded directly; the other items wait in m_pending until they report or are
 * destroyed. Both ways lead to record(), which emits finished() when the count reaches total().
 */
#include "exports/reportsdownload.h"

ReportsDownload::ReportsDownload(const QList<SnapshotsWindowItem *> &items, const QString &folder,
                                 QObject *parent)
    : QObject(parent), m_items(items), m_folder(folder)
{
}

void ReportsDownload::start()
{
    for (SnapshotsWindowItem *item : qAsConst(m_items)) {
        bool started = false;
        const SnapshotsWindowItem::ReportCopy result = item->saveReportTo(m_folder, &started);
        if (!started) {
            record(result);
            continue;
        }
        m_pending.insert(item);
        connect(item, &SnapshotsWindowItem::reportSaved, this,
                [this, item](SnapshotsWindowItem::ReportCopy saved) {
            // The removal succeeds once per item, so a second signal or a later destruction does
            // not count it again.
            if (m_pending.remove(item))
                record(saved);
        });
        connect(item, &QObject::destroyed, this, [this, item] {
            if (m_pending.remove(item))
                record(SnapshotsWindowItem::Failed);
        });
    }
}

void ReportsDownload::record(SnapshotsWindowItem::ReportCopy result)
{
    if (result == SnapshotsWindowItem::Copied)
        ++m_copied;
    else if (result == SnapshotsWindowItem::Skipped)
        ++m_skipped;
    else
        ++m_failed;
    const int done = m_copied + m_skipped + m_failed;
    emit stepped(done);
    if (done == total())
        emit finished(m_copied, m_skipped, m_failed);
}
