#pragma once

#include "events/event.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEngineHttpRequest>

class DetailsView;
class ListWidget;
class LiveListWidget;
class MetadataSource;
class OmServer;
class QNetworkReply;
class SearchDialog;

// What a metadata cell asks of its source's server about events: the type labels and
// description templates of the lists, the categories of the search dialog, the detail page of
// one event or of several, and whether the server offers the page of several events.
class DeviceEventInterface : public QObject
{
    Q_OBJECT

public:
    static constexpr int SelectionPageDelayMs = 100;

    DeviceEventInterface(MetadataSource *source, QObject *parent = nullptr);
    ~DeviceEventInterface() override;

    void setLists(LiveListWidget *liveList, ListWidget *historyList);
    void setSearchDialog(SearchDialog *dialog);
    void setDetailView(DetailsView *view);

    // Empties both lists and asks the source's labels and templates again.
    void loadLabels();
    void loadCategories();
    void showEventDetails(const Event &event);
    void showSelectedEventsDetails(const QList<Event> &events);
    void probeMultiEventPage();

    // The scheme, host and port of the server record's address, for the detail pages.
    static QUrl baseUrl(const OmServer &server);
    // The body that asks the page of several events: the ids that are not empty.
    static QByteArray selectionBody(const QList<Event> &events);

signals:
    // Whether the selected events may be exported (a page of several events is shown).
    void exportEnabledChanged(bool enabled);
    // The server offers no page of several events: the history list selects one row at most.
    void singleSelectionRequired();

private:
    void onLabelsReply();
    void onCategoriesReply();
    // A path of the source's events, the source id kept as one path segment.
    QString eventsPath(const QString &sourceId, const char *version) const;
    static void drop(QPointer<QNetworkReply> &reply, QObject *receiver);

    MetadataSource *m_source = nullptr;
    QPointer<LiveListWidget> m_liveList;
    QPointer<ListWidget> m_historyList;
    QPointer<SearchDialog> m_searchDialog;
    QPointer<DetailsView> m_detailView;
    QPointer<QNetworkReply> m_labelsReply;
    QPointer<QNetworkReply> m_categoriesReply;
    QTimer m_selectionTimer;
    QWebEngineHttpRequest m_selectionRequest;
};
