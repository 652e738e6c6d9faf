#pragma once

#include "exports/snapshotswindowitem.h"

#include <QList>
#include <QObject>
#include <QSet>

// The reports of several snapshot rows copied into one folder: it waits for the fetches still
// running, and ends once every row is done, copied, skipped (a file of that name is there) or
// failed, a row that goes away counting as failed.
class ReportsDownload : public QObject
{
    Q_OBJECT

public:
    ReportsDownload(const QList<SnapshotsWindowItem *> &items, const QString &folder,
                    QObject *parent);

    void start();
    int total() const { return int(m_items.size()); }

signals:
    void stepped(int done);
    void finished(int copied, int skipped, int failed);

private:
    void record(SnapshotsWindowItem::ReportCopy result);

    QList<SnapshotsWindowItem *> m_items;
    QString m_folder;
    QSet<QObject *> m_pending;
    int m_copied = 0;
    int m_skipped = 0;
    int m_failed = 0;
};
