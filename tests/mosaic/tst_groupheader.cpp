/*
 * Checks the bar above a mosaic: its level tabs, its buttons and menus, its drag data and the thin
 * countdown bar that moves it from level to level. setContent() decides which tabs and buttons
 * appear and starts the countdown for the current level. The bar's timeout leads to the next
 * level, which sets the next duration, until the cycle is switched off or a level of 0 seconds is
 * reached. Several tests emit that timeout by hand or trigger menu entries directly, so they need
 * neither long waits nor an open menu.
 */
#include "mosaichelpers.h"
#include "mosaicsuites.h"

#include "model/omcameraref.h"
#include "model/omgroupref.h"
#include "mosaic/groupheader.h"
#include "mosaic/leveltimeoutbar.h"

#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

const QUuid HeaderRoot = QUuid::fromString(QStringLiteral("{0b7d3c2a-9e8f-4a1b-8c2d-3e4f5a6b7c8d}"));

Level namedLevel(const QString &name, int seconds)
{
    Level l;
    l.setName(name);
    l.setSeconds(seconds);
    return l;
}

// The default grid has four cells because a mosaic of one cell gets fewer buttons, see
// buttons_data().
GroupContent namedMosaic(const QString &name, const QList<Level> &levels, const Layout &layout = gridOf({{0, 1}, {2, 3}}))
{
    GroupContent content = GroupContent::fromLayout(layout);
    content.setName(name);
    content.setLevels(levels);
    return content;
}

// Walks a path of entry texts through nested menus: "Stream/LD" finds "Stream" here and then calls
// itself with "LD" on its submenu. Gives null when a part is not found or has no submenu.
QAction *menuEntry(QMenu *menu, const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    for (QAction *action : menu->actions()) {
        if (action->text() != parts.first())
            continue;
        if (parts.size() == 1)
            return action;
        // The first entry with the right text decides; a later one with the same text is not
        // tried.
        return action->menu() ? menuEntry(action->menu(), parts.mid(1).join(QLatin1Char('/'))) : nullptr;
    }
    return nullptr;
}

// How the header arrives at a level of 0 seconds.
enum ZeroLevelRoad { ByCountdown, ByTab, ByNewContent, ByCycleToggle };

} // namespace

class TestGroupHeader : public QObject
{
    Q_OBJECT

private slots:
    // The interval is the duration divided by the width: 20000 / 400 is 50 ms. 20000 / 4000 would
    // be 5 and is raised to 10, and a width of 0 counts as 1. The longest level gives 9999999000 /
    // 400, cut down to 24999997.
    void barInterval_data()
    {
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("interval");
        QTest::newRow("20 s on 400 px") << qint64(20000) << 400 << 50;
        QTest::newRow("20 s on 4000 px") << qint64(20000) << 4000 << 10;
        QTest::newRow("zero width") << qint64(20000) << 0 << 20000;
        // The cast comes before the multiplication because 9999999 * 1000 does not fit into 32
        // bits.
        QTest::newRow("longest level") << qint64(9999999) * 1000 << 400 << 24999997;
    }

    // One repaint per pixel, never faster than 10 ms, in 64-bit milliseconds.
    void barInterval()
    {
        QFETCH(qint64, duration);
        QFETCH(int, width);
        QFETCH(int, interval);
        LevelTimeoutBar bar;
        // The width has to be set before start(), since the interval is worked out from it.
        bar.resize(width, 2);
        bar.setDuration(duration);
        QCOMPARE(bar.duration(), duration);
        bar.start();
        QVERIFY(bar.isActive());
        QCOMPARE(bar.interval(), interval);
        // Paints the running bar into a pixmap, so its drawing code is run for each row, zero
        // width included, without a window.
        bar.grab();
        // Setting a duration stops a running bar, even when the value is the same; whoever sets it
        // has to start the bar again.
        bar.setDuration(duration);
        QVERIFY(!bar.isActive());
    }

