#include "detailsview.h"

#include "webview.h"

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
    if (webEngineEnabled) {
        m_view = WebView::create(0, this);
        layout->addWidget(m_view);
        connect(m_view, &WebView::authenticationRequired, this, &DetailsView::authenticationRequired);
    }
}

void DetailsView::load(const QWebEngineHttpRequest &request)
{
    m_lastRequest = request;
    m_lastHtml.clear();
    ++m_loadCount;
    if (m_view)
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
    if (m_view)
        m_view->setHtml(html);
}
