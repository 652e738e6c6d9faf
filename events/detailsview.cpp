/*
 * Shows a page or HTML text in a web view that is created late and may never exist. Both load()
 * forms and setHtml() first record what was asked and then go through ensureView(), so url(),
 * lastHtml() and loadCount() answer even when nothing is displayed. In that record a request and
 * an HTML text replace each other. printToPdf() creates no view; it reports failure if none is
 * there.
 */
#include "events/detailsview.h"

#include "session/webview.h"

#include <QMetaObject>
#include <QPageLayout>
#include <QPageSize>
#include <QVBoxLayout>

namespace {

bool webEngineEnabled = true;

} // namespace

void DetailsView::setWebEngineEnabled(bool enabled)
{
    webEngineEnabled = enabled;
}

bool DetailsView::isWebEngineEnabled()
{
    return webEngineEnabled;
}

DetailsView::DetailsView(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

bool DetailsView::ensureView(bool needed)
{
    // A view that exists is used even for a blank page or after the engine was disabled, so a
    // blank load still replaces the page shown.
    if (m_view || !needed || !webEngineEnabled)
        return m_view;
    m_view = WebView::create(0, this);
    layout()->addWidget(m_view);
    connect(m_view, &WebView::authenticationRequired, this, &DetailsView::authenticationRequired);
    connect(m_view, &WebView::pdfPrintingFinished, this, &DetailsView::pdfPrintingFinished);
    return true;
}

void DetailsView::load(const QWebEngineHttpRequest &request)
{
    m_lastRequest = request;
    m_lastHtml.clear();
    ++m_loadCount;
    // The web engine starts with the first page that has content, not with every console.
    const QUrl url = request.url();
    if (ensureView(!url.isEmpty() && url != QUrl(QStringLiteral("about:home"))))
        m_view->load(request);
}

void DetailsView::load(const QUrl &url)
{
    load(QWebEngineHttpRequest(url));
}

void DetailsView::setHtml(const QString &html)
{
    m_lastRequest = QWebEngineHttpRequest();
    m_lastHtml = html;
    ++m_loadCount;
    if (ensureView(true))
        m_view->setHtml(html);
}

void DetailsView::printToPdf(const QString &path)
{
    if (!m_view) {
        // Queued, so the failure arrives after this call has returned, and is discarded if the
        // widget is deleted first.
        QMetaObject::invokeMethod(this, [this, path] { emit pdfPrintingFinished(path, false); },
                                  Qt::QueuedConnection);
        return;
    }
    m_view->printToPdf(path, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
}
