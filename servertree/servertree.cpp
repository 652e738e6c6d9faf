/*
 * Lays out a server's side panel and keeps the two trees, the commands menu and the status line in
 * step with the shared Context. Sort order, showing mode and width go into the context's server
 * record first, and saveServerRecord then copies that record into the profile. Connection signals
 * and a one-second timer lead to refreshStatus, while a change of commands only marks the menu
 * stale until it is opened. The constructor's order matters: the tool row, the trees and the
 * status bar must exist before applyFonts and onServerChanged touch them.
 */
#include "servertree/servertree.h"

#include "connection/omconnection.h"
#include "connection/omconnectioncreator.h"
#include "core/appstate.h"
#include "core/utils.h"
#include "events/threedotlabel.h"
#include "model/omcommands.h"
#include "profiles/profilesettings.h"
#include "profiles/servers/omserverlist.h"
#include "servertree/customlineedit.h"
#include "servertree/expservermenu.h"
#include "servertree/omserverinfo.h"
#include "servertree/selectiontreecontentshow.h"
#include "servertree/servertreecontentshow.h"
#include "session/clientshell.h"
#include "session/context.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QResizeEvent>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The icon size each tool button gets when it is made; applyFonts then brings all but the server
// menu button down to BaseFontPixels.
constexpr int ServerButtonPixels = 13;
constexpr int BaseFontPixels = 11;

// Equality of records leaves out the display choices and panel sizes that the tree keeps.
bool sameAsSaved(const OmServer &saved, const OmServer &record)
{
    // If a resize changes only treeWidth, say from 200 to 220, the first test still holds, and it
    // is the width test that makes the record count as changed. A new field that equality leaves
    // out must be added here or its change is never saved.
    return saved == record && saved.sortType() == record.sortType()
        && saved.showMode() == record.showMode() && saved.treeWidth() == record.treeWidth()
        && saved.eventsHeight() == record.eventsHeight();
}
} // namespace

