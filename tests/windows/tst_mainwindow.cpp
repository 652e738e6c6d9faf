/*
 * Exercises the main window and its server tabs through their public calls, with saved servers and
 * a shell that the test profile provides. Most tests put servers or desks into a profile, build
 * one or more windows, act on them and compare titles, indexes, saved JSON or what the shell
 * recorded. Two orders matter throughout: a handler for a modal dialog is armed before the call
 * that opens it, because that call blocks, and deferred deletes are delivered by hand before
 * checking that an object is gone. Windows left on the heap by a test are removed in cleanup, so a
 * test need not delete them itself.
 */
#include "tst_mainwindows.h"

#include "mainwindowfixture.h"

#include "cells/detachabletabbar.h"
#include "model/v12groups.h"
#include "mosaic/editgroupwidget.h"
#include "omtest.h"
#include "profiles/omdesklist.h"
#include "profiles/qtlockedfile.h"
#include "profiles/servers/omcolorinfoserver.h"
#include "servertree/servertab.h"
#include "servertree/serverwidget.h"
#include "servertree/serverwidgettab.h"
#include "session/clientshell.h"
#include "session/context.h"
#include "session/contextfactory.h"
#include "testconnection.h"
#include "windows/configarchive.h"
#include "windows/deskdialog.h"
#include "windows/detachedstart.h"
#include "windows/mainwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDataStream>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <quazip.h>
#include <quazipfile.h>

namespace {

// Closes the gap between tests: windows a test created with new and left open are found through
// the application's list of top-level widgets and destroyed. Guarded pointers are used because
// deleting one window may take another with it; its pointer then reads null, and deleting null
// does nothing.
void deleteWindows()
{
    // Menus are top-level widgets too and go with their window: collect the windows first.
    QList<QPointer<MainWindow>> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<MainWindow *>(widget))
            windows.append(window);
    }
    for (const QPointer<MainWindow> &window : windows)
        delete window.data();
    // Objects handed to deleteLater wait for an event loop that does not run between tests.
    // Delivering those events here keeps leftovers of one test from showing up in the next one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Builds the saved form of one tab: a single identifying key plus an empty panel state. The key is
// a parameter so that a test can choose how the tab names its server.
QJsonObject tabState(const QString &key, const QString &value)
{
    return QJsonObject{{key, value}, {QStringLiteral("serverWidget"), QJsonObject()}};
}

QStringList tabTitles(const MainWindow &window)
{
    QStringList titles;
    for (int i = 0; i < window.tabCount(); ++i)
        titles << window.serverTab(i)->title();
    return titles;
}

// A connection whose capabilities and rights a test sets.
class CapableConnection : public TestConnection
{
public:
    using TestConnection::TestConnection;
    // The overrides read plain members, so changing a flag notifies nobody. A test that changes
    // one after a menu was prepared has to call prepareTabMenu again to see the effect.
    bool hasMaps() const override { return maps; }
    bool hasRegExps() const override { return regExps; }
    bool hasSelections() const override { return selections; }
    // Two capabilities are answered from the members here; a question about another one goes to
    // the base class, so its answers still apply to everything a test does not steer.
    bool offers(Capability capability) const override
    {
        if (capability == GroupsManagement)
            return groupsManagement;
        if (capability == ObjectsEditing)
            return objectsEditing;
        return TestConnection::offers(capability);
    }
    // All flags start false, so a fresh connection reports none of these features until a test
    // switches them on. The menu tests rely on that starting point.
    bool maps = false;
    bool groupsManagement = false;
    bool objectsEditing = false;
    bool regExps = false;
    bool selections = false;
};

} // namespace

// Qt Test runs this slot after a test function, once per data row, also when the test failed half
// way. By then the test's locals are destroyed, so windows held on the stack are already gone and
// the heap ones remain to be deleted.
void TestMainWindows::cleanup()
{
    deleteWindows();
}

// Server widget tab ---------------------------------------------------------------------------

void TestMainWindows::tabRestore_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<bool>("restored");
    // 0 braced id, 1 unbraced id, 2 id and an old record of another server, 3 old record of this
    // server under another name, 4 neither, 5 an id no longer saved.
    QTest::newRow("braced id") << 0 << true;
    QTest::newRow("id without braces") << 1 << true;
    QTest::newRow("id wins over the record") << 2 << true;
    QTest::newRow("old record binds the saved entry") << 3 << true;
    QTest::newRow("no server at all") << 4 << false;
    QTest::newRow("deleted server") << 5 << false;
}

void TestMainWindows::tabRestore()
{
    QFETCH(int, form);
    QFETCH(bool, restored);
    ProfileWithServers saved({QStringLiteral("Site A"), QStringLiteral("Site B")});
    const OmServer site = saved.server(0);
    // An outdated copy of the first server, with another name and address. When it is the sole
    // source of the tab's server, the title must still come out as "Site A", which shows that the
    // profile's entry is used and not the values stored in the record.
    OmServer renamed = site;
    renamed.setName(QStringLiteral("Old name"));
    renamed.setUrl(QUrl(QStringLiteral("http://127.9.9.9/")));
    QJsonObject state;
    switch (form) {
    case 0:
        state = tabState(QStringLiteral("serverId"), site.id().toString());
        break;
    case 1:
        state = tabState(QStringLiteral("serverId"), site.id().toString(QUuid::WithoutBraces));
        break;
    case 2:
        state = tabState(QStringLiteral("serverId"), site.id().toString());
        // The id names the first server and the record the second one. The title check below
        // expects "Site A", so a restore that preferred the record would give "Site B" and fail.
        state.insert(QStringLiteral("server"), saved.server(1).toJson());
        break;
    case 3:
        state = QJsonObject{{QStringLiteral("server"), renamed.toJson()}};
        break;
    case 4:
        state = QJsonObject{{QStringLiteral("serverWidget"), QJsonObject()}};
        // An expected message has to be announced before the call that prints it. It is also a
        // check: Qt Test fails the test if an announced message does not arrive.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^ServerWidgetTab::restoreState server.id")));
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Error : server not contains id(%1)")
                                                        .arg(QUuid().toString())));
        break;
    case 5: {
        // A freshly made id matches no entry in the profile, which gives the same situation as a
        // tab whose server was deleted after the desk was saved.
        const QUuid gone = QUuid::createUuid();
        state = tabState(QStringLiteral("serverId"), gone.toString());
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("ServerWidgetTab::restoreState serverId = %1")
                                                        .arg(gone.toString())));
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Error : serverId(%1) not found in ServerList")
                                                        .arg(gone.toString())));
        break;
    }
    }
    ServerWidgetTab *tab = ServerWidgetTab::create(nullptr);
    QCOMPARE(tab->restoreState(state), restored);
    if (restored) {
        // Always the profile's entry as it is now.
        QCOMPARE(tab->title(), QStringLiteral("Site A"));
        QCOMPARE(tab->server().id(), site.id());
        QCOMPARE(tab->userName(), QStringLiteral("admin"));
        QVERIFY(tab->widget());
        // The id is written back in the braced form whichever form was read. A state that held
        // just an old record gains an id this way, so the next restore can use it.
        QCOMPARE(tab->saveState().toObject().value(QStringLiteral("serverId")).toString(), site.id().toString());
    } else {
        // A failed restore must leave the tab unbound: no context, no panel, an empty title and a
        // null server, rather than something half set up.
        QVERIFY(!tab->context());
        QVERIFY(!tab->widget());
        QCOMPARE(tab->title(), QString());
        QVERIFY(tab->server().isNull());
    }
    delete tab;
}