    void barCountdown()
    {
        LevelTimeoutBar bar;
        bar.resize(100, 2);
        QCOMPARE(bar.height(), 2);
        QSignalSpy timeout(&bar, &LevelTimeoutBar::timeout);
        // A bar that has no duration yet must not start, or it would time out at once.
        bar.start();
        QVERIFY(!bar.isActive());
        bar.setDuration(60);
        bar.setRunning(true);
        QVERIFY(bar.isActive());
        QVERIFY(timeout.wait(2000));
        // The bar runs once per start: it has stopped and its elapsed time is back at 0 when the
        // signal has been handled.
        QCOMPARE(timeout.count(), 1);
        QVERIFY(!bar.isActive());
        QCOMPARE(bar.elapsed(), 0);

        // Durations are held between 0 and MaxDuration. A negative one becomes 0, which means no
        // countdown, and a huge one is cut to the limit.
        bar.setDuration(-5);
        QCOMPARE(bar.duration(), 0);
        bar.setDuration(std::numeric_limits<qint64>::max());
        QCOMPARE(bar.duration(), LevelTimeoutBar::MaxDuration);
    }

    // Follows one header through three levels, a second content and a switched-off cycle; the
    // order matters because each step starts from the index the previous one left.
    void tabs()
    {
        GroupHeader header({});
        QSignalSpy changed(&header, &GroupHeader::levelIndexChanged);
        header.setContent(namedMosaic(QStringLiteral("Lobby"),
                                      {namedLevel("Lobby", 30), namedLevel("Lobby 2", 20), namedLevel("Night", 10)}));
        // New content selects level 0 without a signal, so users of the header have to read the
        // current index themselves after setContent().
        QCOMPARE(changed.count(), 0);
        QTabBar *tabs = header.levelTabs();
        QCOMPARE(tabs->count(), 3);
        // A level whose name repeats the mosaic's name, such as "Lobby 2" in "Lobby", is shown by
        // its number. "Night" has a name of its own and keeps it.
        QCOMPARE(tabs->tabText(0), QStringLiteral("Level 1"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Level 2"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("Night"));
        QCOMPARE(tabs->tabToolTip(0), QStringLiteral("Level 1 (30s)"));
        QCOMPARE(tabs->tabToolTip(2), QStringLiteral("Night (10s)"));
        QVERIFY(!tabs->isHidden());
        // This button comes and goes with the tabs; noTabs() checks the opposite case.
        QVERIFY(!glyph(&header, 0x82)->isHidden());
        QCOMPARE(header.currentLevelIndex(), 0);
        // Levels count in seconds and the bar in milliseconds, so 30 becomes 30000.
        QCOMPARE(header.timeoutBar()->duration(), 30000);
        QVERIFY(header.timeoutBar()->isActive());

        // The countdown's end moves on, wrapping after the last level.
        emit header.timeoutBar()->timeout();
        QCOMPARE(header.currentLevelIndex(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.last().first().toInt(), 1);
        QCOMPARE(header.timeoutBar()->duration(), 20000);
        // Jumps to the last of three levels so that the next step has to wrap from 2 to 0.
        header.setCurrentLevelIndex(2);
        header.nextLevel();
        QCOMPARE(header.currentLevelIndex(), 0);
        QCOMPARE(changed.last().first().toInt(), 0);

        // An empty content name matches every level.
        header.setContent(namedMosaic(QString(), {namedLevel("Day", 5), namedLevel("Night", 5)}));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Level 2"));

        // Switching the cycle off stops the running bar, and moving on by hand afterwards must not
        // start it again.
        header.setCycleEnabled(false);
        QVERIFY(!header.timeoutBar()->isActive());
        header.nextLevel();
        QVERIFY(!header.timeoutBar()->isActive());
    }

    // Tabs are left out for a single level and for a pushed server mosaic, even if that has two
    // levels. The levels last one second to keep the wait in the test short.
    void noTabs_data()
    {
        QTest::addColumn<GroupContent>("content");
        QTest::newRow("one level") << namedMosaic(QStringLiteral("A"), {namedLevel("A", 1)});
        GroupContent pushed = namedMosaic(QStringLiteral("A"), {namedLevel("x", 1), namedLevel("y", 1)});
        pushed.setPushMode(true);
        pushed.setGroupRef(OmGroupRef(HeaderRoot, 0, 3));
        QTest::newRow("push mode") << pushed;
    }

    void noTabs()
    {
        QFETCH(GroupContent, content);
        GroupHeader header({});
        header.setContent(content);
        QCOMPARE(header.levelTabs()->count(), 0);
        QVERIFY(header.levelTabs()->isHidden());
        QVERIFY(glyph(&header, 0x82)->isHidden());
        // Without tabs the bar runs once and stops.
        QSignalSpy changed(&header, &GroupHeader::levelIndexChanged);
        QSignalSpy timeout(header.timeoutBar(), &LevelTimeoutBar::timeout);
        QVERIFY(header.timeoutBar()->isActive());
        // The level lasts one second, so three leave room for a slow machine. Afterwards the bar
        // must be idle and the level index must not have been announced as changed.
        QVERIFY(timeout.wait(3000));
        QVERIFY(!header.timeoutBar()->isActive());
        QCOMPARE(changed.count(), 0);
    }

    // Each row names a different way into a level of 0 seconds, since each passes through other
    // code that could start the bar.
    void levelOfZeroSecondsStays_data()
    {
        QTest::addColumn<int>("road");
        QTest::newRow("reached by the countdown") << int(ByCountdown);
        QTest::newRow("chosen by its tab") << int(ByTab);
        QTest::newRow("first level of a new content") << int(ByNewContent);
        QTest::newRow("cycle switched off and on") << int(ByCycleToggle);
    }

    // A level of 0 seconds asks to stay: whatever road leads to it, no countdown runs on it, so
    // the bar of the level before cannot move the mosaic on.
    void levelOfZeroSecondsStays()
    {
        QFETCH(int, road);
        GroupHeader header({});
        header.resize(400, 30);
        // The levels around "Stay" last one second, so a countdown left over from "A" would end
        // within the wait of 1300 ms below.
        header.setContent(namedMosaic(QStringLiteral("M"), {namedLevel("A", 1), namedLevel("Stay", 0), namedLevel("C", 1)}));
        QVERIFY(header.timeoutBar()->isActive());
        switch (road) {
        case ByCountdown:
            // Emitted by hand to stand for the end of the first level's countdown, without waiting
            // for it.
            emit header.timeoutBar()->timeout();
            break;
        case ByTab:
            header.setCurrentLevelIndex(1);
            break;
        case ByNewContent:
            header.setContent(namedMosaic(QStringLiteral("N"), {namedLevel("Stay", 0), namedLevel("B", 1)}));
            break;
        // Switching the cycle on again would normally start the bar, but the current level has no
        // time to count down.
        case ByCycleToggle:
            header.setCurrentLevelIndex(1);
            header.setCycleEnabled(false);
            header.setCycleEnabled(true);
            break;
        }
        // The index depends on the road: 0 for the new content and 1 for the others. It is read
        // once and compared again after the wait.
        const int shown = header.currentLevelIndex();
        QCOMPARE(header.levelTabs()->tabText(shown), QStringLiteral("Stay"));
        QVERIFY(!header.timeoutBar()->isActive());
        // Created only now, so the level change that led here is not counted.
        QSignalSpy changed(&header, &GroupHeader::levelIndexChanged);
        QTest::qWait(1300);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(header.currentLevelIndex(), shown);

        // The operator moving on starts the next level's countdown.
        header.nextLevel();
        QVERIFY(header.timeoutBar()->isActive());
        // Whichever content was set, the level after "Stay" lasts one second, so all rows can
        // expect 1000 ms.
        QCOMPARE(header.timeoutBar()->duration(), 1000);
    }

    // Saving is offered for a local mosaic with more than one cell, the padlock for a server
    // mosaic. Push mode disables the padlock without hiding it, a single cell loses the menu, and
    // a second level removes the player buttons. Where one level is used it lasts 0 seconds, so no
    // countdown runs.
    void buttons_data()
    {
        QTest::addColumn<GroupContent>("content");
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("padlock");
        QTest::addColumn<bool>("padlockEnabled");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<bool>("playerButtons");

        QTest::newRow("local mosaic") << namedMosaic("A", {namedLevel("a", 0)}) << true << false << true << true << true;
        GroupContent group = namedMosaic("A", {namedLevel("a", 0)});
        group.setGroupRef(OmGroupRef(HeaderRoot, 0, 4));
        QTest::newRow("server mosaic") << group << false << true << true << true << true;
        GroupContent pushed = group;
        pushed.setPushMode(true);
        QTest::newRow("pushed server mosaic") << pushed << false << true << false << true << true;
        QTest::newRow("one cell") << namedMosaic("A", {namedLevel("a", 0)}, gridOf({{0}})) << false << false << true
                                  << false << false;
        QTest::newRow("levels") << namedMosaic("A", {namedLevel("a", 1), namedLevel("b", 1)}) << true << false << true << true
                                << false;
    }

    void buttons()
    {
        QFETCH(GroupContent, content);
        QFETCH(bool, save);
        QFETCH(bool, padlock);
        QFETCH(bool, padlockEnabled);
        QFETCH(bool, menu);
        QFETCH(bool, playerButtons);

        GroupHeader header({});
        // Locked before the content arrives, so the content has to take the state over. The pushed
        // mosaic must end up unchecked all the same, because its padlock is disabled.
        header.setLocked(true);
        header.setContent(content);
        QCOMPARE(!glyph(&header, 0x9D)->isHidden(), save);
        // The padlock has no object name and is found as the first tool button among the children.
        // A tool button created before it would be taken for it, and padlock() below finds it the
        // same way.
        auto *lock = header.findChildren<QToolButton *>().first();
        QVERIFY(lock->objectName().isEmpty());
        QCOMPARE(!lock->isHidden(), padlock);
        QCOMPARE(lock->isEnabled(), padlockEnabled);
        QCOMPARE(lock->isChecked(), padlockEnabled);
        QCOMPARE(!glyph(&header, 0x80)->isHidden(), menu);
        QCOMPARE(!header.synchronizedButton()->isHidden(), playerButtons);
        QCOMPARE(!header.liveButton()->isHidden(), playerButtons);
        // Camera objects need a v1.2 server announcing its maps stream.
        QVERIFY(!header.cameraObjectsAction()->isVisible());
    }

    void padlock()
    {
        GroupHeader header({});
        GroupContent group = namedMosaic("A", {namedLevel("a", 0)});
        group.setGroupRef(OmGroupRef(HeaderRoot, 0, 4));
        header.setContent(group);
        QSignalSpy locked(&header, &GroupHeader::lock);
        // Setting the state from outside updates the button without emitting lock(). Only a click
        // emits it, so a receiver that calls setLocked() in answer causes no loop.
        header.setLocked(true);
        QCOMPARE(locked.count(), 0);
        auto *lock = header.findChildren<QToolButton *>().first();
        QVERIFY(lock->isChecked());
        lock->click();
        QCOMPARE(locked.count(), 1);
        // The click on a checked padlock asks to unlock, so the signal carries false.
        QCOMPARE(locked.first().first().toBool(), false);
    }

    // The numbers are what receivers of actionGroupMenu get: first the kind of action, then its
    // value. On/off entries send a bool and choices send a number, so reordering either changes
    // what receivers understand.
    void menus_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("action");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("activate") << "Live Stream/Activate" << 3 << QVariant(true);
        QTest::newRow("disable") << "Live Stream/Disable" << 3 << QVariant(false);
        QTest::newRow("magnifier") << "Magnifier/Remove Magnifier" << 2 << QVariant(false);
        QTest::newRow("ratio cell") << "Aspect Ratio/Cell" << 0 << QVariant(1);
        QTest::newRow("ratio 2:1") << "Aspect Ratio/2:1" << 0 << QVariant(4);
        QTest::newRow("stream LD") << "Stream/LD" << 1 << QVariant(2);
        QTest::newRow("objects") << "Display cameras objects" << 4 << QVariant(true);
    }

    void menus()
    {
        QFETCH(QString, path);
        QFETCH(int, action);
        QFETCH(QVariant, value);
        GroupHeader header({});
        QSignalSpy spy(&header, &GroupHeader::actionGroupMenu);
        // The menu is taken from its button without content being set, so its entries must exist
        // as soon as the header is built.
        QAction *entry = menuEntry(glyph(&header, 0x80)->menu(), path);
        QVERIFY(entry);
        entry->trigger();
        // Exactly one signal per entry; a second connection to the same action would show up here.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().at(0).toInt(), action);
        QCOMPARE(spy.first().at(1), value);
    }

    // Each command has a signal of its own and must fire it once. Buttons and entries are picked
    // by position, so inserting one in front shifts what is triggered here.
    void commands()
    {
        GroupHeader header({});
        QSignalSpy live(&header, &GroupHeader::groupLiveStream);
        QSignalSpy replay(&header, &GroupHeader::groupReplayStream);
        QSignalSpy stopRecord(&header, &GroupHeader::groupStopForceRecord);
        QSignalSpy acquit(&header, &GroupHeader::groupAcquitAlarm);
        QSignalSpy close(&header, &GroupHeader::closeTriggered);
        QSignalSpy recordings(&header, &GroupHeader::recordingsRequested);
        const QList<QToolButton *> group = header.groupCommandButtons();
        group.at(0)->menu()->actions().at(0)->trigger();
        group.at(0)->menu()->actions().at(2)->trigger();
        // This entry is not triggered; only its tooltip is checked, which tells the operator that
        // the stream depends on an active alarm.
        QCOMPARE(group.at(0)->menu()->actions().at(1)->toolTip(),
                 QStringLiteral("The Live Video stream will be displayed only if an alarm is currently active"));
        group.at(1)->menu()->actions().at(1)->trigger();
        group.at(2)->click();
        glyph(&header, 0x81)->click();
        header.synchronizedButton()->click();
        QCOMPARE(live.count(), 1);
        QCOMPARE(replay.count(), 1);
        QCOMPARE(stopRecord.count(), 1);
        QCOMPARE(acquit.count(), 1);
        QCOMPARE(close.count(), 1);
        QCOMPARE(recordings.count(), 1);
    }

    // The drag carries the server mosaic, else the one camera, else nothing.
    void dragPayload()
    {
        GroupHeader header({});
        header.setContent(namedMosaic("A", {namedLevel("a", 0)}));
        // A local mosaic without a camera or group reference has nothing to drag, and the null
        // tells the caller not to start a drag.
        QCOMPARE(header.dragMimeData(), nullptr);

        GroupContent camera = GroupContent::fromCameraRef(OmCameraRef(HeaderRoot, 0, 7), "Hall", 1);
        header.setContent(camera);
        // The caller owns the returned object, so it is held in a smart pointer; reset() below
        // deletes the first before keeping the second.
        std::unique_ptr<QMimeData> mime(header.dragMimeData());
        QVERIFY(mime);
        QCOMPARE(mime->formats(), QStringList{"application/vnd.ormelian.cameraref"});
        QCOMPARE(OmCameraRef::fromByteArray(mime->data("application/vnd.ormelian.cameraref")),
                 OmCameraRef(HeaderRoot, 0, 7));

        // The content now has both references, and the group wins. Comparing the whole format list
        // shows that the camera is not offered beside it.
        camera.setGroupRef(OmGroupRef(HeaderRoot, 0, 9));
        header.setContent(camera);
        mime.reset(header.dragMimeData());
        QCOMPARE(mime->formats(), QStringList{"application/vnd.ormelian.groupref"});
        QCOMPARE(OmGroupRef::fromByteArray(mime->data("application/vnd.ormelian.groupref")),
                 OmGroupRef(HeaderRoot, 0, 9));
    }

    // Needs a window that is really shown, because the header chooses between its two buttons by
    // the state of the window around it.
    void fullScreenButtons()
    {
        QWidget window;
        window.resize(600, 100);
        // Owned by the window through the parent pointer, so it is not deleted here.
        auto *header = new GroupHeader({}, &window);
        header->resize(600, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QToolButton *fullScreen = glyph(header, 0x88);
        QToolButton *windowed = glyph(header, 0x89);
        // The button may appear only after the window's events were handled, so the check is
        // repeated until it holds.
        QTRY_VERIFY(!fullScreen->isHidden());
        QVERIFY(windowed->isHidden());
        QSignalSpy requested(header, &GroupHeader::fullScreenRequested);
        fullScreen->click();
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.first().first().toBool(), true);
        // Nothing in this test answers the request, yet the buttons have swapped as soon as
        // click() returns.
        QVERIFY(fullScreen->isHidden());
        QVERIFY(!windowed->isHidden());
    }
};

MOSAIC_SUITE(TestGroupHeader);

#include "tst_groupheader.moc"
