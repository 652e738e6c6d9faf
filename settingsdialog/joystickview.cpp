/*
 * Shows the stored joystick bindings as rows of button and action, lets the operator edit one set
 * of them and writes that set back to the current profile. setupUi picks editTree, the server's
 * tree when the page has a connection and the default tree otherwise, and load then fills the
 * trees from the profile. Each row carries its button, action and data in item roles, and apply
 * rebuilds the bindings from those roles, not from the displayed text. Names of cameras and
 * commands may arrive after the rows were made, so refreshNames completes the text on later
 * updates.
 */
#include "settingsdialog/joystickview.h"

#include "connection/omconnection.h"
#include "core/utils.h"
#include "model/omcamera.h"
#include "model/omcameraref.h"
#include "model/omcameras.h"
#include "model/omcommand.h"
#include "model/omcommandref.h"
#include "model/omcommands.h"
#include "profiles/joysticksettingslist.h"
#include "profiles/profilesettings.h"
#include "session/joystick.h"
#include "settingsdialog/addactiondialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkReply>
#include <QPushButton>
#include <QSslCertificate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Reads the profile afresh on each call and gives an empty list when there is no current profile,
// so callers need no null check of their own.
JoystickSettingsList storedBindings()
{
    const ProfileSettings *profile = ProfileSettings::current();
    return profile ? profile->valueAs<JoystickSettingsList>(ProfileSettings::Joystick) : JoystickSettingsList();
}

QTreeWidget *bindingTree(QWidget *parent)
{
    auto *tree = new QTreeWidget(parent);
    tree->setRootIsDecorated(false);
    tree->setHeaderLabels({JoystickView::tr("Joystick button"), JoystickView::tr("Action")});
    Utils::setScaledFont(tree, 11);
    // The header font is set before the section is measured below, because the size hint depends
    // on it. With a default width of 100, a hint of 130 widens the column to 130 and a hint of 80
    // leaves it at 100.
    Utils::setScaledFont(tree->header(), 11);
    // The button column keeps its default width unless its heading, at a larger interface font
    // size, needs more.
    QHeaderView *header = tree->header();
    header->resizeSection(0, std::max(header->sectionSize(0), header->sectionSizeHint(0)));
    return tree;
}

} // namespace

JoystickView::JoystickView(OmConnection *connection, QWidget *parent)
    : SettingsDialogItem(pageIcon(QStringLiteral(":/images/ic_settings_joystick.svg"),
                                  QStringLiteral(":/images/ic_settings_joystick_dark.svg")),
                         tr("Joystick"), parent),
      connection(connection)
{
    // setupUi must come first: it creates the trees that load clears and fills.
    setupUi();
    load();
    // In this body the name means the constructor's parameter, which hides the guarded member of
    // the same name.
    if (connection) {
        if (OmCameras *cameras = connection->cameras())
            connect(cameras, &OmCameras::updated, this, &JoystickView::refreshNames);
        if (OmCommands *commands = connection->commands())
            connect(commands, &OmCommands::updated, this, &JoystickView::refreshNames);
        connect(connection, &OmConnection::sslErrors, this, &JoystickView::onSslErrors);
    }
}

JoystickView::~JoystickView()
{
    // The two lambdas reach addButton through this page, but their context object is the button,
    // which is destroyed only in the base class destructor, after this class's members. Cutting
    // them here keeps a late joystick signal from running them on a half-destroyed page.
    disconnect(joystickConnected);
    disconnect(joystickDisconnected);
}

