#pragma once

#include "groupcontent.h"

#include <QSharedPointer>
#include <QUrl>
#include <QWidget>

class Context;
class DetailsView;
class EventListItem;
class LiveEventListWidget;
#include <QAuthenticator>
class QSplitter;
class SearchEventListWidget;

// The alarms console of a server panel: the live and the history alarm lists, and the server's
// details page of a selected device alarm.
class EventWidget : public QWidget
{
    Q_OBJECT

public:
    EventWidget(const QSharedPointer<Context> &context, QWidget *parent = nullptr);
    ~EventWidget() override;

    LiveEventListWidget *liveList() const { return m_liveList; }
    SearchEventListWidget *searchList() const { return m_searchList; }
    DetailsView *detailsView() const { return m_detailsView; }

signals:
    void openRequested(GroupContent content, bool inNewWindow);

public slots:
    // The details page of a device alarm, or nothing for another alarm or none.
    void onShowDetails(EventListItem *item);
    // The page asked for credentials: it is asked once more for the shown list's current row.
    void refreshDetails(const QUrl &requestUrl, QAuthenticator *auth);

private:
    void loadDetails(EventListItem *item);

    QSharedPointer<Context> m_context;
    LiveEventListWidget *m_liveList = nullptr;
    SearchEventListWidget *m_searchList = nullptr;
    DetailsView *m_detailsView = nullptr;
    QSplitter *m_splitter = nullptr;
    // Set once the current page has been asked again after a credentials request.
    bool m_detailsRetried = false;
};
