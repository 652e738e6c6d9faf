#include "windows/mainwindow.h"

#include "cells/detachabletabbar.h"
#include "connection/omconnection.h"
#include "core/appstate.h"
#include "core/configfolders.h"
#include "core/utils.h"
#include "exports/downloadwindow.h"
#include "model/groupcontent.h"
#include "model/omgroup.h"
#include "model/ommap.h"
#include "mosaic/groupdialog.h"
#include "mosaic/groupwidget.h"
#include "mosaic/groupwidgetwrapper.h"
#include "profiles/globalsettings.h"
#include "profiles/keysfile.h"
#include "profiles/omdesklist.h"
#include "profiles/profile.h"
#include "profiles/profileauthdialog.h"
#include "profiles/profilesettings.h"
#include "profiles/servers/omcolorinfoserver.h"
#include "profiles/servers/omserverlist.h"
#include "servertree/datetimedialog.h"
#include "servertree/imagedialog.h"
#include "servertree/omserverinfo.h"
#include "servertree/regexplistdialog.h"
#include "servertree/selectionlistdialog.h"
#include "servertree/serverdialog.h"
#include "servertree/servertab.h"
#include "servertree/serverwidget.h"
#include "servertree/serverwidgettab.h"
#include "servertree/websitedialog.h"
#include "session/clientshell.h"
#include "session/context.h"
#include "settingsdialog/settingsdialog.h"
#include "windows/aboutdialog.h"
#include "windows/configarchive.h"
#include "windows/createshortcutdialog.h"
#include "windows/deskdialog.h"
#include "windows/detachedstart.h"
#include "windows/helpwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QtConcurrent/QtConcurrentRun>
#include <QVBoxLayout>

namespace {

void scheduleSave()
{
    if (ClientShell *shell = ClientShell::instance())
        shell->scheduleSave();
}

QList<MainWindow *> shellWindows()
{
    ClientShell *shell = ClientShell::instance();
    return shell ? shell->mainWindows() : QList<MainWindow *>();
}

// While another instance holds the profile file, this one only reads it.
bool isReadOnly()
{
    const ProfileSettings *profile = ProfileSettings::current();
    return profile && !profile->file().fileName().isEmpty() && !profile->file().holdsLock();
}

bool isProfileLocked()
{
    const ProfileSettings *profile = ProfileSettings::current();
    return profile && KeysFile::instance()->isLocked(profile->profileName());
}

QString readOnlyText(const QString &text)
{
    return QStringLiteral("%1%2").arg(MainWindow::tr("(RO) "), text);
}

OmServerList savedServers()
{
    const ProfileSettings *profile = ProfileSettings::current();
    return profile ? profile->valueAs<OmServerList>(ProfileSettings::Servers) : OmServerList();
}

OmDeskList savedDesks()
{
    const ProfileSettings *profile = ProfileSettings::current();
    return profile ? profile->valueAs<OmDeskList>(ProfileSettings::Desks) : OmDeskList();
}

GroupWidget *groupWidgetOf(ServerTab *tab)
{
    ServerWidget *pane = tab ? tab->widget() : nullptr;
    return pane ? pane->groupWidget() : nullptr;
}

} // namespace

MainWindow::MainWindow()
{
    setupUi();
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowFullscreenButtonHint, false);
    if (const ProfileSettings *profile = ProfileSettings::current();
        profile && profile->valueAs<bool>(ProfileSettings::StayOnTop))
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    connect(this, &OmWindow::shownChanged, this, [] { scheduleSave(); });
    connect(this, &OmWindow::shownChanged, this, [this] { Utils::invokeLater(this, SLOT(setHeadVisibility()), 10); });
    if (ClientShell *shell = ClientShell::instance())
        shell->addWindow(this);
    m_loading = false;
}

MainWindow::~MainWindow()
{
    disconnect(m_fontSizeConnection);
    ClientShell *shell = ClientShell::instance();
    if (!shell)
        return;
    if (shell->mainWindows().size() > 1) {
        shell->scheduleSave();
        shell->raiseNextWindow(this);
        shell->removeWindow(this);
    } else {
        // The last main window ends the session.
        shell->removeWindow(this);
        QCoreApplication::quit();
    }
}

