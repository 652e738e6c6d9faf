#include "mainwindow.h"

#include "aboutdialog.h"
#include "clientshell.h"
#include "helpwindow.h"
#include "context.h"
#include "downloadwindow.h"
#include "exportswindow.h"
#include "protectswindow.h"
#include "snapshotswindow.h"
#include "groupwidget.h"
#include "settingsdialog.h"
#include "servertab.h"
#include "serverwidgettab.h"
#include "serverwidget.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QJsonArray>
#include <QStackedWidget>

MainWindow::MainWindow() : m_panes(new QStackedWidget(this))
{
    setCentralWidget(m_panes);
    setAttribute(Qt::WA_DeleteOnClose);
    QMenu *mainMenu = menuBar()->addMenu(tr("&Menu"));
    mainMenu->addAction(tr("&Options..."), this, &MainWindow::showOptions);
    mainMenu->addAction(tr("Joystick"), this, &MainWindow::showJoystickSettings);
    mainMenu->addAction(tr("&About Ormelian Client..."), this, [this] { AboutDialog(this).exec(); });
    mainMenu->addAction(tr("Help"), this, [] {
        HelpWindow *help = HelpWindow::instance();
        help->show();
        help->activateWindow();
    });
    mainMenu->addAction(tr("Show Previous &Downloads..."), this, [] {
        DownloadWindow *downloads = DownloadWindow::instance();
        downloads->show();
        downloads->raise();
        downloads->activateWindow();
    });
    // The exports of the current tab's server and of its cluster.
    mainMenu->addAction(tr("&Exports..."), this, [this] {
        const ServerTab *tab = currentServerTab();
        const QSharedPointer<Context> context = tab ? tab->context() : QSharedPointer<Context>();
        if (context && context->connection())
            ExportsWindow::open(context->connection(), true);
    });
    // The protected recordings of the current tab's server and of its cluster.
    mainMenu->addAction(tr("&Protected Recordings..."), this, [this] {
        const ServerTab *tab = currentServerTab();
        const QSharedPointer<Context> context = tab ? tab->context() : QSharedPointer<Context>();
        if (context && context->connection())
            ProtectsWindow::open(context->connection(), true);
    });
    // The snapshots of the current tab's server and of its cluster.
    mainMenu->addAction(tr("&Snapshots..."), this, [this] {
        const ServerTab *tab = currentServerTab();
        const QSharedPointer<Context> context = tab ? tab->context() : QSharedPointer<Context>();
        if (context && context->connection())
            SnapshotsWindow::open(context->connection(), true);
    });
    if (ClientShell *shell = ClientShell::instance())
        shell->addWindow(this);
}

MainWindow::~MainWindow()
{
    ClientShell *app = ClientShell::instance();
    if (!app)
        return;
    if (app->mainWindows().size() > 1) {
        app->scheduleSave();
        app->raiseNextWindow(this);
        app->removeWindow(this);
    } else {
        // The last main window ends the session.
        app->removeWindow(this);
        QCoreApplication::exit(0);
    }
}

QJsonObject MainWindow::saveToJson() const
{
    if (m_tabs.isEmpty())
        return QJsonObject();
    QJsonArray tabs;
    for (const ServerTab *tab : m_tabs)
        tabs.append(QJsonObject({{QStringLiteral("server"), tab->server().id().toString()}}));
    return QJsonObject({{QStringLiteral("currentIndex"), m_currentIndex},
                        {QStringLiteral("geometry"), QString::fromLatin1(saveGeometry().toBase64())},
                        {QStringLiteral("windowState"), int(windowState())},
                        {QStringLiteral("tabs"), tabs}});
}

void MainWindow::restoreFromJson(const QJsonObject &state)
{
}

ServerTab *MainWindow::currentServerTab() const
{
    return serverTab(m_currentIndex);
}

ServerTab *MainWindow::serverTab(int index) const
{
    return index >= 0 && index < m_tabs.size() ? m_tabs.at(index) : nullptr;
}

int MainWindow::indexOfServerTab(QWidget *tab) const
{
    for (int i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs.at(i) == tab || m_tabs.at(i)->widget() == tab)
            return i;
    }
    return -1;
}

void MainWindow::setCurrentTabIndex(int index)
{
    if (index >= 0 && index < m_tabs.size())
        m_currentIndex = index;
    showCurrentPane();
}

int MainWindow::addServerTab(const OmServer &server)
{
    ServerTab *tab = ServerWidgetTab::createForServer(server);
    tab->setWindow(this);
    m_tabs.append(tab);
    m_panes->addWidget(tab);
    m_currentIndex = int(m_tabs.size()) - 1;
    showCurrentPane();
    return m_currentIndex;
}

void MainWindow::closeTabsOfServer(const OmServer &server)
{
    for (int i = int(m_tabs.size()) - 1; i >= 0; --i) {
        if (m_tabs.at(i)->server().id() == server.id())
            delete m_tabs.takeAt(i);
    }
    m_currentIndex = qMin(m_currentIndex, int(m_tabs.size()) - 1);
    showCurrentPane();
}

void MainWindow::showNextTab()
{
    if (m_tabs.size() > 1)
        m_currentIndex = (m_currentIndex + 1) % int(m_tabs.size());
    showCurrentPane();
}

void MainWindow::showCurrentPane()
{
    if (ServerTab *tab = currentServerTab())
        m_panes->setCurrentWidget(tab);
}

void MainWindow::joystickButtonPressed(int button)
{
    ServerTab *tab = currentServerTab();
    if (GroupWidget *group = tab && tab->widget() ? tab->widget()->findChild<GroupWidget *>() : nullptr)
        group->onJoystickButton(button);
}

void MainWindow::joystickAxesMoved(int x, int y, int z)
{
    ServerTab *tab = currentServerTab();
    if (GroupWidget *group = tab && tab->widget() ? tab->widget()->findChild<GroupWidget *>() : nullptr)
        group->onJoystickAxes(x, y, z);
}

void MainWindow::setHeadVisibility()
{
}

void MainWindow::showOptions()
{
    SettingsDialog::run(this);
}

void MainWindow::showJoystickSettings()
{
    const ServerTab *tab = currentServerTab();
    const QSharedPointer<Context> context = tab ? tab->context() : QSharedPointer<Context>();
    SettingsDialog::run(this, context ? context->connection() : nullptr);
}
