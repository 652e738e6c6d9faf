#pragma once

#include "exports/searchwindow.h"
#include "model/exports/omvideo.h"

#include <QList>

class ExportsServer;

// The recordings a server (or a whole cluster, from the server's menu) protects from being
// overwritten, filtered by cameras, dates and comment; one row per protected recording. At most
// one window per connection; it closes when its connection goes away.
class ProtectsWindow : public SearchWindow
{
    Q_OBJECT

public:
    // Shows the connection's window, made when needed; nothing when no searched connection
    // offers protected recordings.
    static void open(OmConnection *connection, bool includeNodes);

    ProtectsWindow(OmConnection *connection, bool includeNodes);

    QList<QWidget *> items() const { return m_items; }
    QList<ExportsServer *> servers() const { return m_servers; }

public slots:
    void doSearch() override;

private:
    void addItem(QWidget *item);
    void removeItem(QWidget *item);
    void clearItems();
    void filterItems(const QString &text) override;
    void onSearched(const QList<OmVideo> &records, ExportsServer *server, quint64 generation);

    QList<QWidget *> m_items;
    QList<ExportsServer *> m_servers;
    int pendingSearches = 0;
    // Stamps each search, so that the answers of an aborted one are left out.
    quint64 m_generation = 0;
};
