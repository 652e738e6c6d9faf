/*
 * Turns the metadata packets of a hidden viewer into events. startFeed makes the viewer once and
 * routes its metadata signal to onMetadata; openFeed gives it the login data first and the address
 * last; stopFeed stops it but keeps it for the next opening. While the feed is open, a new login
 * of the connection closes and opens it again. A packet that passes the checks is described by the
 * live list and then sent out through pushEvent.
 */
#include "events/v1devicecell.h"

#include "connection/omconnection.h"
#include "events/event.h"
#include "events/livelistwidget.h"
#include "hwdecoder/omviewer.h"


namespace {

V1DeviceCell::ViewerMaker &viewerMaker()
{
    // Created on first use and empty until a maker is set; startFeed then falls back to
    // OmViewer::create.
    static V1DeviceCell::ViewerMaker maker;
    return maker;
}

} // namespace

void V1DeviceCell::setViewerMaker(const ViewerMaker &maker)
{
    viewerMaker() = maker;
}

V1DeviceCell::V1DeviceCell(const QSharedPointer<Context> &context, QWidget *parent) : DeviceCell(context, parent)
{
}

void V1DeviceCell::startFeed()
{
    if (m_viewer)
        return;
    m_viewer = viewerMaker() ? viewerMaker()(0, this) : OmViewer::create(0, this);
    m_viewer->hide();
    connect(
        m_viewer, &OmViewer::metadata, m_viewer,
        [this](int, long, long, char type, const QString &text) { onMetadata(type, text); }, Qt::DirectConnection);
}

QString V1DeviceCell::feedUrl() const
{
    OmConnection *source = connection();
    if (!source)
        return {};
    const OmDevice bound = device();
    if (source->offers(OmConnection::LiveService)) {
        const ServiceEndpoint live = source->liveService();
        // Base and stream address are joined with no separator added. They go in last and in one
        // call, so a percent sign in them is not read as a place marker.
        return QStringLiteral("%1://%2:%3%4%5")
            .arg(live.scheme, source->server().url().host())
            .arg(live.port)
            .arg(live.base, bound.streamUrl());
    }
    return QStringLiteral("http://%1:%2%3").arg(server().url().host()).arg(source->livePort()).arg(bound.streamUrl());
}

void V1DeviceCell::openFeed()
{
    // Dropping the old hook first leaves one hook however often the feed is opened; a second would
    // restart it twice per login.
    disconnect(m_loginHook);
    OmConnection *source = connection();
    if (!m_viewer || !source)
        return;
    // A feed that goes on trying with the session of the login before is refused for good.
    m_loginHook = connect(source, &OmConnection::connected, this, [this] {
        stopFeed();
        openFeed();
    });
    if (source->offers(OmConnection::LiveService))
        m_viewer->setCredentials(source->userName(), source->password(), source->serverTimeOffset());
    else
        m_viewer->setCookie(source->sessionCookie());
    m_viewer->setMetadataOnly(true);
    m_viewer->setUrl(feedUrl());
}

void V1DeviceCell::stopFeed()
{
    disconnect(m_loginHook);
    if (m_viewer)
        m_viewer->stop();
}

void V1DeviceCell::onMetadata(char type, const QString &text)
{
    if (type != 'X')
        return;
    const QByteArray bytes = text.toUtf8();
    // A packet that holds no event object is not an event.
    if (!Event::isEventMessage(bytes)) {
        qDebug("V1DeviceCell: metadata packet without an event object dropped");
        return;
    }
    Event event(bytes);
    liveList()->describe(event);
    emit pushEvent(event);
}