void TestMainWindows::tabBindsOnce()
{
    ProfileWithServers saved({QStringLiteral("Site A"), QStringLiteral("Site B")});
    ServerWidgetTab *tab = ServerWidgetTab::createForServer(saved.server(0), nullptr);
    ServerWidget *pane = tab->widget();
    // Binding a tab that already has a server is ignored. The unchanged title shows that the
    // server stayed, and the unchanged pointer that the panel was not built a second time.
    tab->setServer(saved.server(1));
    QCOMPARE(tab->title(), QStringLiteral("Site A"));
    QCOMPARE(tab->widget(), pane);
    delete tab;
}

void TestMainWindows::tabsShareTheContext()
{
    ProfileWithServers saved({QStringLiteral("Site A")});
    auto *first = ServerWidgetTab::createForServer(saved.server(0), nullptr);
    auto *second = ServerWidgetTab::createForServer(saved.server(0), nullptr);
    // Two tabs of the same server share one context object. It has to outlive the first tab and
    // leave the factory after the last one; the rest of the test follows it through both
    // deletions.
    QCOMPARE(first->context(), second->context());
    delete first;
    QVERIFY(ContextFactory::instance()->contains(saved.server(0).id()));
    QVERIFY(second->context());
    delete second;
    // Whatever the last tab's deletion left to deleteLater is destroyed here, so the factory is
    // asked after the context had its chance to go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!ContextFactory::instance()->contains(saved.server(0).id()));
}

// Window base and main window -----------------------------------------------------------------

