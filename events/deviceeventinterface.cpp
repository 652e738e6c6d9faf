/*
 * Gets what the event lists, the search dialog and the detail page need from the server of a
 * MetadataSource. Labels and categories follow one pattern: drop the reply still pending, send a
 * new request, and on finished take the reply out of its member before reading it. Detail pages
 * are not fetched here; a request with the connection's credentials is built and given to the
 * DetailsView, for several events after a short delay. The widgets are set from outside and held
 * weakly, so they are checked before use; the source is a plain pointer and has to stay alive
 * while these methods can run.
 */
#include "events/deviceeventinterface.h"

#include "connection/omconnection.h"
#include "core/appstate.h"
#include "core/utils.h"
#include "events/detailsview.h"
#include "events/listwidget.h"
#include "events/livelistwidget.h"
#include "events/metadatasource.h"
#include "events/searchdialog.h"
#include "profiles/servers/omserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QUrlQuery>

DeviceEventInterface::DeviceEventInterface(MetadataSource *source, QObject *parent)
    : QObject(parent), m_source(source)
{
    m_selectionTimer.setSingleShot(true);
    // The request is read when the timer fires, not when it was started, so the latest one stored
    // is loaded.
    connect(&m_selectionTimer, &QTimer::timeout, this, [this] {
        if (m_detailView)
            m_detailView->load(m_selectionRequest);
    });
}

DeviceEventInterface::~DeviceEventInterface()
{
    drop(m_labelsReply, this);
    drop(m_categoriesReply, this);
}

void DeviceEventInterface::setLists(LiveListWidget *liveList, ListWidget *historyList)
{
    m_liveList = liveList;
    m_historyList = historyList;
}

void DeviceEventInterface::setSearchDialog(SearchDialog *dialog)
{
    m_searchDialog = dialog;
}

void DeviceEventInterface::setDetailView(DetailsView *view)
{
    m_detailView = view;
}

// Just the connections to the receiver are cut, so other listeners of the reply still get its
// finished signal. The pointer ends up null, and a second call does nothing.
void DeviceEventInterface::drop(QPointer<QNetworkReply> &reply, QObject *receiver)
{
    if (!reply)
        return;
    // Aborting emits finished at once: the superseded answer must not be read.
    reply->disconnect(receiver);
    reply->abort();
    reply->deleteLater();
    reply = nullptr;
}

// An id such as "a/b" becomes "a%2Fb" and so adds no segment. The callers set the path in
// TolerantMode, which keeps that; the default DecodedMode would encode the percent sign again, to
// "%252F".
QString DeviceEventInterface::eventsPath(const QString &sourceId, const char *version) const
{
    return QStringLiteral("/api/%1/devices/%2/proxy/events")
        .arg(QLatin1String(version), QString::fromLatin1(QUrl::toPercentEncoding(sourceId)));
}

QUrl DeviceEventInterface::baseUrl(const OmServer &server)
{
    const QUrl record = server.url();
    QUrl url;
    url.setHost(record.host());
    // A port in the record wins; without one, http gives 80 and any other scheme 443. User info,
    // path and query are left behind.
    url.setPort(record.port(record.scheme() == QLatin1String("http") ? 80 : 443));
    url.setScheme(record.scheme());
    return url;
}

void DeviceEventInterface::loadLabels()
{
    if (m_liveList)
        m_liveList->clear();
    if (m_historyList)
        m_historyList->clear();
    // Dropped before the connection is checked, so that a late answer for the former source cannot
    // fill the emptied lists even when nothing new is asked.
    drop(m_labelsReply, this);
    OmConnection *connection = m_source ? m_source->connection() : nullptr;
    if (!connection)
        return;
    QUrl url;
    url.setPath(eventsPath(m_source->sourceId(), "v1.1") + QStringLiteral("/labels"),
                QUrl::TolerantMode);
    url.setQuery(connection->authQuery());
    m_labelsReply = connection->get(url);
    if (m_labelsReply)
        connect(m_labelsReply, &QNetworkReply::finished, this, &DeviceEventInterface::onLabelsReply);
}

void DeviceEventInterface::onLabelsReply()
{
    // The member holds the very reply that finished, since drop() disconnects a superseded one
    // before another takes its place.
    QNetworkReply *reply = m_labelsReply;
    m_labelsReply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    const QJsonObject answer = jsonObject(reply->readAll());
    const QJsonObject labels = answer.value(QLatin1String("labels")).toObject();
    for (auto it = labels.constBegin(); it != labels.constEnd(); ++it) {
        if (m_liveList)
            m_liveList->setTypeLabel(it.key(), it.value().toString());
        if (m_historyList)
            m_historyList->setTypeLabel(it.key(), it.value().toString());
    }
    if (answer.contains(QLatin1String("descriptions")) && m_liveList) {
        const QJsonObject descriptions = answer.value(QLatin1String("descriptions")).toObject();
        for (auto it = descriptions.constBegin(); it != descriptions.constEnd(); ++it)
            m_liveList->setDescription(it.key(), it.value().toString());
    }
}

