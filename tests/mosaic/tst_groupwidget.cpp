/*
 * Puts contents made of levels and grids into a GroupWidget and checks which cells are kept or
 * rebuilt, what happens to requests made during a build, and how focus, joystick, header, lock and
 * level cycle respond. The cell factory gets KindCell for a few kinds before the first test, and
 * binding such a cell refreshes it. That refresh can run a one-shot hook, which is how tests act
 * in the middle of a build. One TestProfile serves all tests, while each test has its own server
 * and widget.
 */
#include "mosaichelpers.h"
#include "mosaicsuites.h"
#include "testwindow.h"

#include "cells/cell.h"
#include "cells/cellfactory.h"
#include "model/omgroups.h"
#include "mosaic/groupheader.h"
#include "mosaic/grouplayout.h"
#include "mosaic/grouplayoutitem.h"
#include "mosaic/groupwidget.h"
#include "mosaic/leveltimeoutbar.h"
#include "records/recordscontrols.h"
#include "session/omwindow.h"
#include "testprofile.h"
#include "testserver.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>
#include <utility>

namespace {

// Kinds registered for these tests only (the folders that own them are not linked here).
constexpr int RecordsKind = 5;
constexpr int MapKind = 9;
constexpr int WebsiteKind = 10;
constexpr int DeviceKind = 13;
constexpr int MetadataKind = 15;

// A cell of a registered kind; counts its refreshes.
class KindCell : public Cell
{
    Q_OBJECT

public:
    KindCell(const QSharedPointer<Context> &context, QWidget *parent, int kind) : Cell(context, parent), m_kind(kind)
    {
        // Focus tests rely on this: moveFocus() passes over cells that are not focusable.
        setFocusable(true);
    }
    int type() const override { return m_kind; }
    void refresh() override
    {
        // Counts before the base class and the hook run, so the counter already includes the
        // current refresh when the hook looks at it.
        ++refreshes;
        Cell::refresh();
        // The hook is cleared before it is called. Code inside it may refresh another KindCell,
        // and with the hook still set that would run it again, without end.
        if (auto hook = std::exchange(onNextRefresh, {}))
            hook();
    }
    // Run once by the next refresh of any such cell: a cell's own code that opens a nested event
    // loop (a question) in which the operator or a timer acts while the mosaic builds.
    static inline std::function<void()> onNextRefresh;
    // Only records the axes, so a test can tell input passed on to the cell from input that the
    // widget used to move the focus.
    void joystickAxesMoved(int x, int y, int z) override { axes << QList<int>{x, y, z}; }

    int refreshes = 0;
    QList<QList<int>> axes;

private:
    int m_kind;
};

// The groups of a test server, set by the test.
class TestGroups : public OmGroups
{
    Q_OBJECT

public:
    using OmGroups::OmGroups;
    // Does nothing, so the list holds only what a test passes to set().
    void fetch() override {}
    // Replaces the whole list: a group left out of the argument is gone afterwards. Groups are
    // keyed by their id, so a changed copy with the same id takes the place of the earlier one.
    void set(const QList<OmGroup> &groups)
    {
        OmGroupMap fresh;
        for (const OmGroup &group : groups)
            fresh.insert(group.id(), group);
        replaceList(fresh);
    }
};

// Option 0 carries the kind of the cell; pos is the index of the slot it belongs to.
LevelItem item(int pos, int kind)
{
    LevelItem result;
    result.setPos(pos);
    result.setOption(0, kind);
    return result;
}

// The index in the list is the slot. A negative kind adds no item but still uses up its position:
// {13, 16, -1, 0} defines slots 0, 1 and 3 and leaves 2 undefined. Kind 0 is an ordinary item, not
// a gap.
Level level(const QList<int> &kinds, int seconds = 10, const QString &name = QString())
{
    Level result;
    result.setName(name);
    result.setSeconds(seconds);
    for (int pos = 0; pos < kinds.size(); ++pos) {
        if (kinds.at(pos) >= 0)
            result.addItem(item(pos, kinds.at(pos)));
    }
    return result;
}

// The layout and the levels are independent: a level may define fewer positions than the grid has
// slots, and several tests make use of that.
GroupContent mosaic(const QList<Level> &levels, const Layout &layout = gridOf({{0, 1}, {2, 3}}),
                    const QString &name = QStringLiteral("Lobby"))
{
    GroupContent content = GroupContent::fromLayout(layout);
    content.setName(name);
    content.setLevels(levels);
    return content;
}

// A snapshot in slot order for comparing identity before and after a change. The entries become
// null when their cells are destroyed, so they can still be checked after the deferred deletes.
QList<QPointer<Cell>> cellsOf(const GroupWidget &group)
{
    QList<QPointer<Cell>> cells;
    for (int slot = 0; slot < group.groupLayout()->count(); ++slot)
        cells << group.cellAt(slot);
    return cells;
}

} // namespace