ServerTree::ServerTree(const QSharedPointer<Context> &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_serverMenu(new ExpServerMenu(context, this)),
      m_sortMenu(new QMenu(tr("Sort"), this)), m_showingModeMenu(new QMenu(tr("Showing Mode"), this)),
      m_commandsMenu(new QMenu(this)), m_statusTimer(new QTimer(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The tool row has to come before the connections below, which use the m_searchButton it
    // creates. The menus it attaches already exist from the initializer list.
    layout->addWidget(buildToolRow());

    m_search = new CustomLineEdit(this);
    m_search->setPlaceholderText(tr("Search..."));
    m_search->setClearButtonEnabled(true);
    m_search->hide();
    layout->addWidget(m_search);

    m_serverContent = new ServerTreeContentShow(context, this);
    m_selectionContent = new SelectionTreeContentShow(context, this);
    // Starts hidden to agree with m_display, which begins as ServerDisplay. Both trees sit in one
    // row, so the visible one takes the full width.
    m_selectionContent->hide();
    auto *contents = new QHBoxLayout;
    contents->setContentsMargins(0, 0, 0, 0);
    contents->addWidget(m_serverContent);
    contents->addWidget(m_selectionContent);
    layout->addLayout(contents, 1);

    m_selectionLabel = new QLabel(this);
    m_selectionLabel->hide();
    layout->addWidget(m_selectionLabel);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setSizeGripEnabled(false);
    m_statusButton = new QToolButton(m_statusBar);
    m_statusButton->hide();
    m_statusLabel = new ThreeDotLabel(m_statusBar);
    m_statusLabel->setObjectName(QStringLiteral("srvstatus"));
    // Why the server cannot be reached is read whole, on two lines where the tree is narrow.
    m_statusLabel->setWrapping(true);
    m_statusBar->addWidget(m_statusButton);
    m_statusBar->addWidget(m_statusLabel, 1);
    layout->addWidget(m_statusBar);
    // The connection is read at the click, not when the panel is built, so the dialog shows the
    // current one. refreshStatus hides this button while there is no connection.
    connect(m_statusButton, &QToolButton::clicked, this, [this] {
        OmServerInfo info(m_context->connection(), this);
        info.exec();
    });

    // Both trees receive the text, the hidden one too, so a change of showing mode keeps the same
    // filter.
    connect(m_search, &QLineEdit::textChanged, m_serverContent, &XXXTreeContent::setFilter);
    connect(m_search, &QLineEdit::textChanged, m_selectionContent, &XXXTreeContent::setFilter);
    connect(m_searchButton, &QToolButton::toggled, this, &ServerTree::onSearchToggled);
    // Escape goes through the button rather than hiding the box directly, so the button's checked
    // state and the box cannot disagree.
    connect(m_search, &CustomLineEdit::escape, this, [this] { m_searchButton->setChecked(false); });
    auto *find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WindowShortcut);
    // setChecked emits toggled only when the state changes. With the box already open, checking
    // alone would do nothing, so it is unchecked first and onSearchToggled then runs for both
    // steps.
    connect(find, &QShortcut::activated, this, [this] {
        // A box already open starts again empty.
        m_searchButton->setChecked(false);
        m_searchButton->setChecked(true);
    });

    connect(m_serverMenu, &ExpServerMenu::hideSlaveServerItems, this, [this](bool hide) {
        m_selectionContent->setHideSlaveItems(hide);
        m_serverContent->setHideSlaveItems(hide);
    });
    // The casts give both pointers one common type, which a braced list in a range-based loop
    // needs. Signals of either tree leave through this widget, so listeners need not know which
    // tree is shown.
    for (XXXTreeContentShow *content : {static_cast<XXXTreeContentShow *>(m_serverContent),
                                        static_cast<XXXTreeContentShow *>(m_selectionContent)}) {
        connect(content, &XXXTreeContent::selectionCount, this, &ServerTree::onSelectionCount);
        connect(content, &XXXTreeContentShow::openRequested, this, &ServerTree::openRequested);
        connect(content, &XXXTreeContentShow::editGroupContent, this, &ServerTree::editGroupContent);
        connect(content, &XXXTreeContentShow::addCamToScene, this, &ServerTree::addCamToScene);
    }
    connect(m_commandsMenu, &QMenu::triggered, this, &ServerTree::onCommandChosen);
    // The menu is filled just before it appears, so fillCommandsMenu must finish its work
    // synchronously.
    connect(m_commandsMenu, &QMenu::aboutToShow, this, &ServerTree::fillCommandsMenu);
    // One tick a second moves the server clock in the status line, which no connection signal
    // would do.
    m_statusTimer->setInterval(1000);
    connect(m_statusTimer, &QTimer::timeout, this, &ServerTree::refreshStatus);
    m_statusTimer->start();

    applyFonts();
    // Without profile settings the fonts stay as applyFonts has just set them, and the connection
    // handle stays empty.
    if (ProfileSettings *settings = ProfileSettings::current())
        m_fontSizeConnection = connect(settings, &ProfileSettings::fontSizeChanged, this, &ServerTree::applyFonts);

    // Called once by hand for the server already in the context; the signal connected next covers
    // later changes only.
    onServerChanged();
    connect(m_context.data(), &Context::serverChanged, this, &ServerTree::onServerChanged);
    setAcceptDrops(true);
}

ServerTree::~ServerTree()
{
    // The handle tests false when no settings existed at construction. Disconnecting here stops
    // applyFonts being called while members are torn down; QObject's own clean-up comes only after
    // this class's part is gone.
    if (m_fontSizeConnection)
        disconnect(m_fontSizeConnection);
}

QToolButton *ServerTree::glyphButton(ushort glyph, const QString &toolTip)
{
    auto *button = new QToolButton(this);
    // The glyph is a character code drawn with the icon font, so the text shows as a symbol only
    // while that font is set on the button.
    button->setText(QString(QChar(glyph)));
    button->setToolTip(toolTip);
    button->setFont(AppState::iconFont(ServerButtonPixels));
    return button;
}

QWidget *ServerTree::buildToolRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_serverButton = glyphButton(0x0080, tr("Exploitation Server Menu"));
    m_serverButton->setObjectName(QStringLiteral("icon"));
    m_showingModeButton = glyphButton(0x00A5, tr("Showing Mode"));
    m_sortButton = glyphButton(0x00A1, tr("Sort"));
    m_searchButton = glyphButton(0x0090, tr("Show/Hide Search Box (Ctrl+F)"));
    m_searchButton->setCheckable(true);
    m_commandsButton = glyphButton(0x009A, tr("Commands Menu"));
    // Stays disabled until onCommandsChanged finds a server with at least one command.
    m_commandsButton->setEnabled(false);
    // Shown only once setGroupingsAvailable(true) is called.
    m_showingModeButton->hide();

    buildSortMenu();
    buildShowingModeMenu();
    const QList<QPair<QToolButton *, QMenu *>> menus{{m_serverButton, m_serverMenu},
                                                     {m_showingModeButton, m_showingModeMenu},
                                                     {m_sortButton, m_sortMenu},
                                                     {m_commandsButton, m_commandsMenu}};
    for (const auto &[button, menu] : menus) {
        button->setMenu(menu);
        // With InstantPopup a press opens the menu at once and the button has no action of its
        // own, which is why none of these four is connected to a click. The style sheet below
        // removes the arrow Qt would draw for the menu.
        button->setPopupMode(QToolButton::InstantPopup);
        button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    }

    layout->addWidget(m_serverButton);
    layout->addStretch();
    layout->addWidget(m_showingModeButton);
    layout->addWidget(m_sortButton);
    layout->addWidget(m_searchButton);
    layout->addWidget(m_commandsButton);
    return row;
}

