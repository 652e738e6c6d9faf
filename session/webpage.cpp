#include "session/webpage.h"

#include "connection/serverreply.h"
#include "profiles/profilesettings.h"
#include "profiles/servers/omserverlist.h"
#include "session/passworddialog.h"

#include <QAuthenticator>
#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QStyle>
#include <QTimer>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// The category and threshold the engine itself logs the pages' console with.
Q_LOGGING_CATEGORY(pageConsole, "js", QtWarningMsg)

// The hosts of the saved servers: only their player links are honoured.
QStringList savedServerHosts()
{
    QStringList hosts;
    if (const ProfileSettings *profile = ProfileSettings::current()) {
        for (const OmServer &server : profile->valueAs<OmServerList>(ProfileSettings::Servers))
            hosts << server.url().host(QUrl::FullyDecoded).toLower();
    }
    return hosts;
}

// A console text as the log may keep it. The engine's own messages (mixed content, refused
// origins) and the pages' scripts name addresses, and the client's event pages carry the
// connection's credentials in theirs: every address is written as the log writes addresses (no
// user information, no query), a path's query is left out, and the items that carry
// credentials lose their values wherever they stand.
QString withoutCredentials(const QString &text)
{
    static const QRegularExpression address(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://[^\\s'\"<>`]+"));
    static const QRegularExpression pathQuery(QStringLiteral("(/[^\\s'\"<>`?]*)\\?[^\\s'\"<>`#]*"));
    static const QRegularExpression credential(
        QStringLiteral("(_username|_password|_nonce|_created_at)=[^&\\s'\"<>`#]*"));
    QString shown;
    qsizetype from = 0;
    for (auto matches = address.globalMatch(text); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        shown += QStringView(text).mid(from, match.capturedStart() - from);
        shown += ServerReply::shownUrl(QUrl(match.captured()));
        from = match.capturedEnd();
    }
    shown += QStringView(text).mid(from);
    shown.replace(pathQuery, QStringLiteral("\\1"));
    shown.replace(credential, QStringLiteral("\\1="));
    return shown;
}

} // namespace

WebPage::WebPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent)
{
    connect(this, &QWebEnginePage::authenticationRequired, this, &WebPage::handleAuthenticationRequired);
    connect(this, &QWebEnginePage::featurePermissionRequested, this, &WebPage::handleFeaturePermissionRequested);
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this, &WebPage::handleProxyAuthenticationRequired);
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            &WebPage::handleRegisterProtocolHandlerRequested);
    connect(this, &QWebEnginePage::selectClientCertificate, this, &WebPage::handleSelectClientCertificate);
    connect(this, &QWebEnginePage::certificateError, this, &WebPage::handleCertificateError);
    // Plugins and DNS prefetch stay off on untrusted pages; scripts may open windows, of which
    // the view serves dialogs only.
    settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings()->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
}

WebPage::~WebPage()
{
    // While the page is still whole: a question closed later, from what is left of the page
    // once it is gone, would give its answer to a page that no longer exists.
    for (const QPointer<QMessageBox> &box : std::as_const(m_permissionBoxes)) {
        if (box) {
            disconnect(box, nullptr, this, nullptr);
            box->close();
        }
    }
}

WebPage::Navigation WebPage::navigation(const QUrl &url, NavigationType type, const QStringList &serverHosts)
{
    if (!url.path(QUrl::FullyDecoded).startsWith(QLatin1String("/player")))
        return Navigation::Load;
    if (type == NavigationTypeLinkClicked && serverHosts.contains(url.host(QUrl::FullyDecoded).toLower()))
        return Navigation::ShowRecord;
    return Navigation::Refuse;
}

bool WebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    switch (navigation(url, type, savedServerHosts())) {
    case Navigation::ShowRecord:
        emit showRecord(url);
        return false;
    case Navigation::Refuse:
        return false;
    case Navigation::Load:
        break;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                       int lineNumber, const QString &sourceID)
{
    const QByteArray file = ServerReply::shownUrl(QUrl(sourceID)).toUtf8();
    const QMessageLogger logger(file.constData(), lineNumber, nullptr, pageConsole().categoryName());
    switch (level) {
    case InfoMessageLevel:
        if (pageConsole().isInfoEnabled())
            logger.info().noquote() << withoutCredentials(message);
        break;
    case WarningMessageLevel:
        if (pageConsole().isWarningEnabled())
            logger.warning().noquote() << withoutCredentials(message);
        break;
    case ErrorMessageLevel:
        if (pageConsole().isCriticalEnabled())
            logger.critical().noquote() << withoutCredentials(message);
        break;
    }
}

QString WebPage::permissionQuestion(Feature feature)
{
    switch (feature) {
    case Notifications:
        return tr("Allow %1 to show notification on your desktop?");
    case Geolocation:
        return tr("Allow %1 to access your location information?");
    case MediaAudioCapture:
        return tr("Allow %1 to access your microphone?");
    case MediaVideoCapture:
        return tr("Allow %1 to access your webcam?");
    case MediaAudioVideoCapture:
        return tr("Allow %1 to access your microphone and webcam?");
    case MouseLock:
        return tr("Allow %1 to lock your mouse cursor?");
    case DesktopVideoCapture:
        return tr("Allow %1 to capture video of your desktop?");
    case DesktopAudioVideoCapture:
        return tr("Allow %1 to capture audio and video of your desktop?");
    }
    return QString();
}