void MainWindow::setupUi()
{
    createMainMenu();
    createServersMenu();
    createTabMenu();

    auto *menuButton = new QToolButton(this);
    menuButton->setObjectName(QStringLiteral("omcl-button"));
    menuButton->setText(tr("&Ormelian Client"));
    menuButton->setMenu(m_mainMenu);
    menuButton->setPopupMode(QToolButton::InstantPopup);

    auto *addButton = new QToolButton(this);
    addButton->setObjectName(QStringLiteral("more"));
    addButton->setFont(AppState::iconFont(13));
    addButton->setText(QString(QChar(0x008F)));
    addButton->setMenu(m_serversMenu);
    addButton->setToolTip(tr("Add a new server"));
    addButton->setPopupMode(QToolButton::InstantPopup);

    m_tabBar = new DetachableTabBar(this);
    m_tabBar->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tabBar->hide();
    connect(m_tabBar, &QWidget::customContextMenuRequested, this, &MainWindow::showTabMenu);
    connect(m_tabBar, &DetachableTabBar::tabAttachRequested, this, [this](DetachableTabBar *other, int index) {
        auto *source = other ? qobject_cast<MainWindow *>(other->window()) : nullptr;
        if (source)
            takeTab(source, index);
    });
    connect(m_tabBar, &DetachableTabBar::tabAttachRequested, this, [] { scheduleSave(); });
    connect(m_tabBar, &DetachableTabBar::tabDetachRequested, this, &MainWindow::detachTab);
    connect(m_tabBar, &DetachableTabBar::tabDetachRequested, this, [] { scheduleSave(); });
    connect(m_tabBar, &QTabBar::currentChanged, this, [] { scheduleSave(); });
    connect(m_tabBar, &QTabBar::currentChanged, this, &MainWindow::updateTitle);
    connect(m_tabBar, &QTabBar::tabMoved, this, [] { scheduleSave(); });

    m_stack = new QStackedWidget(this);
    connect(m_tabBar, &QTabBar::currentChanged, m_stack, &QStackedWidget::setCurrentIndex);
    // Pages keep the order of the tabs.
    connect(m_tabBar, &QTabBar::tabMoved, this, [this](int from, int to) {
        QWidget *page = m_stack->widget(from);
        const bool current = m_stack->currentWidget() == page;
        m_stack->removeWidget(page);
        m_stack->insertWidget(to, page);
        if (current)
            m_stack->setCurrentWidget(page);
    });

    auto *helpButton = new QToolButton(this);
    helpButton->setIcon(QIcon(QStringLiteral(":/images/help.png")));
    helpButton->setToolTip(tr("Help"));
    connect(helpButton, &QToolButton::clicked, this, [] {
        HelpWindow *help = HelpWindow::instance();
        help->show();
        help->raise();
        help->activateWindow();
    });

    m_header = new QWidget(this);
    auto *headerLayout = new QHBoxLayout(m_header);
    headerLayout->setContentsMargins(4, 4, 4, 0);
    headerLayout->setSpacing(4);
    headerLayout->addWidget(menuButton);
    headerLayout->addSpacing(16);
    headerLayout->addWidget(m_tabBar);
    headerLayout->addWidget(addButton);
    headerLayout->addStretch();
    headerLayout->addWidget(helpButton);

    // No OpenGL child: the video cells paint into the window as plain widgets, and one such
    // child would make every paint of the window an OpenGL composition.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A small window (an alarm pop-up in a corner) may be narrower than the header's buttons.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(m_header);
    layout->addWidget(m_stack);

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const int width = screen->geometry().width() * 70 / 100;
        resize(width, int(width / 1.7777777777777777));
    }
    updateTitle();

    m_fontSizes.insert(menuButton, 12);
    for (QWidget *widget : {static_cast<QWidget *>(addButton), static_cast<QWidget *>(m_mainMenu),
                            static_cast<QWidget *>(m_serversMenu), static_cast<QWidget *>(m_tabMenu),
                            static_cast<QWidget *>(m_desksMenu), static_cast<QWidget *>(m_configMenu),
                            static_cast<QWidget *>(m_tabBar)})
        m_fontSizes.insert(widget, 11);
    applyFontSizes();
    if (ProfileSettings *profile = ProfileSettings::current())
        m_fontSizeConnection = connect(profile, &ProfileSettings::fontSizeChanged, this, &MainWindow::applyFontSizes);
}

void MainWindow::applyFontSizes()
{
    // Only the pixel size changes: the add-server button keeps its glyph font.
    for (auto it = m_fontSizes.cbegin(); it != m_fontSizes.cend(); ++it)
        Utils::setScaledFont(it.key(), it.value());
}

// Tabs ------------------------------------------------------------------------------------------

