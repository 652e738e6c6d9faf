/*
 * Opens a camera's administration page in a web view with the session of the connection to the
 * camera's node. setCamera finds out what the binding still lacks: without a connection or a node
 * it waits for a signal and runs again, and with both it starts a timer that ends in loadPage.
 * loadPage looks the node up afresh, because it may have gone during the delay, then builds the
 * address, the cookie and the request. Zoom keys and the wheel act on the view alone.
 */
#include "cells/websiteeditcamcell.h"

#include "cells/webzoom.h"
#include "connection/omconnection.h"
#include "session/context.h"
#include "session/webview.h"

#include <QJsonObject>
#include <QNetworkCookie>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEngineHttpRequest>
#include <QWebEngineProfile>
#include <QWheelEvent>

WebsiteEditCamCell::WebsiteEditCamCell(const QSharedPointer<Context> &context, QWidget *parent)
    : Cell(context, parent), m_loadTimer(new QTimer(this))
{
    // One timer serves each binding in turn: stopping or restarting it drops a load still due, so
    // quick rebinding loads just the last camera.
    m_loadTimer->setSingleShot(true);
    m_loadTimer->setInterval(LoadDelayMs);
    connect(m_loadTimer, &QTimer::timeout, this, &WebsiteEditCamCell::loadPage);
}

WebsiteEditCamCell::~WebsiteEditCamCell()
{
    disconnect(m_waitConnection);
}

QUrl WebsiteEditCamCell::pageUrl(const QUrl &serverUrl, int cameraId)
{
    // Built from an empty address, so the user name, password and path of the server's address
    // stay out of it. An "http" server without a port gives port 80, and camera 7 gives the query
    // "id_cam=7".
    QUrl url;
    url.setScheme(serverUrl.scheme());
    url.setHost(serverUrl.host());
    const int defaultPort = serverUrl.scheme() == QLatin1String("http") ? 80 : 443;
    url.setPort(serverUrl.port(defaultPort));
    url.setPath(QStringLiteral("/admin/cameras/modify.php"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("id_cam"), QString::number(cameraId));
    url.setQuery(query);
    return url;
}

void WebsiteEditCamCell::setCamera(const OmCameraRef &ref)
{
    OmConnection *connection = context() ? context()->connection() : nullptr;
    OmConnection *node = connection ? connection->nodeConnection(ref.nodeId()) : nullptr;
    // Every page is asked of the server (loadPage), so a new binding never shows a cached one.
    setupUi();

    m_cameraRef = ref;
    disconnect(m_waitConnection);
    m_waitConnection = {};
    m_loadTimer->stop();

    if (m_cameraRef.isNull())
        return;
    const auto bindAgain = [this] { setCamera(m_cameraRef); };
    // The connection exists but the node does not: each announcement of added nodes tries the
    // binding again.
    if (connection && !node) {
        m_waitConnection = connect(connection, &OmConnection::nodesAdded, this, bindAgain);
    } else if (node) {
        // A camera id of 0 or less loads nothing, and the cell is not waiting then either.
        if (m_cameraRef.cameraId() > 0)
            m_loadTimer->start();
    } else if (context()) {
        m_waitConnection = connect(context().data(), &Context::connectionChanged, this,
                                   [bindAgain](OmConnection *made) {
                                       if (made)
                                           bindAgain();
                                   });
    }
}

void WebsiteEditCamCell::loadPage()
{
    OmConnection *connection = context() ? context()->connection() : nullptr;
    OmConnection *node = connection ? connection->nodeConnection(m_cameraRef.nodeId()) : nullptr;
    if (!node || !m_view)
        return;
    const QUrl url = pageUrl(node->server().url(), m_cameraRef.cameraId());
    // Each server of a cluster knows only its own sessions: a node's page gets the session of
    // the connection to that node, never the master's.
    const QList<QNetworkCookie> cookies = QNetworkCookie::parseCookies(node->sessionCookie().toUtf8());
    QWebEngineHttpRequest request = WebView::freshRequest(url);
    if (!cookies.isEmpty()) {
        // Just the first cookie of the text is used, and it goes to both places: the store serves
        // the requests the page makes later, the header serves the first one.
        m_view->page()->profile()->cookieStore()->setCookie(cookies.first(), url);
        // The store takes the cookie in its own time, maybe after the page was asked for: the
        // first request carries the session itself.
        request.setHeader("Cookie", cookies.first().toRawForm(QNetworkCookie::NameAndValueOnly));
    }
    m_view->load(request);
}

void WebsiteEditCamCell::zoomBy(int step)
{
    if (m_view && step != 0)
        m_view->setZoomFactor(m_view->zoomFactor() + step * WebZoom::Step);
}

void WebsiteEditCamCell::handleShortcut(const QKeySequence &keys)
{
    zoomBy(WebZoom::shortcutStep(keys));
}

void WebsiteEditCamCell::wheelEvent(QWheelEvent *event)
{
    zoomBy(WebZoom::wheelStep(event->modifiers(), event->angleDelta()));
    // Accepted whether or not it zoomed, so the event does not go on to the parent widget.
    event->accept();
}

QJsonValue WebsiteEditCamCell::saveState() const
{
    QJsonObject state = Cell::saveState().toObject();
    state.insert(QStringLiteral("cameraRef"), m_cameraRef.toJson());
    return state;
}

void WebsiteEditCamCell::restoreState(const QJsonValue &state)
{
    Cell::restoreState(state);
    OmCameraRef ref;
    ref.fromJson(state.toObject().value(QStringLiteral("cameraRef")));
    setCamera(ref);
}

bool WebsiteEditCamCell::setupUi()
{
    // When the base reports no setup, no view is created and m_view keeps its value.
    if (!Cell::setupUi())
        return false;
    m_view = WebView::create(1, contentWidget());
    updateBackground();
    contentLayout()->addWidget(m_view);
    // Player links of the administration page lead nowhere: showRecord stays unconnected.
    setFocusable(true);
    return true;
}
