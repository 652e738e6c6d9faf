#pragma once

#include "connection/omconnection.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QTimer;
class QVBoxLayout;
class ResultList;
class SearchFilters;

// What the windows that search a server (or a whole cluster) share: the camera and date
// filters, Refresh, the comment filter, the result list and the loading label shown while a
// search runs. A change of the filters searches again after a short pause. A server whose
// search fails is named above the results with its reason, until the next search. A search
// that finds nothing to list says so. The window closes when its connection goes away.
class SearchWindow : public QWidget
{
    Q_OBJECT

signals:
    void loading();
    void loaded();

public slots:
    virtual void doSearch() = 0;

public:
    // Shows the window in front. One that was already open asks its servers again, so that a
    // window shown again lists what they hold now rather than what they held when it opened.
    void present(bool justMade);

protected:
    explicit SearchWindow(OmConnection *connection);

    // The connections a window opened for `connection` searches: every member of its cluster
    // when asked for from the master, else that connection alone.
    static OmConnectionList searchedConnections(OmConnection *connection, bool includeNodes);

    // Lays out the filters, Refresh, the comment row, the result list and the loading label;
    // rows the window adds go below them in the returned layout.
    QVBoxLayout *setupUi(const QList<OmConnection *> &connections, const QString &title,
                         int width);
    // Sizes the window to what its filters and rows need, no smaller than it opened, within
    // the screen; once the operator has resized it, it stays as he left it.
    void fitToContents();
    virtual void scheduleSearch();
    // Shows the rows whose comment matches `text`.
    virtual void filterItems(const QString &text) = 0;
    // Forgets the failures of the previous search; a search calls it as it starts.
    void clearSearchErrors();
    // Tells the operator that the search of that server failed, and why: the rows of the other
    // servers are then not all there is to find.
    void addSearchError(const OmConnection *member, const QString &error);

    QPointer<OmConnection> connection;
    QTimer *searchTimer = nullptr;
    SearchFilters *filters = nullptr;
    ResultList *resultList = nullptr;
    QLabel *loadingLabel = nullptr;
    QLabel *errorLabel = nullptr;
    QLabel *noResultsLabel = nullptr;
    QLineEdit *commentFilter = nullptr;

private:
    QSize m_openingSize;
    QSize m_fittedSize;
};