class TestGroupWidget : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests from initTestCase() to cleanupTestCase(), so a test that changes a
    // setting others depend on has to put it back, as titles() does.
    std::unique_ptr<TestProfile> m_profile;

private slots:
    void initTestCase()
    {
        m_profile = std::make_unique<TestProfile>();
        for (int kind : {RecordsKind, MapKind, WebsiteKind, DeviceKind, MetadataKind}) {
            // Binding an object builds the cell, as the device and map cells do.
            CellFactory::registerType(
                kind,
                [kind](const QSharedPointer<Context> &context, QWidget *parent) {
                    return new KindCell(context, parent, kind);
                },
                [](Cell *cell, const QVariant &) {
                    cell->refresh();
                    return true;
                });
        }
    }

    void cleanupTestCase()
    {
        // Replaces the creators by empty ones, so the factory stops making KindCells once these
        // tests are over.
        for (int kind : {RecordsKind, MapKind, WebsiteKind, DeviceKind, MetadataKind})
            CellFactory::registerType(kind, {});
        m_profile.reset();
    }

    // Qt Test calls this after each test function, when its local widget and server are already
    // destroyed. Cells still waiting for deletion go here instead of during the next test.
    void cleanup()
    {
        runDeferredDeletes();
    }

    void shapes()
    {
        TestServer server;
        GroupWidget group(server.context);
        group.setContent(GroupContent());
        QCOMPARE(group.groupLayout()->count(), 0);

        // A layout without levels shows an empty cell in every slot, the first one focused.
        group.setContent(GroupContent::fromLayout(gridOf({{0, 1, 2}})));
        QCOMPARE(kindsOf(group), (QList<int>{0, 0, 0}));
        QCOMPARE(group.emptyCellCount(), 3);
        // A slot a level leaves undefined shows an empty cell; a kind without a class leaves it empty.
        group.setContent(mosaic({level({DeviceKind, 16, -1, 0})}));
        QCOMPARE(kindsOf(group), (QList<int>{DeviceKind, -1, 0, 0}));
        QCOMPARE(group.emptyCellCount(), 3);
        QCOMPARE(group.focusedCell(), group.cellAt(0));
        QVERIFY(group.cellAt(0)->omFocus());
    }

    // Cells of an unchanged kind are reused, so their video keeps running.
    void reuseAcrossContents()
    {
        TestServer server;
        GroupWidget group(server.context);
        group.setContent(mosaic({level({DeviceKind, MetadataKind, DeviceKind, MapKind})}));
        const QList<QPointer<Cell>> before = cellsOf(group);

        // Slot by slot: 0 keeps its kind, 1 goes from MetadataKind to DeviceKind, 2 from
        // DeviceKind to the empty cell, and 3 asks for a map again.
        group.setContent(mosaic({level({DeviceKind, DeviceKind, 0, MapKind})}));
        const QList<QPointer<Cell>> after = cellsOf(group);
        QCOMPARE(after.at(0), before.at(0));
        QVERIFY(after.at(1) != before.at(1));
        QCOMPARE(after.at(1)->type(), DeviceKind);
        QCOMPARE(after.at(2)->type(), 0);
        // Map cells are always made anew.
        QVERIFY(after.at(3) != before.at(3));
        // The replaced cells are destroyed only now; until then the comparisons above still had
        // both old and new cells to look at.
        runDeferredDeletes();
        QVERIFY(!before.at(1) && !before.at(3));

        // Another grid starts every slot afresh.
        group.setContent(mosaic({level({DeviceKind, DeviceKind, DeviceKind})}, gridOf({{0, 1, 2}})));
        QVERIFY(group.cellAt(0) != after.at(0));
    }

    // On a level change, image, website and date-time cells stay whatever the next level holds.
    void reuseAcrossLevels()
    {
        TestServer server;
        server.connect();
        GroupWidget group(server.context);
        group.setContent(mosaic({level({WebsiteKind, DeviceKind, MapKind, MetadataKind}, 10, "Lobby 1"),
                                 level({DeviceKind, DeviceKind, MapKind, DeviceKind}, 10, "Night")}));
        const QList<QPointer<Cell>> first = cellsOf(group);
        QSignalSpy changed(&group, &GroupWidget::contentChanged);
        // Only slot 0 keeps a cell of a kind the new level does not ask for. Slot 1 stays because
        // its kind is the same, slot 2 is rebuilt as a map, and slot 3 changes from MetadataKind
        // to DeviceKind.
        group.header()->setCurrentLevelIndex(1);
        const QList<QPointer<Cell>> second = cellsOf(group);
        QCOMPARE(second.at(0), first.at(0));
        QCOMPARE(second.at(0)->type(), WebsiteKind);
        QCOMPARE(second.at(1), first.at(1));
        QVERIFY(second.at(2) != first.at(2));
        QCOMPARE(second.at(3)->type(), DeviceKind);
        QVERIFY(changed.count() >= 1);

        // A new content asking for another kind rebuilds the website slot.
        group.setContent(mosaic({level({DeviceKind, DeviceKind, MapKind, DeviceKind})}));
        QCOMPARE(group.cellAt(0)->type(), DeviceKind);
    }

    // A content asked for while cells are built is shown afterwards: the last one wins.
    void contentDuringBuild()
    {
        TestServer server;
        GroupWidget group(server.context);
        const GroupContent first = mosaic({level({DeviceKind, DeviceKind, DeviceKind, DeviceKind})});
        const GroupContent second = mosaic({level({MapKind})}, gridOf({{0}}), "Second");
        const GroupContent third = mosaic({level({MetadataKind, MetadataKind})}, gridOf({{0, 1}}), "Third");
        int tries = 0;
        // Runs inside the first refresh of the build started below. A failing QVERIFY in here
        // leaves only the lambda, not the test, so the outcome is checked again from outside
        // through tries.
        KindCell::onNextRefresh = [&]() {
            ++tries;
            QVERIFY(group.isBusy());
            // Each call expects one message and covers one only, so it is repeated before the
            // second request. A message that never arrives fails the test.
            QTest::ignoreMessage(QtDebugMsg, "Reject Click ignore setContent");
            group.setContent(second);
            QTest::ignoreMessage(QtDebugMsg, "Reject Click ignore setContent");
            group.setContent(third);
        };
        // The build of the first content runs to its end, then the pending request is served. The
        // second content was overwritten by the third and never shows up in the final state.
        group.setContent(first);
        QCOMPARE(tries, 1);
        QVERIFY(!group.isBusy());
        QCOMPARE(group.content().name(), QStringLiteral("Third"));
        QCOMPARE(kindsOf(group), (QList<int>{MetadataKind, MetadataKind}));
    }

    // The level timer's tick during a build is applied when the build ends.
    void levelTickDuringBuild()
    {
        TestServer server;
        GroupWidget group(server.context);
        group.setContent(mosaic({level({DeviceKind, DeviceKind, DeviceKind, DeviceKind}, 10, "A"),
                                 level({MapKind, MapKind, MapKind, MapKind}, 10, "B")}));
        // Set only after setContent(), so that the first build does not use up the hook.
        KindCell::onNextRefresh = [&]() {
            QVERIFY(group.isBusy());
            group.header()->nextLevel();
        };
        group.header()->setCurrentLevelIndex(0);
        group.showLevel(true);
        // The tick moves the index from 0 to 1. Had it been lost, or had the hook not run, the
        // index would still be 0 and the cells would be of DeviceKind.
        QCOMPARE(group.header()->currentLevelIndex(), 1);
        QCOMPARE(kindsOf(group), (QList<int>{MapKind, MapKind, MapKind, MapKind}));
    }

    // A cell replaced during a build is never put back into its slot.
    void slotChangedDuringBuild()
    {
        TestServer server;
        GroupWidget group(server.context);
        // Both levels ask for the same kinds, so the build would normally keep the cell in slot 2.
        // That makes it the case where a cell remembered from the start could be put back by
        // mistake.
        group.setContent(mosaic({level({DeviceKind, DeviceKind, DeviceKind, DeviceKind}, 10, "A"),
                                 level({DeviceKind, DeviceKind, DeviceKind, DeviceKind}, 10, "B")}));
        QPointer<Cell> replaced = group.cellAt(2);
        KindCell::onNextRefresh = [&]() {
            // Takes the slot away from its cell in mid-build, which schedules that cell for
            // deletion. The MetadataKind cell put in does not fit level B either, so the slot has
            // to end up with a DeviceKind cell.
            group.groupLayout()->item(2)->setWidget(new KindCell(server.context, &group, MetadataKind), true);
        };
        group.header()->setCurrentLevelIndex(1);
        runDeferredDeletes();
        QVERIFY(!replaced);
        for (int slot = 0; slot < 4; ++slot) {
            QVERIFY(group.cellAt(slot));
            QCOMPARE(group.cellAt(slot)->type(), DeviceKind);
        }
    }

    // A mosaic appears whole: no event runs while its cells are built, so whatever runs next
    // (the first frame) sees every cell in its own rectangle under the new mosaic's title.
    void mosaicAppearsWhole()
    {
        TestServer server;
        TestWindow window;
        auto *group = new GroupWidget(server.context);
        window.setCentralWidget(group);
        window.resize(900, 700);
        group->setContent(mosaic({level({DeviceKind, DeviceKind, DeviceKind, DeviceKind})}, gridOf({{0, 1}, {2, 3}}),
                                 "Front"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // -1 means that the timer has not fired yet, which keeps that apart from a run that found
        // no cells.
        int placed = -1;
        QString title;
        QList<QRect> rectangles;
        // Queued before the content is set, so it fires as soon as anything processes events. If
        // the build did so halfway, this would count fewer than nine cells or still find the old
        // title.
        QTimer::singleShot(0, group, [&]() {
            placed = 0;
            for (int slot = 0; slot < group->groupLayout()->count(); ++slot) {
                if (Cell *cell = group->cellAt(slot)) {
                    ++placed;
                    rectangles << cell->geometry();
                }
            }
            // Takes the last label in the header that has a text as the title, so it depends on no
            // particular label object.
            for (const QLabel *label : group->header()->findChildren<QLabel *>()) {
                if (!label->text().isEmpty())
                    title = label->text();
            }
        });
        group->setContent(mosaic({level(QList<int>(9, DeviceKind))}, gridOf({{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}), "Whole"));
        QTRY_VERIFY(placed >= 0);
        QCOMPARE(placed, 9);
        QCOMPARE(title, QStringLiteral("Whole"));
        const QRect grid = group->groupLayout()->geometry();
        for (int slot = 0; slot < 9; ++slot) {
            // The left side was recorded when the timer fired, the right side is read now; equal
            // values mean that the cells were in their final place from the start.
            QCOMPARE(rectangles.at(slot), group->groupLayout()->item(slot)->geometry());
            QVERIFY(grid.contains(rectangles.at(slot)));
            // Each of the three columns gets about a third of the width, so a quarter is a lower
            // bound with room for the gap. In a grid 900 wide, columns of about 300 are compared
            // with 225. It catches cells left at a small default size.
            QVERIFY(rectangles.at(slot).width() > grid.width() / 4);
        }
    }

    void clearing()
    {
        TestServer server;
        GroupWidget group(server.context);
        QSignalSpy cleared(&group, &GroupWidget::cleared);
        group.setContent(mosaic({level({DeviceKind, DeviceKind, DeviceKind, DeviceKind})}));
        // clear() is called while the build is running, so it may only be noted: no signal yet. It
        // takes effect when the build ends, which the single signal and the empty grid below
        // confirm.
        KindCell::onNextRefresh = [&]() {
            group.clear();
            QCOMPARE(cleared.count(), 0);
        };
        // Map cells are made anew, and binding them refreshes them, so this build is certain to
        // reach the hook.
        group.setContent(mosaic({level({MapKind, MapKind, MapKind, MapKind})}));
        QCOMPARE(cleared.count(), 1);
        QCOMPARE(group.groupLayout()->count(), 0);
        QVERIFY(group.content().isLayoutEmpty());
    }

    void focusMoves()
    {
        TestServer server;
        GroupWidget group(server.context);
        // The last row is one wide slot, so slot 3 is the lower neighbour of all three cells above
        // it.
        group.setContent(mosaic({level({DeviceKind, 0, DeviceKind, DeviceKind})}, gridOf({{0, 1, 2}, {3, 3, 3}})));
        Cell *first = group.cellAt(0);
        QVERIFY(first->omFocus());
        // The empty cell between is not focusable: the focus jumps over it.
        group.moveFocus(1, 0);
        QCOMPARE(group.focusedCell(), group.cellAt(2));
        QVERIFY(!first->omFocus());
        // Slot 2 is at the right edge. With no neighbour there the focus stays, and it does not
        // wrap round to slot 0.
        group.moveFocus(1, 0);
        QCOMPARE(group.focusedCell(), group.cellAt(2));
        group.moveFocus(0, 1);
        QCOMPARE(group.focusedCell(), group.cellAt(3));
    }

    void joystick()
    {
        TestServer server;
        GroupWidget group(server.context);
        group.setContent(mosaic({level({DeviceKind, DeviceKind, DeviceKind, DeviceKind})}));
        group.cellAt(2)->setOmFocus(true);
        // The cast holds because the factory makes a KindCell for every DeviceKind slot here.
        auto *focused = static_cast<KindCell *>(group.cellAt(2));

        // Outside the moving mode the three axes reach the focused cell unchanged.
        group.onJoystickAxes(15, -25, 3);
        QCOMPARE(focused->axes, (QList<QList<int>>{{15, -25, 3}}));
        // With no button bound to moving the focus, button 0 without an action toggles it.
        m_profile->set(ProfileSettings::Joystick, QVariant());
        group.onJoystickButton(0);
        QVERIFY(focused->hasMovingGroupFocus());
        // Equal deflection on x and y leaves the focus where it is, although slot 3 lies to the
        // right.
        group.onJoystickAxes(20, 20, 0);
        QCOMPARE(group.focusedCell(), focused);
        // Here y is the larger deflection and negative, so the focus goes up from slot 2 to slot
        // 0; the smaller x of 15 does not send it right to slot 3.
        group.onJoystickAxes(15, -25, 0);
        QCOMPARE(group.focusedCell(), group.cellAt(0));
        // The mode travels with the focus. The old cell's list still has one entry, so neither of
        // the last two movements was passed on to it.
        QVERIFY(group.cellAt(0)->hasMovingGroupFocus());
        QCOMPARE(focused->axes.size(), 1);
        group.onJoystickButton(0);
        QVERIFY(!group.cellAt(0)->hasMovingGroupFocus());
    }

    void synchronizedMode()
    {
        TestServer server;
        GroupWidget group(server.context);
        group.setContent(mosaic({level({DeviceKind, DeviceKind, DeviceKind, DeviceKind})}));
        QVERIFY(!group.isSynchronized());
        // isHidden() is used because the widget is never shown: isVisible() would be false for
        // every child, whatever the mode.
        QVERIFY(!group.header()->synchronizedButton()->isHidden());
        QVERIFY(group.header()->liveButton()->isHidden());
        for (QToolButton *button : group.header()->groupCommandButtons())
            QVERIFY(!button->isHidden());
        // The two header buttons change places: the one that turns the mode on goes and the live
        // button appears, along with the playback controls.
        group.setSynchronized(true);
        QVERIFY(group.isSynchronized());
        QVERIFY(!group.controls()->isHidden());
        QVERIFY(group.header()->synchronizedButton()->isHidden());
        QVERIFY(!group.header()->liveButton()->isHidden());

        // A content in player mode keeps the widget synchronized, whereas the ordinary content
        // after it switches the mode off without a call to setSynchronized().
        GroupContent player = mosaic({level({DeviceKind})}, gridOf({{0}}));
        player.setPlayerMode(true);
        group.setContent(player);
        QVERIFY(group.isSynchronized());
        // This content has two levels, and the header offers neither the synchronized button nor
        // the group commands, unlike with the single level at the start.
        group.setContent(mosaic({level({DeviceKind}), level({DeviceKind})}, gridOf({{0, 1}})));
        QVERIFY(!group.isSynchronized());
        QVERIFY(group.header()->synchronizedButton()->isHidden());
        for (QToolButton *button : group.header()->groupCommandButtons())
            QVERIFY(button->isHidden());
    }

    // The player mode opens live positions as recordings cells.
    void playerMode()
    {
        TestServer server;
        GroupWidget group(server.context);
        // Kind 1 in slots 0 and 1 turns into RecordsKind, while DeviceKind and the empty cell pass
        // through unchanged.
        GroupContent content = mosaic({level({1, 1, DeviceKind, 0})});
        content.setPlayerMode(true);
        group.setContent(content);
        QCOMPARE(kindsOf(group), (QList<int>{RecordsKind, RecordsKind, DeviceKind, 0}));
    }

    void titles()
    {
        TestServer server;
        TestConnection *connection = server.connect();
        auto *groups = new TestGroups(connection, connection);
        connection->setGroups(groups);
        OmGroup hall(connection);
        hall.setId(4);
        hall.setName(QStringLiteral("Hall"));
        hall.setDisplayCode(12);
        hall.setLayout(gridOf({{0, 1}}));
        hall.setLevels({level({DeviceKind, DeviceKind})});
        groups->set({hall});

        GroupWidget group(server.context);
        group.setContent(mosaic({level({DeviceKind, DeviceKind})}, gridOf({{0, 1}}), "Local"));
        QCOMPARE(group.title(), QStringLiteral("Local"));
        // With a single cell the widget reports no title, even though the content has a name.
        group.setContent(mosaic({level({DeviceKind})}, gridOf({{0}}), "Alone"));
        QCOMPARE(group.title(), QString());
        group.setContent(GroupContent::fromGroup(hall));
        // The display code goes in front of the name in brackets as long as the profile setting is
        // on. It is switched off and on again below, so later tests find it as it was.
        QCOMPARE(group.title(), QStringLiteral("(12) Hall"));
        m_profile->set(ProfileSettings::InterfaceCodeVueFrameEnabled, false);
        QCOMPARE(group.title(), QStringLiteral("Hall"));
        m_profile->set(ProfileSettings::InterfaceCodeVueFrameEnabled, true);

        // Opening the padlock reloads the mosaic from the server.
        OmGroup changed = hall;
        // The id stays 4, so the widget can find the changed group as the source of the mosaic it
        // shows.
        changed.setLevels({level({MapKind, MapKind})});
        groups->set({changed});
        // Taken before locking, so the difference of one covers setLocked() and onLock() together.
        const int saves = m_profile->saveRequests();
        group.setLocked(true);
        group.onLock(false);
        QVERIFY(!group.isLocked());
        QCOMPARE(kindsOf(group), (QList<int>{MapKind, MapKind}));
        QCOMPARE(m_profile->saveRequests(), saves + 1);

        // A pushed server mosaic is never locked.
        group.setLocked(true);
        changed.setPushMode(true);
        group.setContent(GroupContent::fromGroup(changed));
        QVERIFY(!group.isLocked());
    }

    // A lost connection stops the cycle; its return resumes it only when the cycle button is on.
    void cycleFollowsTheConnection()
    {
        TestServer server;
        GroupWidget group(server.context);
        TestConnection *connection = server.connect();
        // Two levels give the cycle something to switch between, and 30 seconds keep the bar from
        // running out during the test.
        group.setContent(mosaic({level({DeviceKind}, 30, "a"), level({DeviceKind}, 30, "b")}, gridOf({{0}})));
        GroupHeader *header = group.header();
        QVERIFY(header->timeoutBar()->isActive());
        // The button is looked up by object name and text. The check after the loop ends the test
        // if none matched, before the pointer is used.
        QToolButton *cycle = nullptr;
        for (QToolButton *button : header->findChildren<QToolButton *>(QStringLiteral("icon")))
            if (button->text() == QString(QChar(0x82)))
                cycle = button;
        QVERIFY(cycle);

        connection->emitDisconnected();
        QVERIFY(!header->timeoutBar()->isActive());
        QVERIFY(!header->levelTabs()->isEnabled());
        QVERIFY(!cycle->isEnabled());
        // The button is disabled but stays checked. Its state remembers that the cycle was wanted,
        // and the reconnect below goes by it.
        QVERIFY(cycle->isChecked());
        connection->emitConnected();
        QVERIFY(header->timeoutBar()->isActive());
        QVERIFY(header->levelTabs()->isEnabled());

        cycle->setChecked(false);
        QVERIFY(!header->timeoutBar()->isActive());
        // The same loss and return as before, now with the button off: the bar must stay still, so
        // a reconnect alone does not start the cycle.
        connection->emitDisconnected();
        connection->emitConnected();
        QVERIFY(!header->timeoutBar()->isActive());

        // A replaced connection is followed, the old one no longer.
        cycle->setChecked(true);
        // Kept because server.connection refers to the new connection after the next call. A
        // signal from the old one must then no longer stop the bar.
        TestConnection *old = connection;
        server.connect();
        old->emitDisconnected();
        QVERIFY(header->timeoutBar()->isActive());
        server.connection->emitDisconnected();
        QVERIFY(!header->timeoutBar()->isActive());
    }

    // In full screen the header shows near the top edge only; a screen window never shows it.
    void headerInFullScreen()
    {
        TestWindow window;
        TestServer server;
        auto *group = new GroupWidget(server.context);
        window.setCentralWidget(group);
        group->setContent(mosaic({level({DeviceKind, DeviceKind, DeviceKind, DeviceKind})}));
        window.showFullScreen();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.isFullScreen());
        // Read only once the window is really full screen, since the heights below are measured
        // from its top edge.
        const QRect frame = window.geometry();
        // Moves the real pointer and then asks for the update directly, so the result does not
        // depend on when a mouse event or timer would arrive.
        auto pointAt = [&](int y) {
            QCursor::setPos(frame.left() + 50, frame.top() + y);
            group->updateHeaderVisibility();
        };
        pointAt(300);
        QVERIFY(group->header()->isHidden());
        pointAt(100);
        QVERIFY(group->header()->isHidden());
        // Showing and hiding use different heights. The hidden header appears at 1 but not at 100
        // or 2; once shown it stays at 200 and goes at 260. The wide band keeps it from flickering
        // while the pointer is on it.
        pointAt(1);
        QVERIFY(!group->header()->isHidden());
        pointAt(200);
        QVERIFY(!group->header()->isHidden());
        pointAt(260);
        QVERIFY(group->header()->isHidden());
        pointAt(2);
        QVERIFY(group->header()->isHidden());

        QSignalSpy shown(group, &GroupWidget::showTreeRequested);
        // Leaving full screen through the widget also asks for the tree to be shown again, exactly
        // once.
        group->setFullScreen(false);
        QCOMPARE(shown.count(), 1);
        QTRY_VERIFY(!window.isFullScreen());
        // The pointer is still at height 2, where the header stayed hidden in full screen, so its
        // return is due to the window state and not to the pointer.
        group->updateHeaderVisibility();
        QVERIFY(!group->header()->isHidden());
    }
};

MOSAIC_SUITE(TestGroupWidget);

#include "tst_groupwidget.moc"
