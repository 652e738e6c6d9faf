#include "eventwidget.h"

#include "appstate.h"
#include "context.h"
#include "detailsview.h"
#include "eventlistitem.h"
#include "liveeventlistwidget.h"
#include "omconnection.h"
#include "searcheventlistwidget.h"

#include <QAuthenticator>
#include <QHBoxLayout>
#include <QSplitter>
#include <QUrlQuery>
#include <QWebEngineHttpRequest>

EventWidget::EventWidget(const QSharedPointer<Context> &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    m_liveList = new LiveEventListWidget(m_context, this);
    m_searchList = new SearchEventListWidget(m_context, this);
    m_detailsView = new DetailsView(this);
    m_detailsView->load(QUrl());
    connect(m_detailsView, &DetailsView::authenticationRequired, this, &EventWidget::refreshDetails);

    auto *lists = new QWidget(this);
    auto *listsLayout = new QHBoxLayout(lists);
    listsLayout->setContentsMargins(0, 0, 0, 0);
    listsLayout->addWidget(m_liveList);
    listsLayout->addWidget(m_searchList);
    m_searchList->hide();

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->addWidget(lists);
    m_splitter->addWidget(m_detailsView);
    m_splitter->setStretchFactor(0, 4);
    m_splitter->setStretchFactor(1, 1);
    for (int i = 0; i < m_splitter->count(); ++i)
        m_splitter->setCollapsible(i, false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_splitter, 1);

    for (EventListWidget *list : {static_cast<EventListWidget *>(m_liveList),
                                  static_cast<EventListWidget *>(m_searchList)}) {
        connect(list, &EventListWidget::openRequested, this, &EventWidget::openRequested);
        connect(list, &EventListWidget::showDetails, this, &EventWidget::onShowDetails);
    }
    connect(m_liveList, &EventListWidget::criteriasCreated, m_searchList,
            &EventListWidget::createCriterias);

    m_liveList->wireConnections();
    m_detailsView->hide();
}

EventWidget::~EventWidget() = default;

void EventWidget::onShowDetails(EventListItem *item)
{
    m_detailsRetried = false;
    loadDetails(item);
}

void EventWidget::refreshDetails(const QUrl &requestUrl, QAuthenticator *auth)
{
    // The page is asked again with the connection's credentials; refused again, it stays as it is.
    if (auth)
        *auth = QAuthenticator();
    if (m_detailsRetried) {
        qWarning("The alarm details page %s still asks for credentials",
                 qPrintable(requestUrl.path()));
        return;
    }
    m_detailsRetried = true;
    if (!m_liveList->isHidden())
        loadDetails(m_liveList->selectedItem());
    else if (!m_searchList->isHidden())
        loadDetails(m_searchList->selectedItem());
    else
        loadDetails(nullptr);
}

void EventWidget::loadDetails(EventListItem *item)
{
    const QString connectorId = item ? item->cameraRef().connectorId() : QString();
    if (connectorId.isEmpty()) {
        m_detailsView->setProperty("hasData", false);
        m_detailsView->hide();
        m_detailsView->load(QUrl(QStringLiteral("about:home")));
        return;
    }
    m_detailsView->show();
    m_detailsView->setProperty("hasData", true);

    const int nodeId = item->data(EventListItem::NodeIdRole).toInt();
    OmConnection *master = m_context ? m_context->connection() : nullptr;
    OmConnection *node = master ? master->nodeConnection(nodeId) : nullptr;
    if (!node) {
        m_detailsView->load(QUrl(QStringLiteral("about:home")));
        return;
    }
    const QUrl serverUrl = master->nodeServer(nodeId).url();
    QUrl url;
    url.setScheme(serverUrl.scheme());
    url.setHost(serverUrl.host());
    url.setPort(serverUrl.port(serverUrl.scheme() == QLatin1String("http") ? 80 : 443));
    // The connector identifier comes from the control channel: it stays one path segment.
    url.setPath(QStringLiteral("/api/v1.1/devices/%1/proxy/events")
                    .arg(QString::fromLatin1(QUrl::toPercentEncoding(connectorId))),
                QUrl::TolerantMode);
    QUrlQuery query = node->authQuery();
    const QString eventId = item->data(EventListItem::EventIdRole).toString();
    if (!eventId.isEmpty()) {
        query.addQueryItem(QStringLiteral("eventid"), eventId);
    } else {
        query.addQueryItem(
            QStringLiteral("timestamp"),
            QDateTime::fromSecsSinceEpoch(item->data(EventListItem::TimeRole).toLongLong())
                .toString(Qt::ISODateWithMs));
        query.addQueryItem(QStringLiteral("type"), item->data(EventListItem::TypeRole).toString());
    }
    url.setQuery(query);
    QWebEngineHttpRequest request(url);
    request.setHeader("Accept-Language", AppState::language().toLatin1());
    m_detailsView->load(request);
}
