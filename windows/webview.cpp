/*
 * Builds a web view around its own page and relays that page's login requests as the view's
 * signal.
 */
#include "webview.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>

WebView::WebView(QWidget *parent) : QWebEngineView(parent) {}

WebView *WebView::create(int authenticationPrompt, QWidget *parent)
{
    Q_UNUSED(authenticationPrompt)
    auto *view = new WebView(parent);
    // The view is the page's parent, so the page is deleted with it.
    auto *page = new QWebEnginePage(QWebEngineProfile::defaultProfile(), view);
    view->setPage(page);
    connect(page, &QWebEnginePage::authenticationRequired, view, &WebView::authenticationRequired);
    return view;
}