void JoystickView::setupUi()
{
    auto *left = new QVBoxLayout;
    if (connection) {
        globalTree = bindingTree(this);
        serverTree = bindingTree(this);
        // The default bindings are shown for reference only.
        globalTree->setSelectionMode(QAbstractItemView::NoSelection);
        auto *globalLabel = new QLabel(tr("Global Buttons"), this);
        auto *serverLabel = new QLabel(tr("Server Buttons"), this);
        Utils::setScaledFont(globalLabel, 11);
        Utils::setScaledFont(serverLabel, 11);
        left->addWidget(globalLabel);
        left->addWidget(globalTree);
        left->addWidget(serverLabel);
        left->addWidget(serverTree);
        editTree = serverTree;
    } else {
        globalTree = bindingTree(this);
        editTree = globalTree;
        left->addWidget(globalTree);
    }

    Joystick *joystick = Joystick::instance();
    addButton = new QPushButton(tr("Add"), this);
    // The joystick signals report only changes, so the state at the time the page is built has to
    // be read here, and again for the label below.
    addButton->setEnabled(joystick->isConnected());
    connect(addButton, &QPushButton::clicked, this, &JoystickView::onAddClicked);
    joystickConnected = connect(joystick, &Joystick::connected, addButton, [this] { addButton->setEnabled(true); });
    joystickDisconnected =
        connect(joystick, &Joystick::disconnected, addButton, [this] { addButton->setEnabled(false); });

    removeButton = new QPushButton(tr("Remove"), this);
    removeButton->setEnabled(false);
    connect(removeButton, &QPushButton::clicked, this, &JoystickView::removeCurrentRow);
    connect(editTree, &QTreeWidget::itemSelectionChanged, this,
            [this] { removeButton->setEnabled(!editTree->selectedItems().isEmpty()); });

    noJoystickLabel = new QLabel(tr("No joystick present."), this);
    noJoystickLabel->setStyleSheet(QStringLiteral("font-style:italic; color:red;"));
    noJoystickLabel->setVisible(!joystick->isConnected());
    connect(joystick, &Joystick::connected, noJoystickLabel, &QLabel::hide);
    connect(joystick, &Joystick::disconnected, noJoystickLabel, &QLabel::show);
    // The element type is spelled out because a plain braced list of button and label pointers has
    // no common type to deduce.
    for (QWidget *widget : std::initializer_list<QWidget *>{addButton, removeButton, noJoystickLabel})
        Utils::setScaledFont(widget, 11);

    auto *right = new QVBoxLayout;
    right->addWidget(addButton);
    right->addWidget(removeButton);
    right->addStretch();
    auto *row = new QHBoxLayout;
    row->addLayout(left);
    row->addLayout(right);
    // Relies on the base class having installed a QVBoxLayout; with another kind of layout this
    // unchecked cast would be invalid.
    auto *page = static_cast<QVBoxLayout *>(layout());
    page->addLayout(row);
    page->addWidget(noJoystickLabel);
}

void JoystickView::load()
{
    const JoystickSettingsList list = storedBindings();
    globalTree->clear();
    // The null id stands for the default bindings; a server's own set is found under that server's
    // id.
    const JoystickSettings global = list.settings(QUuid());
    for (int button : global.buttons())
        addBinding(globalTree, button, global.action(button), global.data(button));
    if (!connection)
        return;
    serverTree->clear();
    const JoystickSettings own = list.settings(connection->server().id());
    for (int button : own.buttons())
        addBinding(serverTree, button, own.action(button), own.data(button));
}

// Adds one row, with the raw values in the roles of column 0 and the readable text in column 1. It
// does not look for a row with the same button; onAddClicked takes that one out before calling.
void JoystickView::addBinding(QTreeWidget *tree, int button, int action, const QVariant &data)
{
    auto *item = new QTreeWidgetItem;
    item->setData(0, ButtonRole, button);
    item->setData(0, ActionRole, action);
    item->setData(0, DataRole, data);
    item->setText(0, QString::number(button));

    QString path;
    bool found = false;
    // Names can be looked up only through a connection. A node part "A" and a camera "Gate" give
    // the path "A > Gate". Without a connection, or when the node or the camera is not found, path
    // stays empty and found stays false, so the row shows empty quotes.
    if (action == 11 && connection && connection->cameras()) {
        const OmCameraRef ref = data.value<OmCameraRef>();
        const OmCamera camera = connection->cameras()->get(ref);
        const OmConnection *node = connection->nodeConnection(ref.nodeId());
        found = node && camera.isValid();
        if (found)
            path = AddActionDialog::serverPart(node, connection) + QStringLiteral(" > ") + camera.name();
    } else if (action == 12 && connection && connection->commands()) {
        const OmCommandRef ref = data.value<OmCommandRef>();
        const OmCommand command = connection->commands()->get(ref);
        const OmConnection *node = connection->nodeConnection(ref.nodeId());
        found = node && command.isValid();
        if (found)
            path = AddActionDialog::serverPart(node, connection) + QStringLiteral(" > ") + command.name();
    }
    // ResolvedRole is set just for 11 and 12, whose text depends on a lookup. For 13 the data is
    // itself the number shown: data 3 reads "Trigger option 3".
    switch (action) {
    case 11:
        item->setText(1, tr("Show camera \"%1\"").arg(path));
        item->setData(1, ResolvedRole, found);
        break;
    case 12:
        item->setText(1, tr("Trigger command \"%1\"").arg(path));
        item->setData(1, ResolvedRole, found);
        break;
    case 13:
        item->setText(1, tr("Trigger option %1").arg(data.toInt()));
        break;
    default:
        item->setText(1, AddActionDialog::actionLabel(action));
        break;
    }
    tree->addTopLevelItem(item);
    // By text, as the list always sorted them: 10 comes before 2.
    tree->sortItems(0, Qt::AscendingOrder);
}

