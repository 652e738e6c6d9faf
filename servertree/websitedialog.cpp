/*
 * Edits one website in a form and stores it in the current profile. The OK button reaches
 * accept(), which validates, copies the fields into m_website and closes the dialog as accepted
 * only once the profile has taken the entry.
 */
#include "servertree/websitedialog.h"

#include "profiles/profilesettings.h"
#include "servertree/treemessagebox.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QUrl>

WebSiteDialog::WebSiteDialog(QWidget *parent) : WidgetEntryDialog("WebSiteDialog", parent)
{
    setupUi();
}

WebSiteDialog::WebSiteDialog(const OmWebsite &website, QWidget *parent)
    : WidgetEntryDialog("WebSiteDialog", parent), m_website(website)
{
    setupUi();
    // A website without a positive id leaves the fields empty.
    if (m_website.id > 0) {
        m_name->setText(m_website.name);
        m_host->setText(m_website.url);
    }
}

void WebSiteDialog::setupUi()
{
    setWindowTitle(tr("Website"));
    buildForm(tr("name:"), tr("Address:"), "hostLabel");
    m_host = new QLineEdit(this);
    m_host->setObjectName(QStringLiteral("hostInput"));
    m_host->setPlaceholderText(QStringLiteral("0.0.0.0"));
    m_hostLayout->addWidget(m_host);
    // Comes after the address field is in the row, because finishForm() scales the fields it finds
    // there.
    finishForm(133);
}

bool WebSiteDialog::validate()
{
    if (m_name->text().trimmed().isEmpty())
        return refuse(m_name);
    const QString address = m_host->text().trimmed();
    if (address.isEmpty() || !QUrl(address, QUrl::TolerantMode).isValid())
        return refuse(m_host);
    return true;
}

void WebSiteDialog::accept()
{
    if (!validate())
        return;
    ProfileSettings *settings = ProfileSettings::current();
    if (!settings)
        return;
    m_website.name = m_name->text();
    m_website.url = m_host->text().trimmed();
    // An id of -1 means a new entry; any other id must still exist in the profile, or the dialog
    // ends as rejected.
    if (m_website.id == -1) {
        settings->addWebsite(m_website);
    } else if (!settings->updateWebsite(m_website)) {
        // The website was removed meanwhile (another window, another tree): nothing was stored.
        TreeMessageBox::critical(this, tr("Error"), tr("This website no longer exists: it was not saved."));
        reject();
        return;
    }
    WidgetEntryDialog::accept();
}
