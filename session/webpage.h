#pragma once

#include <QAuthenticator>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWebEngineCertificateError>
#include <QWebEngineClientCertificateSelection>
#include <QWebEnginePage>
#include <QWebEngineRegisterProtocolHandlerRequest>


// A page of the client's embedded web views. Every page is untrusted: links to the recording
// player become showRecord, and web features, protocol handlers, certificate exceptions and
// client certificates are granted only by the operator.
class QMessageBox;

class WebPage : public QWebEnginePage
{
    Q_OBJECT

public:
    enum class Navigation { Load, ShowRecord, Refuse };

    explicit WebPage(QWebEngineProfile *profile, QObject *parent = nullptr);
    ~WebPage() override;

    // Non-zero: the page asks for HTTP credentials itself; 0: the view's owner answers them.
    void setAuthenticationPrompt(int prompt) { m_authenticationPrompt = prompt; }
    int authenticationPrompt() const { return m_authenticationPrompt; }

    // What a navigation does: a link the operator clicked to "/player" of a saved server shows
    // the recording; any other "/player" navigation (scripts, redirects, other hosts) is
    // refused; the rest loads.
    static Navigation navigation(const QUrl &url, NavigationType type, const QStringList &serverHosts);
    // The question asked before granting a feature, with %1 for the host; empty: never granted.
    static QString permissionQuestion(Feature feature);

signals:
    void showRecord(QUrl url);

public slots:
    void handleAuthenticationRequired(const QUrl &requestUrl, QAuthenticator *auth);
    void handleFeaturePermissionRequested(const QUrl &securityOrigin, QWebEnginePage::Feature feature);
    void handleProxyAuthenticationRequired(const QUrl &requestUrl, QAuthenticator *auth, const QString &proxyHost);
    void handleRegisterProtocolHandlerRequested(QWebEngineRegisterProtocolHandlerRequest request);
    void handleSelectClientCertificate(QWebEngineClientCertificateSelection clientCertSelection);
    void handleCertificateError(QWebEngineCertificateError error);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    // As the engine logs them, but the line's source is the page's address without what may
    // carry credentials: a detail page is loaded with the operator's user name and password in
    // its query.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override;

private:
    QWidget *dialogParent() const;
    // Runs the authentication form; false when the operator cancelled it.
    bool askCredentials(QAuthenticator *auth, const QString &info);

    int m_authenticationPrompt = 1;
    // The permission questions still open: they end, unanswered, with the page.
    QList<QPointer<QMessageBox>> m_permissionBoxes;
};