void TestMainWindows::tabBarFollowsTheTabs()
{
    ProfileWithServers saved({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    OmServer coloured = saved.server(1);
    auto *window = new MainWindow;
    // The window is not shown in this test, so isVisible would be false for any child. isVisibleTo
    // asks whether the bar would appear if the window did, which is the property under test.
    QVERIFY(!window->tabBar()->isVisibleTo(window));
    // The help button has no text: without its picture it could not be seen.
    QToolButton *help = nullptr;
    for (QToolButton *button : window->header()->findChildren<QToolButton *>()) {
        if (button->toolTip() == QStringLiteral("Help"))
            help = button;
    }
    QVERIFY(help && !help->icon().availableSizes().isEmpty());
    // A null tab is refused with -1 and nothing is inserted, so the indexes returned in the loop
    // below start at 0.
    QCOMPARE(window->insertServerTab(nullptr), -1);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(window->addServerTab(saved.server(i)), i);
    QVERIFY(window->tabBar()->isVisibleTo(window));
    // An added tab becomes the current one: after three additions the selection is on index 2.
    // Tests that need another selection set it explicitly after adding.
    QCOMPARE(window->currentTabIndex(), 2);
    QCOMPARE(window->tabBar()->tabText(1), QStringLiteral("B"));
    QCOMPARE(window->tabBar()->tabData(1).value<OmColorInfoServer>(), coloured.colorInfo());

    // The shown page follows the selected tab wherever it is dragged.
    window->setCurrentTabIndex(0);
    // With A selected at index 0, moving it to index 2 turns A, B, C into B, C, A. The selection
    // goes along to 2, and the tab texts, the pages and the list of tabs must agree on the new
    // order.
    window->tabBar()->moveTab(0, 2);
    QCOMPARE(tabTitles(*window), QStringList({QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));
    QCOMPARE(window->currentTabIndex(), 2);
    QCOMPARE(window->findChild<QStackedWidget *>()->currentWidget(), window->serverTab(2));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(window->tabBar()->tabText(i), window->serverTab(i)->title());

    // A new name reaches the tab text.
    ServerTab *tab = window->serverTab(0);
    OmServer renamed = tab->server();
    renamed.setName(QStringLiteral("B2"));
    // The rename goes to the context and not to the tab, so the check covers the whole way from
    // the shared record through the tab to the text in the bar.
    tab->context()->setServer(renamed);
    QCOMPARE(window->tabBar()->tabText(0), QStringLiteral("B2"));

    // Bad requests are harmless: an index past the end gives null, and closing a widget that is
    // not one of the tabs, here the window itself, closes nothing.
    QCOMPARE(window->serverTab(7), nullptr);
    window->closeTab(window);
    QCOMPARE(window->tabCount(), 3);
    window->closeAllTabs();
    QCOMPARE(window->tabCount(), 0);
    QVERIFY(!window->tabBar()->isVisibleTo(window));
}

void TestMainWindows::tabsMoveNotCopied()
{
    ProfileWithServers saved({QStringLiteral("A"), QStringLiteral("B")});
    auto *target = new MainWindow;
    target->addServerTab(saved.server(0));
    // Guarded pointers tell apart what must survive and what must go: the source window has to
    // turn null after the move, while the tab and its panel must still be the same live objects.
    QPointer<MainWindow> source = new MainWindow;
    source->addServerTab(saved.server(1));
    QPointer<ServerTab> moved = source->serverTab(0);
    QPointer<ServerWidget> pane = moved->widget();

    // The only tab of a window dropped onto another: the same tab, and the emptied window goes.
    target->takeTab(source, 0);
    QCOMPARE(target->tabCount(), 2);
    QCOMPARE(target->serverTab(1), moved.data());
    QCOMPARE(moved->widget(), pane.data());
    QCOMPARE(moved->window(), target);
    // The emptied window is destroyed through a deferred delete, so the pointer is examined after
    // those events were delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!source);
    QVERIFY(moved && pane);

    // Dropped on its own bar: to the end of the same window.
    target->takeTab(target, 0);
    // The window held A, B. Taking its own tab 0 moves A behind B, so the moved tab is now at
    // index 0, the one detached below. The call with index 5 matches no tab and changes nothing.
    QCOMPARE(tabTitles(*target), QStringList({QStringLiteral("B"), QStringLiteral("A")}));
    target->takeTab(target, 5);
    QCOMPARE(target->tabCount(), 2);

    // Detached: a new window holds the very tab, this one keeps the other.
    const int before = int(ClientShell::instance()->mainWindows().size());
    target->detachTab(0);
    QCOMPARE(target->tabCount(), 1);
    MainWindow *detached = moved->window() == target ? nullptr : qobject_cast<MainWindow *>(moved->window());
    QVERIFY(detached);
    QCOMPARE(detached->serverTab(0), moved.data());
    QCOMPARE(moved->widget(), pane.data());
    QCOMPARE(int(ClientShell::instance()->mainWindows().size()), before + 1);
    // The window has one tab left, so index 4 is out of range. No window may be created for it,
    // and the count stays one above the earlier value.
    target->detachTab(4);
    QCOMPARE(int(ClientShell::instance()->mainWindows().size()), before + 1);
}

void TestMainWindows::closeTabsOfServerById()
{
    ProfileWithServers saved({QStringLiteral("A"), QStringLiteral("B")});
    auto *window = new MainWindow;
    window->addServerTab(saved.server(0));
    window->addServerTab(saved.server(1));
    window->addServerTab(saved.server(0));
    // The caller's copy is older than the record the tabs hold.
    OmServer edited = window->serverTab(0)->server();
    edited.setName(QStringLiteral("A renamed"));
    window->serverTab(0)->context()->setServer(edited);
    // The copy passed in is still called "A" while the tabs now show "A renamed". Both tabs of
    // that server must close and B stay, which works when servers are matched by id but not when
    // they are compared by name or as whole records.
    window->closeTabsOfServer(saved.server(0));
    QCOMPARE(tabTitles(*window), QStringList({QStringLiteral("B")}));
}

void TestMainWindows::showNextTabWraps()
{
    ProfileWithServers saved({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    auto *window = new MainWindow;
    window->addServerTab(saved.server(0));
    // With one tab the next one is the tab itself, so the index stays 0. After two more additions
    // the selection is at 2, and the following calls lead to 0 and then 1.
    window->showNextTab();
    QCOMPARE(window->currentTabIndex(), 0);
    window->addServerTab(saved.server(1));
    window->addServerTab(saved.server(2));
    window->showNextTab();
    QCOMPARE(window->currentTabIndex(), 0);
    window->showNextTab();
    QCOMPARE(window->currentTabIndex(), 1);
}

void TestMainWindows::windowTitle()
{
    ProfileWithServers saved({QStringLiteral("Site A")});
    // The display name belongs to the whole process, so it is set before the window composes its
    // title. Otherwise the expected text would depend on which test ran earlier.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Ormelian Client"));
    auto *window = new MainWindow;
    QCOMPARE(window->windowTitle(), QStringLiteral("Ormelian Client"));
    window->addServerTab(saved.server(0));
    QCOMPARE(window->windowTitle(), QStringLiteral("admin @ Site A - Ormelian Client"));
    QVERIFY(!window->windowTitle().contains(QStringLiteral("secret")));
}

void TestMainWindows::readOnlyWhileAnotherHoldsTheProfile()
{
    // The profile file is open but its lock is another instance's: this one did not get it.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("profile.json"));
    TestProfile profile;
    // The file is opened without asking for its lock, which gives the window the same picture as a
    // profile locked elsewhere. The second half of the test takes the lock and expects the marks
    // to be gone.
    profile.settings()->file().setFileName(path);
    QVERIFY(profile.settings()->file().open(QIODevice::ReadWrite));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Ormelian Client"));
    auto *window = new MainWindow;
    QCOMPARE(window->windowTitle(), QStringLiteral("Ormelian Client         -Read Only-"));
    QVERIFY(!window->configMenu()->isEnabled());
    QCOMPARE(window->configMenu()->title(), QStringLiteral("(RO) Import/Export Config"));
    // value(0) gives null for an empty menu instead of reading past the end. The check inside the
    // loop then reports a missing entry as a test failure and not as a crash.
    const QList<QAction *> marked = {window->desksMenu()->actions().value(0), window->mainMenu()->actions().value(0),
                                     window->serversMenu()->actions().value(0)};
    const QStringList texts = {QStringLiteral("(RO) Save current desk..."), QStringLiteral("(RO) &New Server..."),
                               QStringLiteral("(RO) &New Server...")};
    for (int i = 0; i < marked.size(); ++i) {
        QVERIFY(marked.at(i));
        QCOMPARE(marked.at(i)->text(), texts.at(i));
        QVERIFY(!marked.at(i)->isEnabled());
    }
    // Unlike the entries above, the Options entry is found by its text, so its position in the
    // menu can change without breaking the test. The marked text and the disabled state must hold
    // for the same entry.
    bool optionsMarked = false;
    for (QAction *action : window->mainMenu()->actions())
        optionsMarked = optionsMarked || (action->text() == QStringLiteral("(RO) &Options...") && !action->isEnabled());
    QVERIFY(optionsMarked);
    // A rebuilt Desks menu keeps the mark.
    emit profile.settings()->desksChanged();
    QCOMPARE(window->desksMenu()->actions().value(0)->text(), texts.at(0));
    delete window;

    // Holding the lock: no mark.
    QVERIFY(profile.settings()->file().lock(QtLockedFile::WriteLock, false));
    // A new window is built now that the lock is held. The first one was deleted beforehand, so
    // its read-only title and menus cannot be mistaken for the new ones.
    window = new MainWindow;
    QCOMPARE(window->windowTitle(), QStringLiteral("Ormelian Client"));
    QVERIFY(window->configMenu()->isEnabled());
    delete window;
    profile.settings()->file().unlock();
    profile.settings()->file().close();
}

void TestMainWindows::windowStateSignals_data()
{
    // Window states travel as plain integers, a type Qt Test can store without further
    // registration; the test turns them back into flags. Maximised and leaving full screen both
    // count as "normal".
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("signal");
    QTest::newRow("minimised") << int(Qt::WindowNoState) << int(Qt::WindowMinimized) << "minimized";
    QTest::newRow("restored") << int(Qt::WindowMinimized) << int(Qt::WindowNoState) << "normal";
    QTest::newRow("full screen") << int(Qt::WindowNoState) << int(Qt::WindowFullScreen) << "fullscreen";
    QTest::newRow("maximised") << int(Qt::WindowNoState) << int(Qt::WindowMaximized) << "normal";
    QTest::newRow("full screen left") << int(Qt::WindowFullScreen) << int(Qt::WindowNoState) << "normal";
}

void TestMainWindows::windowStateSignals()
{
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(QString, signal);
    TestProfile profile;
    MainWindow window;
    // The starting state is set before the signals are connected, so its own change is not
    // recorded and the list holds just what the second change sends.
    window.setWindowState(Qt::WindowStates(before));
    QStringList seen;
    connect(&window, &OmWindow::shownChanged, this, [&] { seen << QStringLiteral("changed"); });
    connect(&window, &OmWindow::shownMinimized, this, [&] { seen << QStringLiteral("minimized"); });
    connect(&window, &OmWindow::shownNormal, this, [&] { seen << QStringLiteral("normal"); });
    connect(&window, &OmWindow::shownFullScreen, this, [&] { seen << QStringLiteral("fullscreen"); });
    const int saves = profile.saveRequests();
    window.setWindowState(Qt::WindowStates(after));
    // One state change gives two signals in a fixed order: the general one first, then the one for
    // the new state. An extra or missing signal makes the lists differ.
    QCOMPARE(seen, QStringList({QStringLiteral("changed"), signal}));
    // A state change must also ask for the profile to be saved. The counter was read right before
    // the change, so requests made while the window was built do not count.
    QVERIFY(profile.saveRequests() > saves);
    // This window lives on the stack. With delete-on-close set, closing it would call for a delete
    // of an object that was not created with new.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
}

void TestMainWindows::closeRules()
{
    ProfileWithServers saved({QStringLiteral("A")});
    QPointer<MainWindow> first = new MainWindow;
    QPointer<MainWindow> second = new MainWindow;
    first->show();
    second->show();
    // With another window open: no question.
    QVERIFY(first->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);

    // The last one asks; No keeps it.
    QString asked;
    // close() does not return while the question is up, so the answer has to be arranged first.
    // The text stays empty if the modal is not a message box, and the comparison below then fails.
    whenModal([&asked](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        asked = box ? box->text() : QString();
        if (box)
            box->button(QMessageBox::No)->click();
    });
    QVERIFY(!second->close());
    QCOMPARE(asked, QStringLiteral("Do you want to quit the application ?"));
    QVERIFY(second->isVisible());

    // Quit asks once, then every window closes without a further question.
    QPointer<MainWindow> third = new MainWindow;
    third->show();
    int questions = 0;
    std::function<void(QWidget *)> answerYes = [&questions](QWidget *modal) {
        ++questions;
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            box->button(QMessageBox::Yes)->click();
    };
    whenModal(answerYes);
    // Two windows are open here, second and third. One question must cover both, so the counter is
    // 1 and both pointers are null once the deferred deletes have run.
    second->onQuitTriggered();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(questions, 1);
    QVERIFY(!second && !third);
}

void TestMainWindows::headerHotZone()
{
    TestProfile profile;
    MainWindow window;
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.setGeometry(100, 100, 800, 450);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Outside full screen the header always shows.
    window.setHeadVisibility();
    QVERIFY(window.header()->isVisible());
    const QRect shown = window.headerHotZone();
    // The zone starts at the window's own top edge, in the coordinates geometry() uses. It is 250
    // high while the header shows and shrinks to 2 when the header is hidden, leaving a thin strip
    // at the edge.
    QCOMPARE(shown.top(), window.geometry().top());
    QCOMPARE(shown.height(), 250);
    window.header()->hide();
    QCOMPARE(window.headerHotZone().height(), 2);
    // The header was hidden directly, behind the window's back. As the window is not in full
    // screen, the recalculation must bring it back.
    window.setHeadVisibility();
    QVERIFY(window.header()->isVisible());
}

// Desk state ----------------------------------------------------------------------------------

void TestMainWindows::saveToJson()
{
    ProfileWithServers saved({QStringLiteral("A"), QStringLiteral("B")});
    auto *window = new MainWindow;
    QCOMPARE(window->saveToJson(), QJsonValue(QJsonObject()));
    window->addServerTab(saved.server(0));
    window->addServerTab(saved.server(1));
    // Adding B selected index 1. Choosing 0 makes the saved index differ from the one that adding
    // the tabs leaves behind.
    window->setCurrentTabIndex(0);
    const QJsonObject state = window->saveToJson().toObject();
    // QJsonObject returns its keys sorted, so the list is alphabetical and does not show the order
    // in which they were written. Comparing the full list also catches a key too many.
    QCOMPARE(state.keys(), QStringList({QStringLiteral("currentIndex"), QStringLiteral("geometry"),
                                        QStringLiteral("tabs"), QStringLiteral("windowState")}));
    QCOMPARE(state.value(QStringLiteral("currentIndex")).toInt(), 0);
    QCOMPARE(QByteArray::fromBase64(state.value(QStringLiteral("geometry")).toString().toLatin1()),
             window->saveGeometry());
    const QJsonArray tabs = state.value(QStringLiteral("tabs")).toArray();
    QCOMPARE(tabs.size(), 2);
    QCOMPARE(tabs.at(1).toObject().value(QStringLiteral("serverId")).toString(), saved.server(1).id().toString());
    QVERIFY(tabs.at(1).toObject().contains(QStringLiteral("serverWidget")));
}

void TestMainWindows::restoreFromJson()
{
    ProfileWithServers saved({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    auto *source = new MainWindow;
    for (int i = 0; i < 3; ++i)
        source->addServerTab(saved.server(i));
    source->setCurrentTabIndex(1);
    source->setGeometry(40, 50, 640, 360);
    QJsonObject state = source->saveToJson().toObject();
    // The maximised state is written into the JSON instead of being applied to the source window,
    // so the test does not wait for a window manager to maximise that one.
    state.insert(QStringLiteral("windowState"), int(Qt::WindowMaximized));
    // The second panel's state travels with its tab and is applied once every tab exists.
    QJsonArray savedTabs = state.value(QStringLiteral("tabs")).toArray();
    QJsonObject second = savedTabs.at(1).toObject();
    second.insert(QStringLiteral("serverWidget"), QJsonObject{{QStringLiteral("treeHidden"), true}});
    // Qt's JSON containers hand out copies. The changed tab must be put back into the array and
    // the array into the state, or the edit would be lost.
    savedTabs[1] = second;
    state.insert(QStringLiteral("tabs"), savedTabs);

    auto *window = new MainWindow;
    // The target already holds a tab for C. The restored titles are A, B, C and not C, A, B, C, so
    // a restore replaces what was open instead of adding to it.
    window->addServerTab(saved.server(2));
    window->show();
    window->restoreFromJson(state);
    QCOMPARE(tabTitles(*window), QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    QCOMPARE(window->currentTabIndex(), 1);
    QVERIFY(window->serverTab(0)->widget()->isTreeVisible());
    QVERIFY(!window->serverTab(1)->widget()->isTreeVisible());
    // Maximising can take effect a little later, depending on the platform, so the check is
    // repeated for a while instead of made once.
    QTRY_VERIFY(window->isMaximized());
    QVERIFY(!window->isLoading());
    // The same state again: the same tabs, not twice as many.
    window->restoreFromJson(state);
    QCOMPARE(window->tabCount(), 3);

    // A deleted server drops its tab and nothing else.
    OmServerList remaining = saved.servers;
    remaining.removeAt(0);
    saved.profile.set(ProfileSettings::Servers, QVariant::fromValue(remaining));
    // Dropping the tab of the removed server A prints two messages, and both are announced here.
    // The patterns match their beginnings, so the id does not have to be spelled out.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^ServerWidgetTab::restoreState")));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Error : serverId")));
    window->restoreFromJson(state);
    QCOMPARE(tabTitles(*window), QStringList({QStringLiteral("B"), QStringLiteral("C")}));

    // An empty state: an empty window.
    window->restoreFromJson(QJsonObject());
    QCOMPARE(window->tabCount(), 0);
    QCOMPARE(window->saveToJson(), QJsonValue(QJsonObject()));
}

void TestMainWindows::restoreKeepsTheSavedCurrentTab_data()
{
    // The saved index counts the tabs as saved, not as restored. With A dropped and index 2 saved,
    // C is current although it now stands at index 1. If the current tab is dropped, the next
    // surviving one takes over (B gone: C), or the last one if none follows (C gone: B). Index 7
    // ends at the last tab.
    QTest::addColumn<QList<bool>>("kept");
    QTest::addColumn<int>("savedCurrent");
    QTest::addColumn<QString>("current");
    QTest::newRow("earlier tab dropped") << QList<bool>{false, true, true} << 2 << "C";
    QTest::newRow("current tab dropped") << QList<bool>{true, false, true} << 1 << "C";
    QTest::newRow("last tab current and dropped") << QList<bool>{true, true, false} << 2 << "B";
    QTest::newRow("nothing dropped") << QList<bool>{true, true, true} << 0 << "A";
    QTest::newRow("index beyond the tabs") << QList<bool>{true, true, true} << 7 << "C";
}

void TestMainWindows::restoreKeepsTheSavedCurrentTab()
{
    QFETCH(QList<bool>, kept);
    QFETCH(int, savedCurrent);
    QFETCH(QString, current);
    ProfileWithServers saved({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    QJsonArray tabs;
    OmServerList remaining;
    for (int i = 0; i < 3; ++i) {
        // The state names all three servers, while the profile receives just those marked as kept.
        // The gap between the two is what makes tabs drop during the restore.
        tabs.append(tabState(QStringLiteral("serverId"), saved.server(i).id().toString()));
        if (kept.at(i))
            remaining.append(saved.server(i));
    }
    saved.profile.set(ProfileSettings::Servers, QVariant::fromValue(remaining));
    auto *window = new MainWindow;
    window->restoreFromJson(QJsonObject{{QStringLiteral("tabs"), tabs}, {QStringLiteral("currentIndex"), savedCurrent}});
    QCOMPARE(window->currentServerTab()->title(), current);
}

void TestMainWindows::openTabsKeepTheSavedServers()
{
    // The second "Main" is another site that happens to bear the same name.
    ProfileWithServers saved({QStringLiteral("Main"), QStringLiteral("Backup site"), QStringLiteral("Third"),
                              QStringLiteral("Main")});
    QJsonArray tabs;
    for (int i : {0, 1})
        tabs.append(tabState(QStringLiteral("serverId"), saved.server(i).id().toString()));
    auto *window = new MainWindow;
    window->resize(900, 600);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->restoreFromJson(QJsonObject{{QStringLiteral("tabs"), tabs}, {QStringLiteral("currentIndex"), 0}});
    QCOMPARE(window->tabCount(), 2);
    // Every pane of both tabs is laid out, then resized.
    for (const QSize &size : {QSize(900, 600), QSize(1100, 700), QSize(700, 500)}) {
        // Different window sizes force the panels to lay themselves out again. Each tab is
        // selected in turn, and the short wait runs the event loop so that resize events and
        // delayed work are handled before the next step.
        window->resize(size);
        for (int i : {0, 1}) {
            window->setCurrentTabIndex(i);
            QTest::qWait(20);
        }
    }

    const OmServerList after = saved.profile.settings()->valueAs<OmServerList>(ProfileSettings::Servers);
    QCOMPARE(after.size(), saved.servers.size());
    // Comparing entry by entry at the same index proves that nothing was reordered, merged or
    // replaced. Index 3 bears the same name as index 0, so writing by name could reach the wrong
    // entry; its tree width must still be -1 at the end.
    for (int i = 0; i < after.size(); ++i) {
        const OmServer before = saved.server(i);
        QCOMPARE(after.at(i).id(), before.id());
        QVERIFY(after.at(i) == before);
        QCOMPARE(after.at(i).sortType(), before.sortType());
        QCOMPARE(after.at(i).showMode(), before.showMode());
    }
    // The panes' sizes are what was written, for the open servers only.
    QVERIFY(after.at(0).treeWidth() > 0);
    QVERIFY(after.at(1).treeWidth() > 0);
    QCOMPARE(after.at(2).treeWidth(), -1);
    QCOMPARE(after.at(3).treeWidth(), -1);
}

void TestMainWindows::legacyConversion_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QJsonObject>("expected");

    // Writes a version number followed by whatever the row adds. The stream format is fixed to Qt
    // 5.0 for the part after the version, so the bytes do not depend on the Qt version running the
    // test.
    auto blob = [](quint32 version, const std::function<void(QDataStream &)> &body) {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream << version;
        stream.setVersion(QDataStream::Qt_5_0);
        body(stream);
        return bytes;
    };
    const QByteArray oldTab = blob(0x10000, [](QDataStream &) {});
    // The expected tab is produced by the tab's own converter, so these rows test how the desk
    // data is taken apart and not how a single tab is converted.
    const QJsonObject oneTab{{QStringLiteral("tabs"), QJsonArray{ServerTab::stateFromLegacy(oldTab)}},
                             {QStringLiteral("currentIndex"), 0},
                             {QStringLiteral("geometry"), QString()},
                             {QStringLiteral("windowState"), 0}};
    // The sizes matter for the cut rows: version 4 bytes, count 4, tab length 4, tab 4, an integer
    // 4, the empty geometry's length 4, a last integer 4, in all 28. Cutting at 14 ends two bytes
    // into the tab; dropping 6 leaves 22, two bytes into the geometry's length.
    const QByteArray whole = blob(0x20000, [&](QDataStream &s) { s << qint32(1) << oldTab << qint32(0) << QByteArray() << qint32(0); });
    QTest::newRow("one tab") << whole << oneTab;
    QTest::newRow("old version carries nothing") << blob(0x10500, [&](QDataStream &s) {
        s << qint32(1) << oldTab << qint32(0) << QByteArray() << qint32(0);
    }) << QJsonObject();
    QTest::newRow("cut in a tab") << whole.left(14) << QJsonObject();
    QTest::newRow("cut before the geometry") << whole.left(whole.size() - 6) << QJsonObject();
    // The count claims 2147483647 tabs, yet no data follows. The conversion has to notice the end
    // of the stream and return an empty object instead of trusting the number; a negative count is
    // treated the same way.
    QTest::newRow("count beyond the data") << blob(0x20000, [](QDataStream &s) { s << qint32(0x7fffffff); })
                                           << QJsonObject();
    QTest::newRow("negative count") << blob(0x20000, [](QDataStream &s) { s << qint32(-3); }) << QJsonObject();
    QTest::newRow("empty") << QByteArray() << QJsonObject();
}

void TestMainWindows::legacyConversion()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QJsonObject, expected);
    QCOMPARE(MainWindow::convertLegacyDesk(bytes).toObject(), expected);
}

// Main window commands ------------------------------------------------------------------------

namespace {

// Lists a menu's entries in order and writes separators as "--", so a comparison covers the
// grouping as well as the texts.
QStringList actionTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
    return texts;
}

OmDesk desk(const QString &name, const QByteArray &state = QByteArrayLiteral("{}"))
{
    OmDesk made;
    made.name = name;
    made.state = state;
    return made;
}

} // namespace

void TestMainWindows::desksMenu()
{
    TestProfile profile;
    auto *first = new MainWindow;
    auto *second = new MainWindow;
    QCOMPARE(actionTexts(first->desksMenu()), QStringList({QStringLiteral("Save current desk..."),
                                                           QStringLiteral("Create shortcut to one of the desks..."),
                                                           QStringLiteral("--")}));
    QVERIFY(!first->desksMenu()->actions().at(1)->isEnabled());
    // Sorted in the menu, stored order kept in the profile; every window follows.
    const OmDeskList desks{desk(QStringLiteral("Night")), desk(QStringLiteral("Day"))};
    // Setting the desks makes both windows rebuild their menus without being called. Three fixed
    // entries come first, so the desks begin at index 3: stored as Night, Day but shown as Day,
    // Night.
    profile.set(ProfileSettings::Desks, QVariant::fromValue(desks));
    for (MainWindow *window : {first, second}) {
        QCOMPARE(actionTexts(window->desksMenu()).mid(3), QStringList({QStringLiteral("Day"), QStringLiteral("Night")}));
        QVERIFY(window->desksMenu()->actions().at(1)->isEnabled());
    }
    QCOMPARE(profile.settings()->valueAs<OmDeskList>(ProfileSettings::Desks).names(),
             QStringList({QStringLiteral("Night"), QStringLiteral("Day")}));

    // A chosen desk is restored once the menu has closed.
    OmDeskList withState = desks;
    // Index 1 in the stored list is Day, which the sorted menu shows first among the desks, at
    // index 3. Triggering that entry must therefore restore this state, and a mix-up of the two
    // orders would be noticed.
    withState[1].state = QByteArrayLiteral("{\"windows\":[]}");
    profile.set(ProfileSettings::Desks, QVariant::fromValue(withState));
    first->desksMenu()->actions().at(3)->trigger();
    QVERIFY(profile.shell().restoredDesks.isEmpty());
    QTRY_COMPARE(profile.shell().restoredDesks, QList<QByteArray>({withState.at(1).state}));
    // A desk gone from the list meanwhile does nothing.
    QAction *stale = first->desksMenu()->actions().at(4);
    // With signals blocked the menu is not rebuilt, so the old entry stays alive while its desk is
    // already gone from the profile. Without the block the pointer taken above could refer to a
    // deleted action.
    profile.settings()->blockSignals(true);
    profile.set(ProfileSettings::Desks, QVariant::fromValue(OmDeskList()));
    profile.settings()->blockSignals(false);
    stale->trigger();
    // Restoring is put off until the menu has closed, so an immediate check would prove nothing.
    // The wait gives a wrongly scheduled restore time to run before the count is compared.
    QTest::qWait(20);
    QCOMPARE(profile.shell().restoredDesks.size(), 1);
}

void TestMainWindows::saveCurrentDesk()
{
    TestProfile profile;
    OmDeskList desks{desk(QStringLiteral("Night"), "old"), desk(QStringLiteral("Day"), "old")};
    const QUuid nightId = desks.at(0).id;
    profile.set(ProfileSettings::Desks, QVariant::fromValue(desks));
    auto *window = new MainWindow;

    // Saves under a given name as an operator would: the handler fills in the dialog and presses
    // OK while saveCurrentDesk waits, and the list is then read back from the profile.
    auto saveAs = [&](const QString &name, bool fullScreen) {
        whenModal([name, fullScreen](QWidget *modal) {
            modal->findChild<QComboBox *>(QStringLiteral("nameInput"))->setEditText(name);
            modal->findChild<QCheckBox *>(QStringLiteral("fullScreenMode"))->setChecked(fullScreen);
            modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        window->saveCurrentDesk();
        return profile.settings()->valueAs<OmDeskList>(ProfileSettings::Desks);
    };
    // An existing name: replaced at its place, identifier kept.
    OmDeskList after = saveAs(QStringLiteral("Night"), true);
    QCOMPARE(after.size(), 2);
    QCOMPARE(after.at(0).id, nightId);
    // The ticked box adds fullScreenMode to the state. Left unticked, as in the second save, the
    // key is absent rather than false.
    QCOMPARE(after.at(0).state, QByteArrayLiteral("{\"fullScreenMode\":true}"));
    QCOMPARE(after.at(1).state, QByteArrayLiteral("old"));
    // Another letter case is another desk, appended with an identifier of its own.
    after = saveAs(QStringLiteral("night"), false);
    QCOMPARE(after.size(), 3);
    QCOMPARE(after.at(2).name, QStringLiteral("night"));
    QCOMPARE(after.at(2).state, QByteArrayLiteral("{}"));
    QVERIFY(after.at(2).id != nightId && !after.at(2).id.isNull());
    QCOMPARE(actionTexts(window->desksMenu()).mid(3),
             QStringList({QStringLiteral("Day"), QStringLiteral("Night"), QStringLiteral("night")}));
}

void TestMainWindows::serversMenu()
{
    ProfileWithServers saved({QStringLiteral("Zulu"), QStringLiteral("Alpha")});
    auto *window = new MainWindow;
    QCOMPARE(actionTexts(window->serversMenu()),
             QStringList({QStringLiteral("New Server..."), QStringLiteral("--"), QStringLiteral("Zulu"),
                          QStringLiteral("Alpha")}));
    // Servers appear in stored order, Zulu before Alpha, unlike the sorted desks. After the fixed
    // entry and the separator, index 3 is Alpha, and the title of the opened tab confirms it.
    window->serversMenu()->actions().at(3)->trigger();
    QCOMPARE(tabTitles(*window), QStringList({QStringLiteral("Alpha")}));
    // A server gone meanwhile opens nothing.
    QAction *zulu = window->serversMenu()->actions().at(2);
    // As with the desks, blocked signals keep the old menu entry in place after its server has
    // left the profile.
    saved.profile.settings()->blockSignals(true);
    saved.profile.set(ProfileSettings::Servers, QVariant::fromValue(OmServerList()));
    saved.profile.settings()->blockSignals(false);
    zulu->trigger();
    QCOMPARE(window->tabCount(), 1);
}

void TestMainWindows::newServerCancelled()
{
    ProfileWithServers saved({QStringLiteral("A")});
    auto *window = new MainWindow;
    QString title;
    whenModal([&title](QWidget *modal) {
        // The object name serves as proof that a dialog came up. Without it the test would also
        // pass if newServer did nothing at all.
        title = modal->objectName();
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    });
    window->newServer();
    QVERIFY(!title.isEmpty());
    QCOMPARE(window->tabCount(), 0);
    QCOMPARE(saved.profile.settings()->valueAs<OmServerList>(ProfileSettings::Servers).size(), 1);
}

void TestMainWindows::tabMenuFollowsTheServer()
{
    ProfileWithServers saved({QStringLiteral("A")});
    auto *window = new MainWindow;
    window->addServerTab(saved.server(0));
    QMenu *menu = window->tabMenu();
    auto entry = [menu](const QString &text) {
        for (QAction *action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
        // The cast gives both returns of the lambda the same type, which the deduced return type
        // requires. Null means that no entry bears the text.
        return static_cast<QAction *>(nullptr);
    };
    const QStringList dependent = {QStringLiteral("Create Map"), QStringLiteral("Create Mosaic"),
                                   QStringLiteral("Edit sorting criterias"), QStringLiteral("Edit Groups")};
    // No connection object yet.
    window->prepareTabMenu(0);
    for (const QString &text : dependent)
        QVERIFY2(!entry(text)->isVisible() && !entry(text)->isEnabled(), qPrintable(text));
    QVERIFY(!entry(QStringLiteral("Information about the DE-Zezura"))->isEnabled());

    auto *connection = new CapableConnection(window->serverTab(0)->server());
    connection->maps = true;
    connection->selections = true;
    window->serverTab(0)->context()->adoptConnection(connection);
    connection->setState(OmConnection::Connected);
    window->prepareTabMenu(0);
    QVERIFY(entry(QStringLiteral("Create Map"))->isVisible());
    // Visible and enabled are separate questions. Maps are offered, so the entry is there, but it
    // stays disabled until the user is an administrator, which the second half switches on.
    QVERIFY(!entry(QStringLiteral("Create Map"))->isEnabled());
    QVERIFY(!entry(QStringLiteral("Create Mosaic"))->isVisible());
    QVERIFY(!entry(QStringLiteral("Edit sorting criterias"))->isVisible());
    QVERIFY(entry(QStringLiteral("Edit Groups"))->isVisible());
    QVERIFY(entry(QStringLiteral("Information about the DE-Zezura"))->isEnabled());
    connection->administrator = true;
    window->prepareTabMenu(0);
    QVERIFY(entry(QStringLiteral("Create Map"))->isEnabled());
    QVERIFY(entry(QStringLiteral("Edit Groups"))->isEnabled());
    // Administrator rights alone are not enough: with groupsManagement still false, creating a
    // mosaic stays disabled.
    QVERIFY(!entry(QStringLiteral("Create Mosaic"))->isEnabled());
}

void TestMainWindows::tabMenuKeepsItsPlacesUntilLoggedIn_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("error");
    QTest::newRow("login refused") << int(OmConnection::Disconnected) << int(OmConnection::AuthenticationError);
    QTest::newRow("server out of reach") << int(OmConnection::Disconnected) << int(OmConnection::HostNotFoundError);
    QTest::newRow("logging in") << int(OmConnection::Connecting) << int(OmConnection::NoError);
}

void TestMainWindows::tabMenuKeepsItsPlacesUntilLoggedIn()
{
    QFETCH(int, state);
    QFETCH(int, error);
    ProfileWithServers saved({QStringLiteral("A")});
    auto *window = new MainWindow;
    window->addServerTab(saved.server(0));
    // A server with maps and mosaics to create: its login tells.
    auto *connection = new CapableConnection(window->serverTab(0)->server());
    window->serverTab(0)->context()->adoptConnection(connection);
    const auto shown = [window] {
        QStringList texts;
        for (QAction *action : window->tabMenu()->actions()) {
            if (action->isVisible())
                texts.append(action->isSeparator() ? QStringLiteral("--") : action->text());
        }
        return texts;
    };
    const auto entry = [window](const QString &text) {
        for (QAction *action : window->tabMenu()->actions()) {
            if (action->text() == text)
                return action;
        }
        return static_cast<QAction *>(nullptr);
    };
    // Not logged in, nothing is known of what it offers: the entries that the login decides
    // are there, disabled.
    connection->setError(OmConnection::Error(error));
    connection->setState(OmConnection::State(state));
    window->prepareTabMenu(0);
    // The visible entries are kept as a list for the comparison after login. Equal lists mean that
    // logging in moves nothing in the menu and changes just what can be chosen.
    const QStringList notLoggedIn = shown();
    QVERIFY(!entry(QStringLiteral("Create Map"))->isEnabled());
    QVERIFY(!entry(QStringLiteral("Create Mosaic"))->isEnabled());

    // Logged in: the same entries in the same places, enabled.
    connection->maps = true;
    connection->groupsManagement = true;
    connection->objectsEditing = true;
    connection->administrator = true;
    connection->setError(OmConnection::NoError);
    connection->setState(OmConnection::Connected);
    window->prepareTabMenu(0);
    QCOMPARE(notLoggedIn, shown());
    QVERIFY(entry(QStringLiteral("Create Map"))->isEnabled());
    QVERIFY(entry(QStringLiteral("Create Mosaic"))->isEnabled());
}

void TestMainWindows::archiveNames()
{
    // The single-digit month, day, minute and second show that numbers are padded with zeros. The
    // log archive's name goes down to the second, the configuration's stops at the day, so two
    // exports on one day get the same name.
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    QCOMPARE(MainWindow::logsArchiveName(when), QStringLiteral("logs_20240305_140709.zip"));
    QCOMPARE(MainWindow::configArchiveName(when), QStringLiteral("export_20240305.zip"));
}

void TestMainWindows::configArchive()
{
    QTemporaryDir root;
    QDir config(root.filePath(QStringLiteral("config")));
    QVERIFY(config.mkpath(QStringLiteral("profiles/deep")));
    // The files cover the cases a folder walk can miss: a hidden file, and one two levels down in
    // folders that hold little else.
    const QMap<QString, QByteArray> files{{QStringLiteral("keys"), "key store"},
                                          {QStringLiteral("global"), "global"},
                                          {QStringLiteral(".hidden"), "hidden"},
                                          {QStringLiteral("profiles/deep/p.json"), "{}"}};
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile file(config.filePath(it.key()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(it.value());
    }
    // An older file in the way is made private before anything is written into it.
    const QString archive = root.filePath(QStringLiteral("export.zip"));
    QFile old(archive);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // The file in the way is readable by others before packing. Afterwards no group or other bit
    // checked below may remain, so reusing the existing file with its old permissions would fail
    // the test.
    QFile::setPermissions(archive, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    QString error;
    QVERIFY2(ConfigArchive::packFolder(config.path(), archive, &error), qPrintable(error));
    QCOMPARE(QFile::permissions(archive) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
                                            | QFileDevice::WriteGroup),
             QFileDevice::Permissions());

    QuaZip zip(archive);
    QVERIFY(zip.open(QuaZip::mdUnzip));
    QStringList entries = zip.getFileNameList();
    // The order inside the archive follows how the folder was walked, so the names are sorted
    // before comparing. Folders have entries of their own, recognisable by the trailing slash.
    entries.sort();
    QCOMPARE(entries, QStringList({QStringLiteral(".hidden"), QStringLiteral("global"), QStringLiteral("keys"),
                                   QStringLiteral("profiles/"), QStringLiteral("profiles/deep/"),
                                   QStringLiteral("profiles/deep/p.json")}));
    QVERIFY(zip.setCurrentFile(QStringLiteral("keys")));
    QuaZipFile keys(&zip);
    QVERIFY(keys.open(QIODevice::ReadOnly));
    QCOMPARE(keys.readAll(), QByteArrayLiteral("key store"));
    keys.close();
    zip.close();

    // Failures are told, never taken for success.
    QVERIFY(!ConfigArchive::packFolder(config.path(), root.filePath(QStringLiteral("no/such/folder/x.zip")), &error));
    QVERIFY(!error.isEmpty());
    // Here the source is missing, not the target. Besides reporting failure, the call must not
    // leave an archive behind that could pass for a real export.
    QVERIFY(!ConfigArchive::packFolder(root.filePath(QStringLiteral("missing")), archive + QStringLiteral("2"), &error));
    QVERIFY(!QFile::exists(archive + QStringLiteral("2")));
}

void TestMainWindows::importRestartsOnlyOnSuccess()
{
    TestProfile profile;
    auto *window = new MainWindow;
    // The test profile's shell answers the import, with failure at first. Both attempts are
    // recorded, so two archives but a single restart show that the restart depends on the result.
    window->importConfigFrom(QStringLiteral("/tmp/config.zip"));
    QCOMPARE(profile.shell().restarts, 0);
    profile.shell().importSucceeds = true;
    window->importConfigFrom(QStringLiteral("/tmp/config.zip"));
    QCOMPARE(profile.shell().restarts, 1);
    QCOMPARE(profile.shell().importedArchives.size(), 2);
}

void TestMainWindows::switchProfileArguments()
{
    QString program;
    QStringList arguments;
    bool starts = false;
    // The starter is replaced by a function that records its arguments and returns a chosen
    // answer, so no process is launched. restartWithProfile has to pass that answer on, first
    // false and then true.
    DetachedStart::setStarter([&](const QString &p, const QStringList &a) {
        program = p;
        arguments = a;
        return starts;
    });
    QVERIFY(!MainWindow::restartWithProfile(QStringLiteral("Night \"A\"")));
    starts = true;
    QVERIFY(MainWindow::restartWithProfile(QStringLiteral("Night \"A\"")));
    // The replacement refers to local variables, so it is removed before they go out of scope.
    DetachedStart::setStarter({});
    QCOMPARE(program, QCoreApplication::applicationFilePath());
    // A name with a space and quotation marks must arrive as one argument, unchanged. Arguments
    // are passed as a list, so quoting or splitting the name would alter it.
    QCOMPARE(arguments, QStringList({QStringLiteral("--profile=Night \"A\"")}));
}

void TestMainWindows::restartPrompt()
{
    TestProfile profile;
    auto *window = new MainWindow;
    // A closed Options dialog without a setting that needs a restart asks nothing.
    bool prompted = false;
    whenModal([&prompted](QWidget *modal) {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        // A modal still up a moment later is the restart question.
        QTimer::singleShot(100, [&prompted] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                prompted = true;
                box->button(QMessageBox::No)->click();
            }
        });
    });
    window->showOptions();
    // The look for a second modal happens 100 ms after the first one was handled. Waiting 150 ms
    // lets it finish before its result is read, and while the variable it writes to still exists.
    QTest::qWait(150);
    QVERIFY(!prompted);
    QCOMPARE(profile.shell().restarts, 0);

    // The question itself: No keeps the program running, Yes starts it again.
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        QString text;
        whenModal([&text, answer](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            text = box->windowTitle() + QLatin1Char('|') + box->text();
            box->button(answer)->click();
        });
        // Asked twice, with No first and then Yes. The restart count is compared after the loop,
        // so a total of 1 means that No did not restart anything.
        window->offerRestart();
        QCOMPARE(text, QStringLiteral("Restart|Restart necessary to take into account the changes.\n"
                                      "Do you want to restart the application ?"));
    }
    QCOMPARE(profile.shell().restarts, 1);
}

void TestMainWindows::exportTellsFailures()
{
    TestProfile profile;
    auto *window = new MainWindow;
    QTemporaryDir root;
    QDir logs(root.filePath(QStringLiteral("logs")));
    // mkpath with "." creates the folder that the QDir object itself points to.
    QVERIFY(logs.mkpath(QStringLiteral(".")));
    QFile log(logs.filePath(QStringLiteral("omclient.log")));
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.write(QByteArray(200000, 'x'));
    log.close();

    QStringList boxes;
    // The progress window may come first: the watch goes on until the box.
    std::function<void()> watchBoxes = [&boxes, &watchBoxes] {
        whenModal([&boxes, &watchBoxes](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box) {
                // A modal that is not a message box is left alone and the watch is armed again
                // shortly after, as a single arming would be used up by the progress window.
                QTimer::singleShot(20, watchBoxes);
                return;
            }
            boxes << box->windowTitle() + QLatin1Char('|') + box->text();
            box->accept();
        });
    };
    const QString archive = root.filePath(QStringLiteral("logs.zip"));
    QVERIFY(window->packFolder(logs.path(), archive, QStringLiteral("Export Logs")));
    QuaZip zip(archive);
    QVERIFY(zip.open(QuaZip::mdUnzip));
    // The entry is the bare file name: paths in the archive are relative to the packed folder and
    // do not contain the folder itself.
    QCOMPARE(zip.getFileNameList(), QStringList({QStringLiteral("omclient.log")}));
    zip.close();

    // A folder that cannot be written to: the operator is told why, nothing is left behind.
    watchBoxes();
    const QString unwritable = root.filePath(QStringLiteral("missing/logs.zip"));
    QVERIFY(!window->packFolder(logs.path(), unwritable, QStringLiteral("Export Logs")));
    // The box may be handled slightly after packFolder returns, so the count is retried. Its text
    // must name the archive, which tells the operator what could not be written.
    QTRY_COMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().startsWith(QStringLiteral("Export Logs|")) && boxes.first().contains(QStringLiteral("logs.zip")),
             qPrintable(boxes.first()));
    QVERIFY(!QFile::exists(unwritable));
}

void TestMainWindows::createMosaicOpensTheEditor()
{
    ProfileWithServers saved({QStringLiteral("A")});
    auto *window = new MainWindow;
    window->addServerTab(saved.server(0));
    auto *connection = new CapableConnection(window->serverTab(0)->server());
    connection->setGroups(new V12Groups(connection, connection));
    // The groups are attached before the context adopts the connection, so the panel finds them
    // from the start.
    window->serverTab(0)->context()->adoptConnection(connection);
    window->prepareTabMenu(0);
    ServerWidget *pane = window->serverTab(0)->widget();
    // The window is not shown, so the editor's visibility is asked relative to its panel.
    QVERIFY(!pane->editor()->isVisibleTo(pane));

    // Cancelled: the pane stays as it was.
    whenModal([](QWidget *modal) {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    });
    // The dialog is rejected while this call runs. The check after it makes sure that merely
    // opening the dialog does not bring up the editor.
    window->createMosaic();
    QVERIFY(!pane->editor()->isVisibleTo(pane));

    // "Edit Levels": the new mosaic goes on in the tab's editor.
    whenModal([](QWidget *modal) {
        // The name is typed before the button is pressed, because the editor takes over the mosaic
        // from the dialog. Finding "Hall" in the editor proves that the data was handed on and not
        // just an empty editor opened.
        modal->findChild<QLineEdit *>(QStringLiteral("groupName"))->setText(QStringLiteral("Hall"));
        modal->findChild<QPushButton *>(QStringLiteral("m_editLevelsBtn"))->click();
    });
    window->createMosaic();
    QVERIFY(pane->editor()->isVisibleTo(pane));
    QCOMPARE(pane->editor()->group().name(), QStringLiteral("Hall"));
}