QWidget *WebPage::dialogParent() const
{
    QWidget *view = QWebEngineView::forPage(this);
    return view ? view->window() : nullptr;
}

void WebPage::handleFeaturePermissionRequested(const QUrl &securityOrigin, QWebEnginePage::Feature feature)
{
    const QString question = permissionQuestion(feature);
    if (question.isEmpty()) {
        setFeaturePermission(securityOrigin, feature, PermissionDeniedByUser);
        return;
    }
    // Asked without a nested event loop: the page may go before the operator answers (its cell
    // replaced meanwhile), and then the question goes with it and its answer is dropped.
    auto *box = new QMessageBox(QMessageBox::Question, tr("Permission Request"),
                                question.arg(securityOrigin.host().toHtmlEscaped()),
                                QMessageBox::Yes | QMessageBox::No, dialogParent());
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, securityOrigin, feature](int answer) {
        setFeaturePermission(securityOrigin, feature,
                             answer == QMessageBox::Yes ? PermissionGrantedByUser : PermissionDeniedByUser);
    });
    m_permissionBoxes.removeAll(nullptr);
    m_permissionBoxes.append(box);
    box->open();
}

void WebPage::handleRegisterProtocolHandlerRequested(QWebEngineRegisterProtocolHandlerRequest request)
{
    const bool allowed = QMessageBox::question(dialogParent(), tr("Permission Request"),
                                               tr("Allow %1 to open all %2 links?")
                                                   .arg(request.origin().host().toHtmlEscaped(),
                                                        request.scheme().toHtmlEscaped()))
        == QMessageBox::Yes;
    if (allowed)
        request.accept();
    else
        request.reject();
}

bool WebPage::askCredentials(QAuthenticator *auth, const QString &info)
{
    // The engine wants the credentials before the handler returns, so the question runs a
    // nested event loop, during which the page may be deleted (its cell replaced) and the
    // dialog with the window it belongs to. The question then ends at once, and neither the
    // page nor the credentials it asked for are touched again.
    const QPointer<WebPage> self(this);
    const QPointer<QDialog> dialog = new QDialog(dialogParent());
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(this, &QObject::destroyed, dialog, &QDialog::reject);
    PasswordDialog form;
    form.setupUi(dialog);
    form.m_iconLabel->setText(QString());
    const QIcon icon = dialog->style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, dialog);
    form.m_iconLabel->setPixmap(icon.pixmap(32, 32));
    // Rich text whose pieces from the page are escaped.
    form.m_infoLabel->setTextFormat(Qt::RichText);
    form.m_infoLabel->setText(info);
    form.m_infoLabel->setWordWrap(true);
    const int result = dialog->exec();
    const bool answered = self && dialog && result == QDialog::Accepted;
    if (answered) {
        auth->setUser(form.m_userNameLineEdit->text());
        auth->setPassword(form.m_passwordLineEdit->text());
    }
    delete dialog.data();
    return answered;
}

void WebPage::handleAuthenticationRequired(const QUrl &requestUrl, QAuthenticator *auth)
{
    if (!m_authenticationPrompt)
        return;
    const QString info = tr("Enter username and password for \"%1\" at %2")
                             .arg(auth->realm().toHtmlEscaped(),
                                  requestUrl.toString(QUrl::RemoveUserInfo).toHtmlEscaped());
    const QPointer<WebPage> self(this);
    if (!askCredentials(auth, info) && self)
        *auth = QAuthenticator();
}

void WebPage::handleProxyAuthenticationRequired(const QUrl &, QAuthenticator *auth, const QString &proxyHost)
{
    const QPointer<WebPage> self(this);
    if (!askCredentials(auth, tr("Connect to proxy \"%1\" using:").arg(proxyHost.toHtmlEscaped())) && self)
        *auth = QAuthenticator();
}

void WebPage::handleSelectClientCertificate(QWebEngineClientCertificateSelection clientCertSelection)
{
    // The operator's identity goes only where the operator sends it.
    const QList<QSslCertificate> certificates = clientCertSelection.certificates();
    QStringList choices{tr("No certificate")};
    for (const QSslCertificate &certificate : certificates)
        choices << certificate.subjectDisplayName();
    bool ok = false;
    const QString chosen = QInputDialog::getItem(
        dialogParent(), tr("Client certificate"),
        tr("%1 asks for a certificate that identifies you:").arg(clientCertSelection.host().host()), choices, 0,
        false, &ok);
    const int index = ok ? int(choices.indexOf(chosen)) - 1 : -1;
    if (index >= 0 && index < certificates.size())
        clientCertSelection.select(certificates.at(index));
    else
        clientCertSelection.selectNone();
}

void WebPage::handleCertificateError(QWebEngineCertificateError error)
{
    if (!error.isOverridable()) {
        error.rejectCertificate();
        return;
    }
    error.defer();
    const bool accepted =
        QMessageBox::question(dialogParent(), tr("Certificate Error"),
                              tr("The certificate of %1 is not trusted: %2\nDo you want to continue anyway?")
                                  .arg(error.url().host().toHtmlEscaped(), error.description().toHtmlEscaped()))
        == QMessageBox::Yes;
    if (accepted)
        error.acceptCertificate();
    else
        error.rejectCertificate();
}