int MainWindow::insertServerTab(ServerTab *tab)
{
    if (!tab)
        return -1;
    tab->setWindow(this);
    const int index = m_tabBar->count();
    connect(tab, &ServerTab::titleChanged, this, [this, tab] { updateTabTitle(tab); });
    connect(tab, &ServerTab::contentTitleChanged, this, &MainWindow::updateTitle);
    connect(tab, &ServerTab::contentTitleChanged, this, [] { scheduleSave(); });
    connect(tab, &ServerTab::closeTabRequested, this, [this, tab] { closeTab(tab); });
    m_stack->addWidget(tab);
    m_tabBar->addTab(tab->title());
    m_tabBar->setTabData(index, QVariant::fromValue(tab->server().colorInfo()));
    m_tabBar->setCurrentIndex(index);
    m_stack->setCurrentIndex(index);
    m_tabBar->show();
    return index;
}

int MainWindow::addServerTab(const OmServer &server)
{
    return insertServerTab(ServerWidgetTab::createForServer(server, this));
}

ServerTab *MainWindow::serverTab(int index) const
{
    return qobject_cast<ServerTab *>(m_stack->widget(index));
}

ServerTab *MainWindow::currentServerTab() const
{
    return serverTab(currentTabIndex());
}

int MainWindow::tabCount() const
{
    return m_tabBar->count();
}

int MainWindow::currentTabIndex() const
{
    return m_tabBar->currentIndex();
}

void MainWindow::setCurrentTabIndex(int index)
{
    m_tabBar->setCurrentIndex(index);
}

int MainWindow::indexOfServerTab(QWidget *tab) const
{
    return tab ? m_stack->indexOf(tab) : -1;
}

ServerTab *MainWindow::removeTab(int index)
{
    ServerTab *tab = serverTab(index);
    if (!tab)
        return nullptr;
    // The tab keeps its panel and connections; only this window lets go of it.
    disconnect(tab, nullptr, this, nullptr);
    m_tabBar->removeTab(index);
    m_stack->removeWidget(tab);
    if (m_tabBar->count() == 0)
        m_tabBar->hide();
    return tab;
}

void MainWindow::closeTab(QWidget *tab)
{
    const int index = indexOfServerTab(tab);
    if (index < 0)
        return;
    m_tabBar->removeTab(index);
    if (m_tabBar->count() == 0)
        m_tabBar->hide();
    m_stack->removeWidget(tab);
    // Until it is deleted, the closed tab belongs to no window.
    if (auto *serverTab = qobject_cast<ServerTab *>(tab))
        serverTab->setWindow(nullptr);
    tab->deleteLater();
}

void MainWindow::closeAllTabs()
{
    while (m_stack->count() > 0)
        closeTab(m_stack->widget(0));
}

void MainWindow::closeTabsOfServer(const OmServer &server)
{
    // By identity: the tab's record may have changed since (a camera's settings, a new name).
    for (int i = m_stack->count() - 1; i >= 0; --i) {
        if (ServerTab *tab = serverTab(i); tab && tab->server().id() == server.id())
            closeTab(tab);
    }
}

void MainWindow::showNextTab()
{
    if (tabCount() > 1)
        setCurrentTabIndex((currentTabIndex() + 1) % tabCount());
}

void MainWindow::takeTab(MainWindow *source, int index)
{
    if (!source)
        return;
    ServerTab *tab = source->removeTab(index);
    if (!tab)
        return;
    tab->setParent(nullptr);
    insertServerTab(tab);
    if (source != this && source->tabCount() == 0)
        source->deleteLater();
}

void MainWindow::detachTab(int index)
{
    if (!serverTab(index))
        return;
    auto *window = new MainWindow;
    ServerTab *tab = removeTab(index);
    tab->setParent(nullptr);
    window->insertServerTab(tab);
    window->move(QCursor::pos());
    window->show();
}

void MainWindow::updateTabTitle(ServerTab *tab)
{
    const int index = indexOfServerTab(tab);
    if (index < 0)
        return;
    m_tabBar->setTabData(index, QVariant::fromValue(tab->server().colorInfo()));
    m_tabBar->setTabText(index, tab->title());
}

// Window ----------------------------------------------------------------------------------------

