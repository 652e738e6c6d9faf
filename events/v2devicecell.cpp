/*
 * Feeds the live list from an EventFeedSocket. startFeed creates the socket object once and
 * connects it, openFeed gives it an address and an authenticated request, and stopFeed closes it
 * but keeps the object. A wish of the socket to reopen leads back to openFeed, so the address and
 * the authentication are built anew each time.
 */
#include "events/v2devicecell.h"

#include "connection/omconnection.h"
#include "events/eventfeedsocket.h"
#include "events/livelistwidget.h"

#include <QNetworkRequest>

V2DeviceCell::V2DeviceCell(const QSharedPointer<Context> &context, QWidget *parent)
    : DeviceCell(context, parent), m_keepAliveMs(EventFeedSocket::KeepAliveMs)
{
}

V2DeviceCell::~V2DeviceCell() = default;

QWebSocket *V2DeviceCell::socket() const
{
    return m_feed ? m_feed->socket() : nullptr;
}

void V2DeviceCell::setKeepAliveInterval(int ms)
{
    // Kept as well as passed on, so that a period set before startFeed reaches the socket created
    // there.
    m_keepAliveMs = ms;
    if (m_feed)
        m_feed->setIntervals(ms, EventFeedSocket::ConnectTimeoutMs);
}

void V2DeviceCell::startFeed()
{
    if (m_feed)
        return;
    m_feed = new EventFeedSocket(this);
    m_feed->setIntervals(m_keepAliveMs, EventFeedSocket::ConnectTimeoutMs);
    connect(m_feed, &EventFeedSocket::reopenRequested, this, &V2DeviceCell::openFeed);
    connect(m_feed, &EventFeedSocket::eventReceived, this, [this](Event event) {
        liveList()->describe(event);
        liveList()->addEvent(event);
    });
}

QString V2DeviceCell::feedUrl() const
{
    const OmConnection *node = connection();
    if (!node || !node->offers(OmConnection::LiveService))
        return {};
    const ServiceEndpoint live = node->liveService();
    return QStringLiteral("%1://%2:%3%4%5")
        .arg(live.scheme, node->server().url().host())
        .arg(live.port)
        .arg(live.base, device().streamUrl());
}

void V2DeviceCell::openFeed()
{
    OmConnection *node = connection();
    // Tested before the address is built, since feedUrl gives an empty one without the live
    // service.
    if (!m_feed || !node || !node->offers(OmConnection::LiveService))
        return;
    QNetworkRequest request{QUrl(feedUrl())};
    node->applyAuth(request);
    m_feed->open(request, node);
}

void V2DeviceCell::stopFeed()
{
    if (m_feed)
        m_feed->close();
}
