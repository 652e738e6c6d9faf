#pragma once

#include <QAuthenticator>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

class WebPage;

// The client's embedded web view: made by create, it shows untrusted pages through a WebPage,
// offers a reload when the render process ends, opens script dialogs in a popup window and
// leaves drags to the widget that holds it. The website cells, the alarm details, the export
// reports and the help window embed it, so it sits, with its page, popup window and password
// form, in the lowest widget folder.
class WebView : public QWebEngineView
{
    Q_OBJECT

public:
    // A view with its page on the default profile; authenticationPrompt 0 leaves HTTP
    // credentials to the owner, through authenticationRequired.
    static WebView *create(int authenticationPrompt, QWidget *parent = nullptr);

    explicit WebView(QWidget *parent = nullptr);

    // A request that the HTTP cache does not answer: the page comes from its server. Clearing
    // the cache instead would also reset the engine's network state shared by every view: their
    // session cookies are dropped, and a page load started meanwhile is lost.
    static QWebEngineHttpRequest freshRequest(const QUrl &url);

    void setPage(WebPage *page);
    WebPage *webPage() const { return m_page; }
    void relayActionEnabled(QWebEnginePage *page, QWebEnginePage::WebAction action);
    bool isActionEnabled(QWebEnginePage::WebAction action) const;

signals:
    void showRecord(QUrl url);
    void webActionEnabledChanged(QWebEnginePage::WebAction webAction, bool enabled);
    void devToolsRequested(QWebEnginePage *source);
    void authenticationRequired(QUrl requestUrl, QAuthenticator *auth);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    QWebEngineView *createWindow(QWebEnginePage::WebWindowType type) override;

private:
    void onRenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);

    WebPage *m_page = nullptr;
};