void MainWindow::updateTitle()
{
    const QString name = QGuiApplication::applicationDisplayName();
    QString title;
    const ServerTab *tab = currentServerTab();
    if (m_loading)
        title = tr("Loading in progress - %1").arg(name);
    else if (tab && !tab->contentTitle().isEmpty())
        title = QStringLiteral("%1 @ %2 - %3 - %4").arg(tab->userName(), tab->title(), tab->contentTitle(), name);
    else if (tab)
        title = QStringLiteral("%1 @ %2 - %3").arg(tab->userName(), tab->title(), name);
    else
        title = name;

    if (isReadOnly()) {
        title += QStringLiteral("         -%1-").arg(tr("Read Only"));
        applyReadOnlyMarks();
    }
    setWindowTitle(title);
}

void MainWindow::applyReadOnlyMarks()
{
    m_configMenu->setEnabled(false);
    m_configMenu->setTitle(readOnlyText(tr("Import/Export Config")));
    if (QAction *save = m_desksMenu->actions().value(0)) {
        save->setEnabled(false);
        save->setText(readOnlyText(tr("Save current desk...")));
    }
    m_newServerAction->setEnabled(false);
    m_newServerAction->setText(readOnlyText(tr("&New Server...")));
    m_optionsAction->setEnabled(false);
    m_optionsAction->setText(readOnlyText(tr("&Options...")));
    if (QAction *add = m_serversMenu ? m_serversMenu->actions().value(0) : nullptr) {
        add->setEnabled(false);
        add->setText(readOnlyText(tr("&New Server...")));
    }
}

QRect MainWindow::headerHotZone() const
{
    QRect zone = geometry();
    zone.setBottom(zone.top() + (m_header->isVisible() ? 249 : 1));
    return zone;
}

void MainWindow::setHeadVisibility()
{
    if (!isFullScreen()) {
        m_header->show();
        return;
    }
    m_header->setVisible(headerHotZone().contains(QCursor::pos()));
}

void MainWindow::joystickButtonPressed(int button)
{
    if (GroupWidget *group = groupWidgetOf(currentServerTab()))
        group->onJoystickButton(button);
}

void MainWindow::joystickAxesMoved(int x, int y, int z)
{
    if (GroupWidget *group = groupWidgetOf(currentServerTab()))
        group->onJoystickAxes(x, y, z);
}