void JoystickView::refreshNames()
{
    if (!connection)
        return;
    for (int row = 0; row < editTree->topLevelItemCount(); ++row) {
        QTreeWidgetItem *item = editTree->topLevelItem(row);
        const int action = item->data(0, ActionRole).toInt();
        // Rows that addBinding could name are left alone. Naming a row below does not set its
        // role, so the next update looks it up again, and the row keeps its last text if that
        // lookup fails.
        if ((action != 11 && action != 12) || item->data(1, ResolvedRole).toBool())
            continue;
        const QVariant data = item->data(0, DataRole);
        if (action == 11) {
            // Node ids are looked up only for a reference with the same root as this connection; a
            // reference from another root counts as having no node and its text stays as it is.
            const OmCameraRef ref = data.value<OmCameraRef>();
            const OmConnection *node =
                ref.rootId() == connection->rootId() ? connection->nodeConnection(ref.nodeId()) : nullptr;
            const OmCamera camera = node && node->cameras() ? node->cameras()->get(ref) : OmCamera();
            // Both parts go in through one arg call, so a server name that happens to contain "%2"
            // is not taken for the second placeholder.
            if (camera.isValid())
                item->setText(1, tr("Show camera \"%1 > %2\"")
                                     .arg(AddActionDialog::serverPart(node, connection), camera.name()));
        } else {
            const OmCommandRef ref = data.value<OmCommandRef>();
            const OmConnection *node =
                ref.rootId() == connection->rootId() ? connection->nodeConnection(ref.nodeId()) : nullptr;
            const OmCommand command = node && node->commands() ? node->commands()->get(ref) : OmCommand();
            if (command.isValid())
                item->setText(1, tr("Trigger command \"%1 > %2\"")
                                     .arg(AddActionDialog::serverPart(node, connection), command.name()));
        }
    }
}

void JoystickView::onAddClicked()
{
    AddActionDialog dialog(connection, this);
    if (connection)
        dialog.setGlobalButtons(storedBindings().settings(QUuid()).buttons());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Keeps one row per button: if button 3 is bound already, accepting the dialog with button 3
    // replaces the old binding instead of adding a second. The search can stop at the first match
    // for the same reason.
    for (int row = 0; row < editTree->topLevelItemCount(); ++row) {
        if (editTree->topLevelItem(row)->data(0, ButtonRole).toInt() == dialog.button()) {
            delete editTree->takeTopLevelItem(row);
            break;
        }
    }
    addBinding(editTree, dialog.button(), dialog.action(), dialog.data());
}

void JoystickView::removeCurrentRow()
{
    // Deleting the item also takes it out of the tree. With no current item nothing happens, which
    // matters for the Delete key, as it gets here without going through the button.
    if (QTreeWidgetItem *item = editTree->currentItem())
        delete item;
}

void JoystickView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete)
        removeCurrentRow();
    // Accepted whatever the key, so a key press that reaches the page does not travel on to the
    // dialog.
    event->accept();
}

void JoystickView::apply()
{
    ProfileSettings *profile = ProfileSettings::current();
    if (!profile)
        return;
    // Rebuilt from the rows alone, so a binding whose row was removed disappears from the set
    // without further bookkeeping.
    JoystickSettings edited;
    for (int row = 0; row < editTree->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = editTree->topLevelItem(row);
        edited.setAction(item->data(0, ButtonRole).toInt(), item->data(0, ActionRole).toInt(),
                         item->data(0, DataRole));
    }
    edited.serverId = connection ? connection->server().id() : QUuid();
    // The list is read again rather than kept from load, so sets stored for other servers since
    // then are carried over. The old set under this id goes out before the edited one is appended,
    // or the list would hold both.
    JoystickSettingsList list = storedBindings();
    list.removeAll(edited.serverId);
    list.append(edited);
    profile->setValue(ProfileSettings::Joystick, QVariant::fromValue(list));
}

void JoystickView::onSslErrors(QNetworkReply *reply, const QList<QSslError> &errors, const QString &serverName)
{
    if (!reply || !connection)
        return;
    // An empty accepted list must stop here: compared with an equally empty presented chain it
    // would pass the size test and the loop. Equal sizes also keep the index in the loop within
    // both lists.
    const QList<QSslCertificate> trusted = connection->server().certificatesFor(serverName);
    const QList<QSslCertificate> presented = reply->sslConfiguration().peerCertificateChain();
    // Only the chain the operator accepted, certificate by certificate, and only these errors.
    if (trusted.isEmpty() || presented.size() != trusted.size())
        return;
    // Order counts too: the same certificates in a different sequence do not match.
    for (int i = 0; i < trusted.size(); ++i) {
        if (presented.at(i) != trusted.at(i))
            return;
    }
    // Has to happen while the sslErrors signal is being handled, since the reply fails the
    // handshake once the slots return without it.
    reply->ignoreSslErrors(errors);
}