void ServerTree::buildSortMenu()
{
    auto *group = new QActionGroup(m_sortMenu);
    group->setExclusive(true);
    const int sortType = m_context->server().sortType();
    // The number is the sort type as the server record stores it, and onSortChosen reads it back
    // from the action. A record with 2 checks the second entry; a value other than 1 or 2 checks
    // neither.
    const QList<QPair<QString, int>> entries{{tr("Name"), 1}, {tr("Display Code"), 2}};
    for (const auto &[text, data] : entries) {
        QAction *action = m_sortMenu->addAction(text);
        action->setCheckable(true);
        action->setData(data);
        action->setChecked(sortType == data);
        group->addAction(action);
    }
    // The group's triggered signal comes from a user's choice, not from setChecked, so checking
    // the saved entry above does not cause a save.
    connect(group, &QActionGroup::triggered, this, &ServerTree::onSortChosen);
}

void ServerTree::buildShowingModeMenu()
{
    auto *group = new QActionGroup(m_showingModeMenu);
    group->setExclusive(true);
    const int showMode = m_context->server().showMode();
    // The second field is a Display value, while the record stores only 0 or 1. A saved 1
    // therefore checks the entry with data 2, AllSelectionsDisplay, and m_chosenShowingMode
    // becomes 2. The tree itself is not switched here, since the contents are created after the
    // tool row; setGroupingsAvailable does that.
    const QList<std::tuple<QString, int, bool>> entries{{tr("Showing by server"), 0, showMode == 0},
                                                        {tr("Showing by Groups"), 2, showMode == 1}};
    for (const auto &[text, data, checked] : entries) {
        QAction *action = m_showingModeMenu->addAction(text);
        action->setCheckable(true);
        action->setData(data);
        action->setChecked(checked);
        group->addAction(action);
        if (checked)
            m_chosenShowingMode = data;
    }
    connect(group, &QActionGroup::triggered, this, &ServerTree::onShowingModeChosen);
}

// Also runs each time the profile's font size changes, so it must stay repeatable. The icon font
// is set on a button before its size is scaled. The server menu button is left out and keeps the
// font from glyphButton.
void ServerTree::applyFonts()
{
    for (QToolButton *button : {m_sortButton, m_searchButton, m_commandsButton, m_showingModeButton}) {
        button->setFont(AppState::iconFont(BaseFontPixels));
        Utils::setScaledFont(button, BaseFontPixels);
    }
    for (QWidget *widget : std::initializer_list<QWidget *>{m_search, m_commandsMenu, m_sortMenu,
                                                            m_showingModeMenu, m_selectionLabel})
        Utils::setScaledFont(widget, BaseFontPixels);
}

void ServerTree::onSortChosen(QAction *action)
{
    const int sortType = action->data().toInt();
    // Choosing the entry already in force ends here, without a new sort or a write to the profile.
    if (sortType == m_context->server().sortType())
        return;
    m_context->server().setSortType(sortType);
    // The record holds the new order before either tree sorts. The hidden tree is sorted as well,
    // so it is not left in the former order when it is shown.
    m_serverContent->resort();
    m_selectionContent->resort();
    saveServerRecord();
}

void ServerTree::onShowingModeChosen(QAction *action)
{
    m_chosenShowingMode = action->data().toInt();
    // While one grouping is shown the mode waits until it is released.
    if (m_display != OneSelectionDisplay)
        showSelection(OmSelection());
    // Turns the Display value back into the record's form: 2 becomes 1 and 0 stays 0. The record
    // is updated even while a single grouping is shown, so the choice is kept although the view
    // has not changed yet.
    const int showMode = m_chosenShowingMode != 0 ? 1 : 0;
    if (showMode == m_context->server().showMode())
        return;
    m_context->server().setShowMode(showMode);
    saveServerRecord();
}

