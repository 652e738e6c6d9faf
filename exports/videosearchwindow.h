#pragma once

#include "exports/connectionwindows.h"
#include "exports/searchwindow.h"
#include "model/exports/omvideo.h"

#include <QList>

#include <functional>

class ExportsServer;
class QNetworkReply;

// What the exports and protected recordings windows share: one search per searched connection
// that offers the records, one row per record its answer keeps, the answers of a replaced
// search left out, the failed searches named, and the comment filter over the rows. A window
// of this kind says which connections it searches, how, which records get a row and which rows
// a comment matches.
class VideoSearchWindow : public SearchWindow
{
    Q_OBJECT

public:
    QList<QWidget *> items() const { return m_items; }
    QList<ExportsServer *> servers() const { return m_servers; }

public slots:
    void doSearch() override;

protected:
    using Found = std::function<void(const QList<OmVideo> &records, const QString &error)>;

    VideoSearchWindow(OmConnection *connection, bool includeNodes);

    // Shows the connection's window of that kind, made when needed.
    template<class Window>
    static void showWindow(OmConnection *connection, bool includeNodes)
    {
        static ConnectionWindows<Window> registry;
        Window *window = registry.find(connection);
        const bool made = !window;
        if (made) {
            window = new Window(connection, includeNodes);
            registry.insert(connection, window);
        }
        window->present(made);
    }

    // Lays the window out under its title and runs the first search.
    void start(const QString &title);

    // Whether the member is searched at all: it offers the records and the user may see them.
    virtual bool searches(const OmConnection *member) const = 0;
    virtual QNetworkReply *search(OmConnection *member, const QString &cameraIds,
                                  const QDateTime &from, const QDateTime &to,
                                  const Found &found) = 0;
    // The row of a found record, parented to the window; null when it is not listed.
    virtual QWidget *makeRow(const OmVideo &record) = 0;
    virtual bool rowMatches(const QWidget *row, const QString &comment) const = 0;
    // Whether a new row is shown only when it matches the comment already typed.
    virtual bool filtersNewRows() const = 0;

private:
    void addItem(QWidget *item);
    void removeItem(QWidget *item);
    void clearItems();
    void filterItems(const QString &text) override;
    void onSearched(const QList<OmVideo> &records, const QString &error, ExportsServer *server,
                    quint64 generation);

    QList<QWidget *> m_items;
    QList<ExportsServer *> m_servers;
    int pendingSearches = 0;
    // Stamps each search, so that the answers of an aborted one are left out.
    quint64 m_generation = 0;
};