bool MainWindow::confirmQuit()
{
    QMessageBox box(QMessageBox::NoIcon, tr("Exit"), tr("Do you want to quit the application ?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setWindowIcon(QIcon(QStringLiteral(":/images/about")));
    return box.exec() == QMessageBox::Yes;
}

void MainWindow::changeEvent(QEvent *event)
{
    OmWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        if (ServerTab *tab = currentServerTab())
            tab->setActive(isActiveWindow());
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (shellWindows().size() > 1 || m_quitting || confirmQuit())
        event->accept();
    else
        event->ignore();
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    OmWindow::moveEvent(event);
    scheduleSave();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    OmWindow::resizeEvent(event);
    scheduleSave();
}

// Saved state -----------------------------------------------------------------------------------

QJsonValue MainWindow::saveToJson() const
{
    QJsonObject state;
    if (tabCount() == 0)
        return state;
    state.insert(QStringLiteral("currentIndex"), currentTabIndex());
    state.insert(QStringLiteral("geometry"), QString::fromLatin1(saveGeometry().toBase64()));
    state.insert(QStringLiteral("windowState"), int(windowState()));
    QJsonArray tabs;
    for (int i = 0; i < tabCount(); ++i) {
        if (const ServerTab *tab = serverTab(i))
            tabs.append(tab->saveState());
    }
    state.insert(QStringLiteral("tabs"), tabs);
    return state;
}

void MainWindow::restoreFromJson(const QJsonValue &value)
{
    m_loading = true;
    updateTitle();
    closeAllTabs();
    const QJsonObject state = value.toObject();
    const int currentIndex = state.value(QStringLiteral("currentIndex")).toInt(0);
    const QByteArray geometry =
        QByteArray::fromBase64(state.value(QStringLiteral("geometry")).toString().toLatin1());
    const int windowStateBits = state.value(QStringLiteral("windowState")).toInt(0);
    const QJsonArray tabs = state.value(QStringLiteral("tabs")).toArray();

    QList<ServerTab *> kept;
    QList<QJsonValue> panels;
    // The saved current tab, counted among the kept ones; a dropped one gives way to the kept tab
    // that followed it (or the last kept one).
    int keptCurrent = -1;
    for (int i = 0; i < tabs.size(); ++i) {
        const QJsonValue element = tabs.at(i);
        ServerTab *tab = ServerWidgetTab::create(this);
        if (!tab->restoreState(element)) {
            tab->deleteLater();
            continue;
        }
        if (keptCurrent < 0 && i >= currentIndex)
            keptCurrent = int(kept.size());
        insertServerTab(tab);
        kept.append(tab);
        panels.append(element.toObject().value(QStringLiteral("serverWidget")));
        // Until its panel is restored, the tab's mosaic area says it is loading.
        if (ServerWidget *pane = tab->widget())
            pane->frame()->showLoading();
    }
    if (keptCurrent >= 0 && keptCurrent < kept.size())
        setCurrentTabIndex(keptCurrent);
    // Panels are restored once every tab exists and the current one is chosen.
    for (int i = 0; i < kept.size(); ++i) {
        if (ServerWidget *pane = kept.at(i)->widget())
            pane->restoreState(panels.at(i));
    }
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    setWindowState(Qt::WindowStates(windowStateBits));
    m_loading = false;
    updateTitle();
}

QJsonValue MainWindow::convertLegacyDesk(const QByteArray &bytes)
{
    QDataStream stream(bytes);
    quint32 version = 0;
    stream >> version;
    if (stream.status() != QDataStream::Ok || version <= 0x1FFFF)
        return QJsonObject();
    stream.setVersion(QDataStream::Qt_5_0);
    qint32 tabCount = 0;
    stream >> tabCount;
    // Every tab takes at least its four length bytes: a larger count is a damaged state.
    if (stream.status() != QDataStream::Ok || tabCount < 0 || tabCount > stream.device()->bytesAvailable() / 4)
        return QJsonObject();
    QJsonArray tabs;
    for (qint32 i = 0; i < tabCount; ++i) {
        QByteArray tab;
        stream >> tab;
        if (stream.status() != QDataStream::Ok)
            return QJsonObject();
        tabs.append(ServerTab::stateFromLegacy(tab));
    }
    qint32 currentIndex = 0;
    QByteArray geometry;
    qint32 windowState = 0;
    stream >> currentIndex >> geometry >> windowState;
    if (stream.status() != QDataStream::Ok)
        return QJsonObject();
    QJsonObject state;
    state.insert(QStringLiteral("tabs"), tabs);
    state.insert(QStringLiteral("currentIndex"), currentIndex);
    state.insert(QStringLiteral("geometry"), QString::fromLatin1(geometry.toBase64()));
    state.insert(QStringLiteral("windowState"), windowState);
    return state;
}

// Menus -----------------------------------------------------------------------------------------

void MainWindow::createMainMenu()
{
    m_mainMenu = new QMenu(this);
    m_newServerAction = m_mainMenu->addAction(tr("&New Server..."), this, &MainWindow::newServer);
    m_newServerAction->setEnabled(!isProfileLocked());
    DownloadWindow *downloads = DownloadWindow::instance();
    m_mainMenu->addAction(tr("Show Previous &Downloads..."), this, [this, downloads] { downloads->present(this); });
    m_mainMenu->addSeparator();
    m_desksMenu = m_mainMenu->addMenu(tr("&Desks"));
    m_configMenu = m_mainMenu->addMenu(tr("Import/Export Config"));
    m_configMenu->addAction(tr("Import"), this, &MainWindow::importConfig);
    m_configMenu->addAction(tr("Export"), this, &MainWindow::exportConfig);
    m_mainMenu->addAction(tr("Export Logs"), this, &MainWindow::exportLogs);
    m_mainMenu->addSeparator();
    m_optionsAction = m_mainMenu->addAction(tr("&Options..."), this, &MainWindow::showOptions);
    m_mainMenu->addAction(tr("&About Ormelian Client..."), this, [this] {
        AboutDialog about(this);
        about.exec();
    });
    m_mainMenu->addSeparator();
    m_mainMenu->addAction(tr("Switch Profile..."), this, &MainWindow::switchProfile);
    m_mainMenu->addAction(tr("&Quit"), this, &MainWindow::onQuitTriggered);
    updateDesksMenu();
    if (ProfileSettings *profile = ProfileSettings::current())
        connect(profile, &ProfileSettings::desksChanged, this, &MainWindow::updateDesksMenu);
}

void MainWindow::updateDesksMenu()
{
    m_desksMenu->clear();
    m_desksMenu->addAction(tr("Save current desk..."), this, &MainWindow::saveCurrentDesk);
    const OmDeskList desks = savedDesks();
    QAction *shortcut = m_desksMenu->addAction(tr("Create shortcut to one of the desks..."), this,
                                               [this] { CreateShortcutDialog::createDeskShortcut(this); });
    shortcut->setEnabled(!desks.isEmpty());
    m_desksMenu->addSeparator();
    for (const OmDesk &desk : desks.sortedByName())
        m_desksMenu->addAction(desk.name, this, &MainWindow::openDesk);
    // A rebuilt menu carries the read-only marks again.
    if (isReadOnly() && m_optionsAction)
        applyReadOnlyMarks();
}

void MainWindow::createServersMenu()
{
    m_serversMenu = new QMenu(this);
    updateServersMenu();
    if (ProfileSettings *profile = ProfileSettings::current())
        connect(profile, &ProfileSettings::serversChanged, this, &MainWindow::updateServersMenu);
}

void MainWindow::updateServersMenu()
{
    m_serversMenu->clear();
    QAction *add = m_serversMenu->addAction(tr("New Server..."), this, &MainWindow::newServer);
    add->setEnabled(!isProfileLocked());
    if (isReadOnly()) {
        add->setEnabled(false);
        add->setText(readOnlyText(tr("&New Server...")));
    }
    m_serversMenu->addSeparator();
    for (const OmServer &server : savedServers()) {
        QAction *entry = m_serversMenu->addAction(server.name(), this, &MainWindow::openServer);
        entry->setData(server.id());
    }
}

void MainWindow::createTabMenu()
{
    m_tabMenu = new QMenu(this);
    m_tabMenu->addAction(tr("Close tab"), this, [this] {
        if (ServerTab *tab = clickedTab())
            closeTab(tab);
    });
    // Opened with the credentials the server's pages log in with; the address is never logged.
    m_tabMenu->addAction(tr("DE-Zezura administration interface"), this, [this] {
        const ServerTab *tab = clickedTab();
        const QSharedPointer<Context> context = tab ? tab->context() : QSharedPointer<Context>();
        if (context && context->connection())
            QDesktopServices::openUrl(context->connection()->webInterfaceUrl());
    });
    m_createMapAction = m_tabMenu->addAction(tr("Create Map"), this, &MainWindow::createMap);
    m_createMosaicAction = m_tabMenu->addAction(tr("Create Mosaic"), this, &MainWindow::createMosaic);
    QMenu *widgets = m_tabMenu->addMenu(tr("Create Widget"));
    widgets->addAction(tr("Website"), this, [] {
        WebSiteDialog dialog;
        dialog.exec();
    });
    widgets->addAction(tr("Image"), this, [] {
        ImageDialog dialog;
        dialog.exec();
    });
    widgets->addAction(tr("Date"), this, [] {
        DateTimeDialog dialog;
        dialog.exec();
    });
    m_fontSizes.insert(widgets, 11);
    m_editSortingCriteriasAction = m_tabMenu->addAction(tr("Edit sorting criterias"), this, [this] {
        const ServerTab *tab = clickedTab();
        if (const QSharedPointer<Context> context = tab ? tab->context() : QSharedPointer<Context>()) {
            RegExpListDialog dialog(context->connection());
            dialog.exec();
        }
    });
    m_editGroupsAction = m_tabMenu->addAction(tr("Edit Groups"), this, [this] {
        const ServerTab *tab = clickedTab();
        if (const QSharedPointer<Context> context = tab ? tab->context() : QSharedPointer<Context>()) {
            SelectionListDialog dialog(context);
            dialog.exec();
        }
    });
    m_tabMenu->addAction(tr("Joystick"), this, &MainWindow::showServerJoystick);
    m_tabMenu->addSeparator();
    m_serverInfoAction = m_tabMenu->addAction(tr("Information about the DE-Zezura"), this, [this] {
        const ServerTab *tab = clickedTab();
        const QSharedPointer<Context> context = tab ? tab->context() : QSharedPointer<Context>();
        OmServerInfo info(context ? context->connection() : nullptr);
        info.exec();
    });
    m_editServerAction = m_tabMenu->addAction(tr("Change DE-Zezura connection settings"), this,
                                              &MainWindow::editServerSettings);
    m_editServerAction->setEnabled(!isProfileLocked());
    if (isReadOnly()) {
        m_editServerAction->setEnabled(false);
        m_editServerAction->setText(readOnlyText(tr("Change DE-Zezura connection settings")));
    }
}

ServerTab *MainWindow::clickedTab() const
{
    return serverTab(m_tabMenuIndex);
}

void MainWindow::prepareTabMenu(int index)
{
    m_tabMenuIndex = index;
    const ServerTab *tab = clickedTab();
    const QSharedPointer<Context> context = tab ? tab->context() : QSharedPointer<Context>();
    const OmConnection *connection = context ? context->connection() : nullptr;
    if (connection) {
        const bool administrator = connection->isAdministrator();
        m_createMapAction->setVisible(connection->hasMaps());
        m_createMapAction->setEnabled(administrator);
        m_createMosaicAction->setVisible(connection->offers(OmConnection::GroupsManagement));
        m_createMosaicAction->setEnabled(connection->offers(OmConnection::ObjectsEditing) && administrator);
        m_editSortingCriteriasAction->setVisible(connection->hasRegExps());
        m_editSortingCriteriasAction->setEnabled(administrator);
        m_editGroupsAction->setVisible(connection->hasSelections());
        m_editGroupsAction->setEnabled(administrator);
        if (!connection->isConnected()) {
            // Whether the server has maps and mosaics to create is known once it is logged in:
            // until then (a login refused, a server out of reach) the two entries keep their
            // places, disabled, so that the entries below them do not move up under the pointer.
            for (QAction *action : {m_createMapAction, m_createMosaicAction}) {
                action->setVisible(true);
                action->setEnabled(false);
            }
        }
    } else {
        for (QAction *action : {m_createMapAction, m_createMosaicAction, m_editSortingCriteriasAction,
                                m_editGroupsAction}) {
            action->setVisible(false);
            action->setEnabled(false);
        }
    }
    m_serverInfoAction->setEnabled(connection != nullptr);
}

void MainWindow::showTabMenu(const QPoint &pos)
{
    const int index = m_tabBar->tabAt(pos);
    if (index < 0)
        return;
    prepareTabMenu(index);
    m_tabMenu->exec(m_tabBar->mapToGlobal(pos));
    m_tabMenuIndex = -1;
}

// Commands --------------------------------------------------------------------------------------

void MainWindow::newServer()
{
    OmServer server;
    if (ServerDialog::editServer(&server, nullptr, nullptr) != ServerDialog::Accepted)
        return;
    addServerTab(server);
    if (ProfileSettings *profile = ProfileSettings::current())
        profile->addServer(server);
    if (GlobalSettings *global = GlobalSettings::instance())
        global->addServer(server);
    scheduleSave();
}

void MainWindow::openServer()
{
    const auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const OmServer server = serverValueById(savedServers(), action->data().toUuid());
    if (!server.isNull())
        addServerTab(server);
}

void MainWindow::openDesk()
{
    const auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const OmDesk desk = savedDesks().deskByName(action->text());
    if (desk.isNull())
        return;
    // After the menu has closed: the arrangement that replaces this window is built then.
    Utils::callLater([desk] {
        if (ClientShell *shell = ClientShell::instance())
            shell->restoreDesk(desk.state);
    });
}

void MainWindow::saveCurrentDesk()
{
    ProfileSettings *profile = ProfileSettings::current();
    ClientShell *shell = ClientShell::instance();
    if (!profile || !shell)
        return;
    OmDeskList desks = savedDesks();
    OmDesk desk;
    bool fullScreen = false;
    if (!DeskDialog::getDesk(desks, desk, fullScreen, this))
        return;
    desk.state = shell->deskState(fullScreen);
    const int index = desks.indexOfName(desk.name);
    if (index >= 0) {
        desk.id = desks.at(index).id;
        desks[index] = desk;
    } else {
        desk.id = QUuid::createUuid();
        desks.append(desk);
    }
    profile->setValue(ProfileSettings::Desks, QVariant::fromValue(desks));
}

void MainWindow::exportFolder(const QString &folder, const QString &suggestedName, const QString &title)
{
    const QString path = QFileDialog::getSaveFileName(nullptr, title, suggestedName, QStringLiteral("*.zip"));
    if (!path.isEmpty())
        packFolder(folder, path, title);
}

bool MainWindow::packFolder(const QString &folder, const QString &archivePath, const QString &title)
{
    // A folder of logs may take a while: it is packed beside the event loop, behind a progress
    // window that keeps the windows from being changed meanwhile.
    QProgressDialog progress(tr("Writing %1...").arg(QDir::toNativeSeparators(archivePath)), QString(), 0, 0, this);
    progress.setWindowTitle(title);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(500);
    QEventLoop loop;
    QFutureWatcher<QString> watcher;
    connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([folder, archivePath] {
        QString error;
        return ConfigArchive::packFolder(folder, archivePath, &error) ? QString() : error;
    }));
    if (!watcher.isFinished())
        loop.exec();
    progress.reset();
    const QString error = watcher.result();
    if (!error.isEmpty())
        QMessageBox::warning(this, title, error);
    return error.isEmpty();
}

QString MainWindow::logsArchiveName(const QDateTime &now)
{
    return QStringLiteral("logs_%1.zip").arg(now.toString(QStringLiteral("yyyyMMdd_hhmmss")));
}

QString MainWindow::configArchiveName(const QDateTime &now)
{
    return QStringLiteral("export_%1.zip").arg(now.toString(QStringLiteral("yyyyMMdd")));
}

void MainWindow::exportLogs()
{
    exportFolder(ConfigFolders::logsDir(), logsArchiveName(QDateTime::currentDateTime()), tr("Export Logs"));
}

void MainWindow::exportConfig()
{
    exportFolder(ConfigFolders::configDir(), configArchiveName(QDateTime::currentDateTime()), tr("Export Config"));
}

void MainWindow::importConfig()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Import Config"), QString(), QStringLiteral("*.zip"));
    if (!path.isEmpty())
        importConfigFrom(path);
}

