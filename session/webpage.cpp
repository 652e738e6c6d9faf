#include "session/webpage.h"

#include "profiles/profilesettings.h"
#include "profiles/servers/omserverlist.h"
#include "session/passworddialog.h"

#include <QAuthenticator>
#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyle>
#include <QTimer>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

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
    const bool granted = !question.isEmpty()
        && QMessageBox::question(dialogParent(), tr("Permission Request"),
                                 question.arg(securityOrigin.host().toHtmlEscaped()))
               == QMessageBox::Yes;
    setFeaturePermission(securityOrigin, feature, granted ? PermissionGrantedByUser : PermissionDeniedByUser);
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
    QDialog dialog(dialogParent());
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    PasswordDialog form;
    form.setupUi(&dialog);
    form.m_iconLabel->setText(QString());
    const QIcon icon = dialog.style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, &dialog);
    form.m_iconLabel->setPixmap(icon.pixmap(32, 32));
    // Rich text whose pieces from the page are escaped.
    form.m_infoLabel->setTextFormat(Qt::RichText);
    form.m_infoLabel->setText(info);
    form.m_infoLabel->setWordWrap(true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    auth->setUser(form.m_userNameLineEdit->text());
    auth->setPassword(form.m_passwordLineEdit->text());
    return true;
}

void WebPage::handleAuthenticationRequired(const QUrl &requestUrl, QAuthenticator *auth)
{
    if (!m_authenticationPrompt)
        return;
    const QString info = tr("Enter username and password for \"%1\" at %2")
                             .arg(auth->realm().toHtmlEscaped(),
                                  requestUrl.toString(QUrl::RemoveUserInfo).toHtmlEscaped());
    if (!askCredentials(auth, info))
        *auth = QAuthenticator();
}

void WebPage::handleProxyAuthenticationRequired(const QUrl &, QAuthenticator *auth, const QString &proxyHost)
{
    if (!askCredentials(auth, tr("Connect to proxy \"%1\" using:").arg(proxyHost.toHtmlEscaped())))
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