void ServerTree::onSearchToggled(bool on)
{
    if (on) {
        m_search->show();
        m_search->setFocus(Qt::ShortcutFocusReason);
        m_search->selectAll();
    } else {
        m_search->hide();
        // Clearing emits textChanged with an empty text, which resets the filter in both trees.
        // Without it the rows would stay filtered by a box nobody can see.
        m_search->clear();
    }
}

void ServerTree::onSelectionCount(int count)
{
    // A count is worth showing from two items up: 0 or 1 hides the label, 2 gives "2 items
    // selected".
    if (count < 2) {
        m_selectionLabel->clear();
        m_selectionLabel->hide();
        return;
    }
    m_selectionLabel->setText(tr("%1 items selected").arg(count));
    m_selectionLabel->show();
}

void ServerTree::onCommandsChanged()
{
    // An open menu keeps what it shows; the next opening shows the change.
    m_commandsStale = true;
    bool any = false;
    if (const OmConnection *connection = m_context->connection()) {
        // Walks each server of the site, not only the one connected to. A server without a command
        // list yet is passed over and is picked up by a later call.
        for (const OmConnection *server : connection->connections()) {
            const OmCommands *commands = server->commands();
            if (!commands)
                continue;
            // This slot runs many times for the same lists, so without the unique flag one update
            // would call it more often after each run.
            connect(commands, &OmCommands::updated, this, &ServerTree::onCommandsChanged,
                    Qt::UniqueConnection);
            any = any || commands->count() > 0;
        }
    }
    // The button follows the count at once, even though the menu's entries wait for the next
    // opening.
    m_commandsButton->setEnabled(any);
}

// Does nothing when no change has come since the last build, so reopening the menu costs nothing.
// The entry limit is shared by the servers in the order they are walked.
void ServerTree::fillCommandsMenu()
{
    if (!m_commandsStale)
        return;
    // Lowered even if there is no connection and the menu stays empty; the callback in
    // onServerChanged marks it stale again when a connection is there.
    m_commandsStale = false;
    m_commandsMenu->clear();
    const OmConnection *connection = m_context->connection();
    if (!connection)
        return;
    // With servers of 300, 400 and 50 commands and a limit of 500, the first lists 300 and leaves
    // room for 200. The second lists 200 and adds 200 to leftOut, and the third gets no section
    // and adds 50. The last entry then reports 250.
    int room = MaxMenuCommands;
    int leftOut = 0;
    for (const OmConnection *server : connection->connections()) {
        const OmCommands *commands = server->commands();
        if (!commands || commands->count() == 0)
            continue;
        if (room == 0) {
            leftOut += commands->count();
            continue;
        }
        m_commandsMenu->addSection(server->serverName());
        // Walked in place, as far as the menu has room: nothing of the rest is copied.
        int listed = 0;
        for (const OmCommand &command : *commands) {
            if (listed == room)
                break;
            QAction *action = m_commandsMenu->addAction(command.name());
            // onCommandChosen reads this reference back to know which command to run.
            action->setData(QVariant::fromValue(command.ref()));
            ++listed;
        }
        room -= listed;
        leftOut += commands->count() - listed;
    }
    // The closing entry is disabled and carries no data, so it can neither be chosen nor be taken
    // for a command.
    if (leftOut > 0)
        m_commandsMenu->addAction(tr("%n more commands are not listed", "", leftOut))->setEnabled(false);
}

void ServerTree::onCommandChosen(QAction *action)
{
    // The trigger goes through the context's own connection, whichever server's section the entry
    // stood in; the reference tells which command is meant.
    OmConnection *connection = m_context->connection();
    OmCommands *commands = connection ? connection->commands() : nullptr;
    if (commands && action->data().canConvert<OmCommandRef>())
        commands->trigger(action->data().value<OmCommandRef>(), {});
}