void DeviceEventInterface::loadCategories()
{
    drop(m_categoriesReply, this);
    if (m_searchDialog) {
        // The dialog stays disabled until a reply finishes, and so also when there is no
        // connection to ask.
        m_searchDialog->setEnabled(false);
        m_searchDialog->setCategoryLabels({});
    }
    OmConnection *connection = m_source ? m_source->connection() : nullptr;
    if (!connection)
        return;
    QUrl url;
    url.setPath(QStringLiteral("/api/v1.2/devices/events/categories"));
    url.setQuery(connection->authQuery());
    m_categoriesReply = connection->get(url);
    if (m_categoriesReply)
        connect(m_categoriesReply, &QNetworkReply::finished, this,
                &DeviceEventInterface::onCategoriesReply);
}

void DeviceEventInterface::onCategoriesReply()
{
    QNetworkReply *reply = m_categoriesReply;
    m_categoriesReply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    const QJsonObject categories =
        jsonObject(reply->readAll()).value(QLatin1String("categories")).toObject();
    QMap<QString, QString> labels;
    for (auto it = categories.constBegin(); it != categories.constEnd(); ++it)
        labels.insert(it.key(), it.value().toString());
    if (m_searchDialog) {
        // Enabled again whatever the answer held; if the categories are missing from it, the
        // dialog just gets no labels.
        m_searchDialog->setEnabled(true);
        m_searchDialog->setCategoryLabels(labels);
    }
}

void DeviceEventInterface::showEventDetails(const Event &event)
{
    if (!m_detailView)
        return;
    OmConnection *connection = m_source ? m_source->connection() : nullptr;
    // The page needs the connection's credentials: without a connection there is none.
    if (event.id().isEmpty() || !connection) {
        m_detailView->load(QUrl(QStringLiteral("about:home")));
        return;
    }
    QUrl url = baseUrl(m_source->server());
    // An event that names its own source is asked there; one that does not falls back to the
    // cell's source.
    url.setPath(eventsPath(event.sourceId().isEmpty() ? m_source->sourceId() : event.sourceId(),
                           "v1.1"),
                QUrl::TolerantMode);
    QUrlQuery query = connection->authQuery();
    // Where the source uses event ids, the id alone names the event; otherwise its timestamp and
    // type do so together.
    if (m_source->usesEventIds()) {
        query.addQueryItem(QStringLiteral("eventid"), event.id());
    } else {
        query.addQueryItem(QStringLiteral("timestamp"), event.timestamp());
        query.addQueryItem(QStringLiteral("type"), event.type());
    }
    url.setQuery(query);
    QWebEngineHttpRequest request(url);
    request.setHeader("Accept-Language", AppState::language().toLatin1());
    m_detailView->load(request);
}

// Ids "a", "" and "b" give {"ids":["a","b"]}. With no id left the result is an empty byte array
// rather than an empty JSON list, which showSelectedEventsDetails() takes as no page to ask.
QByteArray DeviceEventInterface::selectionBody(const QList<Event> &events)
{
    QJsonArray ids;
    for (const Event &event : events) {
        if (!event.id().isEmpty())
            ids.append(event.id());
    }
    return ids.isEmpty() ? QByteArray()
                         : QJsonDocument(QJsonObject{{"ids", ids}}).toJson(QJsonDocument::Compact);
}

void DeviceEventInterface::showSelectedEventsDetails(const QList<Event> &events)
{
    if (events.isEmpty()) {
        emit exportEnabledChanged(false);
        return;
    }
    if (!m_detailView)
        return;
    OmConnection *connection = m_source ? m_source->connection() : nullptr;
    const QByteArray body = selectionBody(events);
    if (body.isEmpty() || !connection) {
        // Stopped, so that a page still pending for an earlier selection does not replace the
        // blank one.
        m_selectionTimer.stop();
        m_detailView->load(QUrl(QStringLiteral("about:home")));
        return;
    }
    m_detailView->setHtml(eventLoadingPage);
    emit exportEnabledChanged(true);
    QUrl url = baseUrl(m_source->server());
    url.setPath(eventsPath(m_source->sourceId(), "v1.2"), QUrl::TolerantMode);
    url.setQuery(connection->authQuery());
    m_selectionRequest = QWebEngineHttpRequest(url, QWebEngineHttpRequest::Post);
    m_selectionRequest.setPostData(body);
    m_selectionRequest.setHeader("Content-Type", "application/json");
    // The spinner shows meanwhile; a newer selection replaces the pending page.
    m_selectionTimer.start(SelectionPageDelayMs);
}

// Posts an empty body to the path that the page of several events uses and looks at the status
// alone. Just 404 counts as not offered; another error, or no HTTP status at all (read as 0),
// leaves the selection mode as it was.
void DeviceEventInterface::probeMultiEventPage()
{
    OmConnection *connection = m_source ? m_source->connection() : nullptr;
    if (!connection)
        return;
    QUrl url;
    url.setPath(eventsPath(m_source->sourceId(), "v1.2"), QUrl::TolerantMode);
    QNetworkReply *reply = connection->request(url, QStringLiteral("post"), QByteArray(),
                                               QStringLiteral("application/json"), nullptr, nullptr);
    if (!reply)
        return;
    const QPointer<DeviceEventInterface> self(this);
    // The reply is its own receiver, so deleteLater() runs even if this object has gone by then;
    // the weak pointer keeps the signal from being emitted on a deleted object.
    connect(reply, &QNetworkReply::finished, reply, [self, reply] {
        reply->deleteLater();
        if (self && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 404)
            emit self->singleSelectionRequired();
    });
}
