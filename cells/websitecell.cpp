/*
 * Binds a web view to one entry of the profile's website list and carries zoom changes back into
 * that entry. A binding starts in setWebsite, directly or from restoreState, and either waits for
 * one signal and then binds again, or loads the page and follows the entry's updates. The address,
 * zoom and title come from the profile's list, while the server's collection decides when loading
 * may start. Zoom goes the other way, from the view through storeZoom into the profile.
 */
#include "cells/websitecell.h"

#include "cells/webzoom.h"
#include "connection/omconnection.h"
#include "model/omwebsites.h"
#include "profiles/profilesettings.h"
#include "session/context.h"
#include "session/webview.h"

#include <QJsonObject>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The entry of the profile's list with that identifier; a null entry when there is none.
OmWebsite websiteEntry(int id)
{
    if (const ProfileSettings *profile = ProfileSettings::current()) {
        for (const OmWebsite &entry : profile->valueAs<OmWebsiteList>(ProfileSettings::Websites)) {
            if (entry.id == id)
                return entry;
        }
    }
    return OmWebsite();
}

} // namespace

WebsiteCell::WebsiteCell(const QSharedPointer<Context> &context, QWidget *parent) : Cell(context, parent)
{
}

WebsiteCell::~WebsiteCell()
{
    // The last zoom is stored while this object's members still exist; the base class's destructor
    // runs after this one.
    disconnect(m_waitConnection);
    disconnect(m_followConnection);
    storeZoom();
}

void WebsiteCell::setWebsite(const OmWebsiteRef &ref)
{
    OmConnection *connection = context() ? context()->connection() : nullptr;
    OmWebsites *websites = connection ? connection->websites() : nullptr;
    // Every page is asked of the server (loadPage), so a new binding never shows a cached one.
    setupUi();

    m_websiteRef = ref;
    // Both old connections go before the new reference is judged, so a cell bound again does not
    // listen for two entries.
    disconnect(m_waitConnection);
    m_waitConnection = {};
    disconnect(m_followConnection);
    m_followConnection = {};

    if (m_websiteRef.isNull())
        return;
    // The reference is read when the lambda runs, and setWebsite drops the waiting connection on
    // its way in, so one signal leads to one new binding.
    const auto bindAgain = [this] { setWebsite(m_websiteRef); };
    if (!connection) {
        // The context announces the connection once it holds it; its creator may not exist yet
        // or be replaced, so the cell does not wait on the creator.
        if (context())
            m_waitConnection = connect(context().data(), &Context::connectionChanged, this,
                                       [bindAgain](OmConnection *made) {
                                           // A null connection is ignored and the cell goes on
                                           // waiting.
                                           if (made)
                                               bindAgain();
                                       });
        return;
    }
    if (!websites)
        return;
    if (websites->contains(m_websiteRef)) {
        m_followConnection = connect(websites, &OmWebsites::updated, this,
                                     [this](const OmWebsiteMap &, const OmWebsiteMap &updated, const OmWebsiteMap &) {
                                         if (updated.contains(m_websiteRef.websiteId))
                                             loadPage();
                                     });
        loadPage();
        return;
    }
    // Not listed yet: each update of the collection repeats the whole binding until the entry
    // appears.
    m_waitConnection = connect(websites, &OmWebsites::updated, this, bindAgain);
}

void WebsiteCell::loadPage()
{
    const OmWebsite entry = websiteEntry(m_websiteRef.websiteId);
    if (entry.id <= 0)
        return;
    // The entry is captured by value, so a change of the list during the delay does not alter this
    // load. With the cell as context object, the call is dropped when the cell is destroyed.
    QTimer::singleShot(LoadDelayMs, this, [this, entry] {
        m_view->load(WebView::freshRequest(QUrl(entry.url)));
        // A stored 125 becomes a factor of 1.25.
        m_view->setZoomFactor(entry.zoomFactor / 100.0);
        setTitle(entry.name);
    });
}

void WebsiteCell::zoomBy(int step)
{
    if (!m_view || step == 0)
        return;
    // One step up from 1.0 asks for 1.1; storeZoom then reads the factor back, so what is stored
    // is what the view accepted.
    m_view->setZoomFactor(m_view->zoomFactor() + step * WebZoom::Step);
    storeZoom();
}

void WebsiteCell::storeZoom()
{
    ProfileSettings *profile = ProfileSettings::current();
    if (!profile || !m_view)
        return;
    OmWebsite entry = websiteEntry(m_websiteRef.websiteId);
    // Whole percents are compared, so a tiny rounding difference in the factor does not count as a
    // change.
    const int zoom = WebZoom::percent(m_view->zoomFactor());
    if (entry.id <= 0 || entry.zoomFactor == zoom)
        return;
    entry.zoomFactor = zoom;
    profile->updateWebsite(entry);
}

void WebsiteCell::handleShortcut(const QKeySequence &keys)
{
    zoomBy(WebZoom::shortcutStep(keys));
}

void WebsiteCell::wheelEvent(QWheelEvent *event)
{
    zoomBy(WebZoom::wheelStep(event->modifiers(), event->angleDelta()));
    // Taken in every case: a wheel over the page never scrolls the mosaic.
    event->accept();
}

QJsonValue WebsiteCell::saveState() const
{
    QJsonObject state = Cell::saveState().toObject();
    state.insert(QStringLiteral("websiteRef"), m_websiteRef.toJson());
    return state;
}

void WebsiteCell::restoreState(const QJsonValue &state)
{
    Cell::restoreState(state);
    // A missing member gives a null reference.
    OmWebsiteRef ref;
    ref.fromJson(state.toObject().value(QStringLiteral("websiteRef")));
    setWebsite(ref);
}

bool WebsiteCell::setupUi()
{
    if (!Cell::setupUi())
        return false;
    m_view = WebView::create(1, contentWidget());
    updateBackground();
    contentLayout()->addWidget(m_view);
    connect(m_view, &WebView::showRecord, this, &WebsiteCell::showRecord);
    setFocusable(true);
    return true;
}