void MainWindow::importConfigFrom(const QString &archivePath)
{
    ClientShell *shell = ClientShell::instance();
    // The program starts again on the imported configuration; a failed import has told why.
    if (shell && shell->importConfig(archivePath))
        shell->restart();
}

void MainWindow::showOptions()
{
    SettingsDialog dialog(nullptr, this);
    // Accepted only when a changed setting needs a restart and this process keeps the profile.
    if (dialog.exec() == QDialog::Accepted)
        offerRestart();
}

void MainWindow::offerRestart()
{
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, tr("Restart"),
        tr("Restart necessary to take into account the changes.\nDo you want to restart the application ?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer != QMessageBox::Yes)
        return;
    if (ClientShell *shell = ClientShell::instance())
        shell->restart();
}

void MainWindow::showServerJoystick()
{
    const ServerTab *tab = clickedTab();
    const QSharedPointer<Context> context = tab ? tab->context() : QSharedPointer<Context>();
    if (!context)
        return;
    SettingsDialog dialog(context->connection(), this);
    if (dialog.exec() == QDialog::Accepted)
        offerRestart();
}

void MainWindow::editServerSettings()
{
    const ServerTab *tab = clickedTab();
    const QSharedPointer<Context> context = tab ? tab->context() : QSharedPointer<Context>();
    if (!context)
        return;
    const OmServer before = context->server();
    OmServer edited = before;
    switch (ServerDialog::editServer(&edited, context->connection(), nullptr)) {
    case ServerDialog::Accepted:
        context->updateServer(edited, before.name());
        scheduleSave();
        break;
    case ServerDialog::DeleteRequested:
        if (ClientShell *shell = ClientShell::instance())
            shell->removeServer(before);
        break;
    default:
        break;
    }
}

void MainWindow::createMap()
{
    ServerTab *tab = clickedTab();
    const QSharedPointer<Context> context = tab ? tab->context() : QSharedPointer<Context>();
    if (!context || !tab->widget())
        return;
    const OmMap map(context->connection());
    tab->widget()->open(GroupContent::fromMap(map, OmCameraRef()), false);
}

void MainWindow::createMosaic()
{
    const ServerTab *tab = clickedTab();
    const QSharedPointer<Context> context = tab ? tab->context() : QSharedPointer<Context>();
    if (!context)
        return;
    GroupDialog dialog(OmGroup(context->connection()));
    const QPointer<const ServerTab> shown(tab);
    if (dialog.exec() == QDialog::Accepted && dialog.editLevelsRequested() && shown)
        shown->widget()->editGroup(dialog.group());
}

void MainWindow::switchProfile()
{
    const ProfileSettings *profile = ProfileSettings::current();
    Profile chosen(profile ? profile->profileName() : QString(), QString());
    if (!ProfileAuthDialog::login(chosen, true))
        return;
    if (!restartWithProfile(chosen.name()))
        QMessageBox::warning(this, tr("Switch Profile..."), tr("The client could not be started again."));
}

bool MainWindow::restartWithProfile(const QString &profileName)
{
    // The name goes as one argument, as it is (no shell reads it); the password never does: the
    // new process asks for it.
    if (!DetachedStart::start(QCoreApplication::applicationFilePath(), {QStringLiteral("--profile=%1").arg(profileName)}))
        return false;
    QCoreApplication::quit();
    return true;
}

void MainWindow::onQuitTriggered()
{
    if (!confirmQuit())
        return;
    m_quitting = true;
    QApplication::closeAllWindows();
}
