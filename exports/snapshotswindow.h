#pragma once

#include "exports/searchwindow.h"

#include <QList>

class QProgressBar;
class SnapshotsServer;
class SnapshotsWindowItem;

// The snapshots a server keeps (or a whole cluster, from the server's menu), a page at a time,
// filtered by cameras, dates and comment, the newest last as the server lists them; the checked
// rows' reports download together into a folder. At most one window per connection and cluster
// flag; it closes when its connection goes away.
class SnapshotsWindow : public SearchWindow
{
    Q_OBJECT

public:
    // Shows the window of that connection and flag, made when needed; nothing when no searched
    // connection offers snapshots.
    static void open(OmConnection *connection, bool includeNodes);

    SnapshotsWindow(OmConnection *connection, bool includeNodes);

    QList<SnapshotsWindowItem *> items() const { return m_items; }
    QList<SnapshotsServer *> servers() const { return m_servers; }
    int page() const { return m_page; }
    int pageCount() const { return m_pageCount; }

public slots:
    void doSearch() override;
    void previousPage();
    void nextPage();
    void selectAll();
    void deselectAll();
    void downloadSelected();

private:
    void scheduleSearch() override;
    void addServer(OmConnection *connection);
    void onServerLoaded(SnapshotsServer *server);
    void setPaging(int current, int count);
    void addItem(QWidget *item);
    void removeItem(QWidget *item);
    void clearItems();
    void filterItems(const QString &text) override;
    // The paging, selection and download row and the download's progress, below the results.
    void setupActions(QVBoxLayout *layout);
    // Adds the rows of a further server's answer in the time order of those already there.
    void mergeItems(const QList<SnapshotsWindowItem *> &answer);

    QWidget *actionRow = nullptr;
    QList<SnapshotsWindowItem *> m_items;
    int m_pageCount = 0;
    int m_page = 0;
    QLabel *pageLabel = nullptr;
    QProgressBar *progressBar = nullptr;
    int answeredSearches = 0;
    int startedSearches = 0;
    QList<SnapshotsServer *> m_servers;
};
