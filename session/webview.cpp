/*
 * Embeds a page and relays to the view's holder what the page reports: record links, credential
 * requests, action states and the developer tools requests of its popups. A view from create has
 * its WebPage as a child; one built directly has no WebPage until setPage, which also makes the
 * relays. Drags go to the parent widget, and a render process that ends leads to an offer to
 * reload.
 */
#include "session/webview.h"

#include "session/webpage.h"
#include "session/webpopupwindow.h"

#include <QAction>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWebEngineProfile>

WebView *WebView::create(int authenticationPrompt, QWidget *parent)
{
    auto *view = new WebView(parent);
    auto *page = new WebPage(QWebEngineProfile::defaultProfile(), view);
    page->setAuthenticationPrompt(authenticationPrompt);
    view->setPage(page);
    return view;
}

QWebEngineHttpRequest WebView::freshRequest(const QUrl &url)
{
    QWebEngineHttpRequest request(url);
    request.setHeader("Cache-Control", "no-cache");
    request.setHeader("Pragma", "no-cache");
    return request;
}

WebView::WebView(QWidget *parent) : QWebEngineView(parent)
{
    connect(this, &QWebEngineView::renderProcessTerminated, this, &WebView::onRenderProcessTerminated);
}

void WebView::setPage(WebPage *page)
{
    m_page = page;
    QWebEngineView::setPage(page);
    // Emitted whatever the page's prompt setting; with prompt 0 the page's own handler returns at
    // once and the receiver of this signal fills in the credentials.
    connect(page, &QWebEnginePage::authenticationRequired, this, &WebView::authenticationRequired);
    connect(page, &WebPage::showRecord, this, &WebView::showRecord);
}

void WebView::relayActionEnabled(QWebEnginePage *page, QWebEnginePage::WebAction action)
{
    // QAction::changed also fires for changes of text or icon, so the relayed signal may repeat
    // the same state.
    QAction *relayed = page->action(action);
    connect(relayed, &QAction::changed, this,
            [this, relayed, action] { emit webActionEnabledChanged(action, relayed->isEnabled()); });
}

bool WebView::isActionEnabled(QWebEnginePage::WebAction action) const
{
    return page()->action(action)->isEnabled();
}

void WebView::dragEnterEvent(QDragEnterEvent *event)
{
    // The widget's behaviour, not the engine's: the event stays unaccepted and goes to the cell
    // that holds the view; nothing is dropped into a page.
    QWidget::dragEnterEvent(event);
}

void WebView::dropEvent(QDropEvent *event)
{
    QWidget::dropEvent(event);
}

QWebEngineView *WebView::createWindow(QWebEnginePage::WebWindowType type)
{
    if (type != QWebEnginePage::WebDialog)
        return nullptr;
    // The popup has no parent and deletes itself when closed. It shares this page's profile, and
    // so its cookies.
    auto *popup = new WebPopupWindow(page()->profile());
    connect(popup->view(), &WebView::devToolsRequested, this, &WebView::devToolsRequested);
    return popup->view();
}

void WebView::onRenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode)
{
    QString title;
    switch (status) {
    case QWebEnginePage::NormalTerminationStatus:
        title = tr("Render process normal exit");
        break;
    case QWebEnginePage::AbnormalTerminationStatus:
        title = tr("Render process abnormal exit");
        break;
    case QWebEnginePage::CrashedTerminationStatus:
        title = tr("Render process crashed");
        break;
    case QWebEnginePage::KilledTerminationStatus:
        title = tr("Render process killed");
        break;
    }
    // The question runs a nested event loop, in which the view may be deleted.
    const QPointer<WebView> self(this);
    const auto answer = QMessageBox::question(
        window(), title, tr("Render process exited with code: %1\nDo you want to reload the page ?").arg(exitCode));
    // The reload waits until this handler has returned, and is dropped if the view goes first.
    if (answer == QMessageBox::Yes && self)
        QTimer::singleShot(0, self, [self] { self->reload(); });
}
