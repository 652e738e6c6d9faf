/*
 * Lists the servers stored in the current profile, shows the address and user name of a single
 * selected one and lets the operator remove entries. Rows hold the server's id, and both
 * updateDetails and apply use it to find the server in a freshly read list, so the page never
 * works from an old copy of a server. Removing a row changes only the widget; the profile is
 * written in apply, which merges the remaining rows with what is stored at that moment.
 */
#include "settingsdialog/serversview.h"

#include "core/utils.h"
#include "profiles/profilesettings.h"
#include "profiles/servers/omserverlist.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Returns an empty list when there is no current profile, which leaves the page without rows.
OmServerList storedServers()
{
    const ProfileSettings *profile = ProfileSettings::current();
    return profile ? profile->valueAs<OmServerList>(ProfileSettings::Servers) : OmServerList();
}

} // namespace

ServersView::ServersView(QWidget *parent)
    : SettingsDialogItem(QIcon(QStringLiteral(":/images/ic_settings_server_dark.svg")), tr("Servers"), parent)
{
    setupUi();
}

void ServersView::setupUi()
{
    serverList = new QListWidget(this);
    serverList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const OmServer &server : storedServers()) {
        auto *item = new QListWidgetItem(server.name(), serverList);
        // The id, not the name, identifies the row later, so two servers with the same name stay
        // distinct.
        item->setData(Qt::UserRole, server.id());
        m_shown << server.id();
    }
    removeButton = new QPushButton(tr("Remove"), this);
    removeButton->setFixedWidth(100);
    connect(removeButton, &QPushButton::clicked, this, &ServersView::onRemoveClicked);
    connect(serverList, &QListWidget::itemSelectionChanged, serverList, [this] { updateDetails(); });
    // Creates the four labels as well, so it must run before the font loop below uses them.
    detailsPanel = createDetailsPanel();

    auto *side = new QVBoxLayout;
    side->addWidget(removeButton);
    side->addWidget(detailsPanel);
    side->addStretch();
    auto *row = new QHBoxLayout;
    row->addWidget(serverList);
    row->addLayout(side);
    row->addStretch();
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
    for (QWidget *widget : std::initializer_list<QWidget *>{serverList, removeButton, detailsPanel, addressValue,
                                                             userNameValue, addressCaption, userNameCaption})
        Utils::setScaledFont(widget, 11);
    // Stays hidden until exactly one server is selected.
    detailsPanel->hide();
}

QWidget *ServersView::createDetailsPanel()
{
    auto *panel = new QWidget(this);
    auto *grid = new QGridLayout(panel);
    addressCaption = new QLabel(tr("Address:"), panel);
    userNameCaption = new QLabel(tr("Username:"), panel);
    addressValue = new QLabel(panel);
    userNameValue = new QLabel(panel);
    for (QLabel *caption : {addressCaption, userNameCaption}) {
        QFont font = caption->font();
        font.setWeight(QFont::Bold);
        caption->setFont(font);
    }
    grid->addWidget(addressCaption, 0, 0);
    grid->addWidget(addressValue, 0, 1);
    grid->addWidget(userNameCaption, 1, 0);
    grid->addWidget(userNameValue, 1, 1);
    return panel;
}

void ServersView::updateDetails()
{
    const QList<QListWidgetItem *> selected = serverList->selectedItems();
    removeButton->setEnabled(!selected.isEmpty());
    // Details make sense for one server only; with none or several selected the panel is hidden,
    // while removal still works on several.
    if (selected.size() != 1) {
        detailsPanel->hide();
        return;
    }
    const QListWidgetItem *item = selected.first();
    if (!item) {
        qDebug() << "Error null selected item";
        return;
    }
    // Looked up in the list stored now; a server removed meanwhile shows no details.
    const OmServerList servers = storedServers();
    const int index = indexOfServerId(servers, item->data(Qt::UserRole).toUuid());
    if (index < 0) {
        detailsPanel->hide();
        return;
    }
    const QUrl url = servers.at(index).url();
    // Never the password: the address without its user info, the user name on its own.
    addressValue->setText(url.toString(QUrl::RemoveUserInfo));
    // Decoded for reading: a user name stored in the URL as "a%40b" is shown as "a@b".
    userNameValue->setText(url.userName(QUrl::FullyDecoded));
    detailsPanel->show();
}

void ServersView::onRemoveClicked()
{
    // The button is enabled or disabled only when the selection changes, so a click can arrive
    // before anything was selected.
    if (serverList->selectedItems().isEmpty())
        return;
    QMessageBox question;
    question.setIcon(QMessageBox::Warning);
    question.setText(tr("Are you sure you want to delete the selected DE-Zezura? You will then need to confirm "
                        "the deletion by clicking the 'OK' button."));
    QPushButton *ok = question.addButton(tr("OK"), QMessageBox::AcceptRole);
    question.addButton(tr("Cancel"), QMessageBox::RejectRole);
    question.exec();
    // Closing the box in any way other than the OK button leaves the rows alone.
    if (question.clickedButton() != ok)
        return;
    // Deleting an item also takes it out of the widget. selectedItems returns a separate list, so
    // the loop is not disturbed as the rows vanish.
    qDeleteAll(serverList->selectedItems());
}

void ServersView::apply()
{
    ProfileSettings *profile = ProfileSettings::current();
    if (!profile)
        return;
    // From the servers stored now: the ones the operator removed are dropped, one gone meanwhile
    // is skipped, one added meanwhile is kept.
    const OmServerList stored = storedServers();
    // Example: the page listed A, B and C, the operator removed B, and meanwhile C was dropped
    // from the profile and D was added. The rows A and C yield A, since C is no longer found; the
    // second loop adds D but not B, because B is in m_shown. The result is A, D, with the
    // newcomers after the listed servers.
    OmServerList servers;
    for (int row = 0; row < serverList->count(); ++row) {
        const int index = indexOfServerId(stored, serverList->item(row)->data(Qt::UserRole).toUuid());
        if (index >= 0)
            servers.append(stored.at(index));
    }
    for (const OmServer &server : stored) {
        if (!m_shown.contains(server.id()))
            servers.append(server);
    }
    profile->setValue(ProfileSettings::Servers, QVariant::fromValue(servers));
}