// A selection with an identifier is shown alone; an empty one releases it and returns to the mode
// last chosen in the menu. With "Showing by Groups" chosen, m_display goes from 2 to 1 for a
// single grouping and back to 2 on release. In each branch one tree is hidden before the other is
// shown, so the two never stand side by side.
void ServerTree::showSelection(const OmSelection &selection)
{
    if (!selection.uuid.isEmpty()) {
        m_display = OneSelectionDisplay;
        m_serverContent->hide();
        m_selectionContent->show();
        m_selectionContent->showSelection(selection);
        return;
    }
    if (m_chosenShowingMode == AllSelectionsDisplay) {
        m_serverContent->hide();
        m_selectionContent->show();
        m_selectionContent->showAllSelections();
    } else {
        m_selectionContent->hide();
        m_serverContent->show();
    }
    // m_chosenShowingMode is only ever 0 or 2, so OneSelectionDisplay is set nowhere but in the
    // branch above.
    m_display = m_chosenShowingMode;
}

void ServerTree::setGroupingsAvailable(bool available)
{
    m_showingModeButton->setVisible(available);
    // A panel saved by groupings opens by server and changes over here, once groupings are known
    // to be available. The empty selection makes showSelection use the mode that
    // buildShowingModeMenu took from the record.
    if (available && m_context->server().showMode() == 1)
        showSelection(OmSelection());
}

void ServerTree::setEmptyCellCount(int count)
{
    m_serverContent->setEmptyCellCount(count);
    m_selectionContent->setEmptyCellCount(count);
}

void ServerTree::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int width = event->size().width();
    // A width of zero is not stored, and an unchanged width, such as when only the height changes,
    // ends here before the saved list is read.
    if (width <= 0 || !m_context || width == m_context->server().treeWidth())
        return;
    m_context->server().setTreeWidth(width);
    saveServerRecord();
}

void ServerTree::saveServerRecord()
{
    ProfileSettings *settings = ProfileSettings::current();
    if (!settings)
        return;
    // The saved entry of this server is rewritten where it stands, found by its identifier: the
    // saved order and a namesake stay. This runs on every resize, so an unchanged record is not
    // written.
    OmServerList servers = settings->valueAs<OmServerList>(ProfileSettings::Servers);
    // The caller must have put its change into the context's record already, as that is what gets
    // compared and copied. A negative index means the server is not in the saved list, and it is
    // not added.
    const int index = indexOfServerId(servers, m_context->server().id());
    if (index < 0 || sameAsSaved(servers.at(index), m_context->server()))
        return;
    servers[index] = m_context->server();
    // The setting holds the whole list as one value, so a single changed entry means writing them
    // all back. The shell is then asked to schedule the save, if there is one.
    settings->setValue(ProfileSettings::Servers, QVariant::fromValue(servers));
    if (ClientShell *shell = ClientShell::instance())
        shell->scheduleSave();
}

void ServerTree::onServerChanged()
{
    // Unique connections: a change of the record never adds a second handler per signal.
    const QPointer<ServerTree> self(this);
    // The callback holds a guarded pointer instead of this, so if it runs after the panel is
    // destroyed it returns before touching anything. Qt can recognise duplicates only for member
    // functions, so these handlers must not become lambdas.
    m_context->withConnection([self](OmConnection *connection) {
        if (!self)
            return;
        connect(connection, &OmConnection::stateChanged, self.data(), &ServerTree::refreshStatus,
                Qt::UniqueConnection);
        // What the menu lists may have changed: it is built again when it next opens, never on
        // the status clock nor at each change of state (a site's commands are thousands).
        connect(connection, &OmConnection::stateChanged, self.data(), &ServerTree::onCommandsChanged,
                Qt::UniqueConnection);
        connect(connection, &OmConnection::nodesAdded, self.data(), &ServerTree::onCommandsChanged,
                Qt::UniqueConnection);
        connect(connection, &OmConnection::nodesRemoved, self.data(), &ServerTree::onCommandsChanged,
                Qt::UniqueConnection);
        connect(connection, &OmConnection::refusedDocumentsChanged, self.data(),
                &ServerTree::refreshStatus, Qt::UniqueConnection);
        self->refreshStatus();
        self->onCommandsChanged();
    });
    if (OmConnectionCreator *creator = m_context->connectionCreator()) {
        connect(creator, &OmConnectionCreator::stateChanged, this, &ServerTree::refreshStatus,
                Qt::UniqueConnection);
    }
    // Needed beside the call in the callback: with no connection yet, the line still has to tell
    // what the creator is doing.
    refreshStatus();
    const QString background =
        QStringLiteral("background-color:%1;").arg(m_context->server().colorInfo().color.name());
    // The server's own colour marks both the status bar and the count of selected items, and is
    // applied again whenever the record changes.
    m_statusBar->setStyleSheet(background);
    m_selectionLabel->setStyleSheet(background);
    setStyleSheet(QStringLiteral("QStatusBar::item { border: 0px}"));
}

// Picks one message by rank: reconnecting, then an error, then refused documents, then the plain
// state with the clock. Without a connection the creator's state or error is told instead. It runs
// every second as well as on signals, so it must stay cheap.
void ServerTree::refreshStatus()
{
    QString text;
    bool red = false;
    if (const OmConnection *connection = m_context->connection()) {
        // Stored credentials that could not be deciphered are why a refused login failed; any
        // other failure tells its own cause.
        const bool unreadLogin = connection->error() == OmConnection::AuthenticationError
                              && m_context->server().hasUnreadCredentials();
        const QString cause = unreadLogin ? tr("The stored credentials could not be read")
                                          : connection->errorString();
        // A connection that is tried again says so, beside the failure's cause; one still
        // connected without an error is being bridged silently. A refused login stays an error:
        // trying again does not mend it.
        const bool silent = connection->state() == OmConnection::Connected && !connection->hasError();
        const bool refused = connection->error() == OmConnection::AuthenticationError;
        // When a connection is retried while its state is still Connected and it has no error,
        // silent is true and this branch is skipped, so the operator goes on seeing the state and
        // the clock.
        if (connection->isReconnecting() && !silent && !refused) {
            text = connection->hasError() ? tr("Reconnecting - %1").arg(cause) : tr("Reconnecting");
            red = connection->hasError();
        } else if (connection->hasError()) {
            text = tr("Error: %1").arg(cause);
            red = true;
        } else if (!connection->refusedDocuments().isEmpty()) {
            // A document refused (a list past its bounds) leaves the site without what it holds:
            // the operator reads why here, not only in the log.
            text = tr("Warning: %1")
                       .arg(connection->refusedDocuments().replace(QLatin1Char('\n'),
                                                                   QLatin1String("; ")));
            red = true;
        } else {
            text = connection->stateString();
            if (connection->state() == OmConnection::Connected) {
                const ProfileSettings *settings = ProfileSettings::current();
                const QString dateFormat =
                    settings ? settings->value(ProfileSettings::DateFormat, QStringLiteral("dd/MM/yyyy")).toString()
                             : QStringLiteral("dd/MM/yyyy");
                // Takes this machine's time in UTC, moves it to the server's zone and subtracts
                // the offset in milliseconds. At 12:00:00 UTC, with a zone two hours ahead and an
                // offset of 5000, it shows 13:59:55.
                const QDateTime clock = QDateTime::currentDateTimeUtc()
                                            .toTimeZone(connection->timeZone())
                                            .addMSecs(-connection->serverTimeOffset());
                text += clock.toString(QStringLiteral(" - %1 HH:mm:ss").arg(dateFormat));
            }
        }
        // The padlock depends only on whether the list of trusted certificates is empty, not on
        // the connection's state or error.
        m_statusButton->setIcon(QIcon(connection->trustedCertificates().isEmpty()
                                          ? QStringLiteral(":/images/lock-open.svg")
                                          : QStringLiteral(":/images/lock.svg")));
        m_statusButton->show();
    } else {
        m_statusButton->hide();
        if (const OmConnectionCreator *creator = m_context->connectionCreator()) {
            switch (creator->error()) {
            case OmConnectionCreator::NoError:
                // An idle creator without an error leaves the text empty on purpose, and the
                // fallback below then reads "Unconnected".
                if (creator->state() != OmConnectionCreator::Idle)
                    text = tr("Connecting...");
                break;
            case OmConnectionCreator::NetworkError:
                text = tr("Error: %1").arg(tr("Server not found"));
                red = true;
                break;
            case OmConnectionCreator::UnexpectedReply:
                text = tr("Error: %1").arg(tr("Server version not supported"));
                red = true;
                break;
            default:
                text = tr("Error: %1").arg(tr("Unknown error"));
                red = true;
                break;
            }
        }
    }
    // Reached with an empty text when there is neither a connection nor a creator, or when the
    // creator is idle.
    if (text.isEmpty()) {
        text = tr("Unconnected");
        red = true;
    }
    m_statusLabel->setText(text);
    // A pure red reads at 3.6:1 on the dark status bar; this lighter red at 5:1. A style sheet set
    // again re-polishes the label: only a change of colour sets it.
    const QString style = QStringLiteral("QLabel { color : %1; }").arg(red ? "#ff6666" : "white");
    if (m_statusLabel->styleSheet() != style)
        m_statusLabel->setStyleSheet(style);
}
