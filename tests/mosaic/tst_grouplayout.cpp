/*
 * Checks how GroupLayout divides its area among slots, zooms one of them, computes sizes and takes
 * over or gives back the cells its GroupLayoutItem slots hold. Each test builds a Grid, acts on
 * the layout or on one slot, and reads back rectangles, signal counts and the counters kept by
 * TestCell. A replaced cell is deleted later from the event loop, so ownership tests look at it
 * twice: straight after the call, and again after runDeferredDeletes(). A function ending in _data
 * supplies the rows for the test of the same name, which Qt Test runs once per row.
 */
#include "mosaichelpers.h"
#include "mosaicsuites.h"

#include "mosaic/grouplayout.h"
#include "mosaic/grouplayoutitem.h"
#include "testcell.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// A widget holding a GroupLayout without margins, with one TestCell per slot when asked.
struct Grid
{
    explicit Grid(const Layout &layout, bool withCells = true)
    {
        host = std::make_unique<QWidget>();
        // Passing the host as parent installs the layout on it and makes the host its owner, which
        // is why a plain pointer is enough here.
        grid = new GroupLayout(host.get());
        grid->setContentsMargins(0, 0, 0, 0);
        // The slots come from the layout description, so this has to precede the loop below, which
        // runs up to count().
        grid->setOmLayout(layout);
        if (withCells) {
            for (int i = 0; i < grid->count(); ++i) {
                auto *cell = new TestCell;
                cells << cell;
                // Without notification the cell is not refreshed, so a test starts with a refresh
                // counter of 0 and can compare exact numbers.
                grid->item(i)->setWidget(cell, false);
            }
        }
    }

    std::unique_ptr<QWidget> host;
    GroupLayout *grid = nullptr;
    // QPointer turns null when its cell is destroyed, so a test can tell a cell that is only
    // hidden from one that is gone.
    QList<QPointer<TestCell>> cells;
};

// A cell with fixed minimum size and size hint.
class SizedCell : public TestCell
{
public:
    QSize minimumSizeHint() const override { return QSize(10, 20); }
    QSize sizeHint() const override { return QSize(30, 40); }
};

} // namespace

class TestGroupLayout : public QObject
{
    Q_OBJECT

private slots:
    void rectangles_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<QMargins>("margins");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QList<QRect>>("rects");

        // Takes inclusive corners, as QRect does with two points: right 49 from left 0 means 50
        // pixels.
        auto rect = [](int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r, b)); };
        // 101 / 2 gives columns of 50 and 51 / 2 gives rows of 25, so the grid lines lie at 0, 50,
        // 100 and 0, 25, 50. The second column starts one pixel after its line, at 51, and ends at
        // 99; the last pixel of the area stays unused.
        QTest::newRow("2 x 2, remainder left empty")
            << gridOf({{0, 1}, {2, 3}}) << QMargins() << QRect(0, 0, 101, 51)
            << QList<QRect>{rect(0, 0, 49, 24), rect(51, 0, 99, 24), rect(0, 26, 49, 49), rect(51, 26, 99, 49)};
        QTest::newRow("cell 1 spans two rows")
            << gridOf({{0, 1}, {2, 1}}) << QMargins() << QRect(0, 0, 101, 51)
            << QList<QRect>{rect(0, 0, 49, 24), rect(51, 0, 99, 49), rect(0, 26, 49, 49)};
        QTest::newRow("one cell") << gridOf({{0}}) << QMargins() << QRect(0, 0, 101, 51)
                                  << QList<QRect>{rect(0, 0, 100, 50)};
        // Margins reduce 107 x 59 to 101 x 51 and move the origin to (12, 23), so these are the
        // rectangles of the first row shifted by that offset: 51 + 12 = 63, 26 + 23 = 49.
        QTest::newRow("contents rectangle moved by the margins")
            << gridOf({{0, 1}, {2, 3}}) << QMargins(2, 3, 4, 5) << QRect(10, 20, 107, 59)
            << QList<QRect>{rect(12, 23, 61, 47), rect(63, 23, 111, 47), rect(12, 49, 61, 72), rect(63, 49, 111, 72)};
        // 2 / 3 gives a column width of 0. The first cell then ends at -1 and the later ones,
        // which also lose the gap pixel, run from 1 to -1, so none of the three rectangles is
        // valid.
        QTest::newRow("narrower than the columns")
            << gridOf({{0, 1, 2}}) << QMargins() << QRect(0, 0, 2, 10)
            << QList<QRect>{rect(0, 0, -1, 9), rect(1, 0, -1, 9), rect(1, 0, -1, 9)};
        QTest::newRow("sixteen cells")
            << gridOf({{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}, {12, 13, 14, 15}}) << QMargins()
            << QRect(0, 0, 40, 40)
            << QList<QRect>{rect(0, 0, 9, 9),     rect(11, 0, 19, 9),   rect(21, 0, 29, 9),   rect(31, 0, 39, 9),
                            rect(0, 11, 9, 19),   rect(11, 11, 19, 19), rect(21, 11, 29, 19), rect(31, 11, 39, 19),
                            rect(0, 21, 9, 29),   rect(11, 21, 19, 29), rect(21, 21, 29, 29), rect(31, 21, 39, 29),
                            rect(0, 31, 9, 39),   rect(11, 31, 19, 39), rect(21, 31, 29, 39), rect(31, 31, 39, 39)};
    }

    // Cells lie on integer grid lines; the gap between neighbours is taken from the right or
    // lower one, and every held cell is shown.
    void rectangles()
    {
        QFETCH(Layout, layout);
        QFETCH(QMargins, margins);
        QFETCH(QRect, geometry);
        QFETCH(QList<QRect>, rects);

        Grid g(layout);
        g.grid->setContentsMargins(margins);
        // Hiding the cells first gives the isHidden() check below its meaning: it must be
        // setGeometry() that shows them again.
        for (TestCell *cell : std::as_const(g.cells))
            cell->hide();
        // The host is never shown in this test, so the geometry is set directly and does not
        // depend on a layout pass.
        g.grid->setGeometry(geometry);
        QCOMPARE(g.grid->count(), rects.size());
        for (int i = 0; i < rects.size(); ++i) {
            QCOMPARE(g.grid->item(i)->geometry(), rects.at(i));
            // A widget cannot take a negative size; it still gets the rectangle's position.
            if (rects.at(i).isValid())
                QCOMPARE(g.cells.at(i)->geometry(), rects.at(i));
            else
                QCOMPARE(g.cells.at(i)->pos(), rects.at(i).topLeft());
            QVERIFY(!g.cells.at(i)->isHidden());
        }
    }

    void zoom()
    {
        Grid g(gridOf({{0, 1}, {2, 3}}));
        const QRect area(0, 0, 101, 51);
        g.host->resize(area.size());
        g.host->show();
        QVERIFY(QTest::qWaitForWindowExposed(g.host.get()));
        const QRect gridRect(QPoint(0, 26), QPoint(49, 49));
        // Waits for the host's own layout pass. Slot 2 is the lower left one: rows of 25 put its
        // top at 25 + 1 = 26.
        QTRY_COMPARE(g.cells.at(2)->geometry(), gridRect);

        g.grid->setZoomedItem(g.grid->item(2));
        QCOMPARE(g.grid->zoomedItem(), g.grid->item(2));
        // Compared without waiting, so zooming has to place the cell within the call itself.
        QCOMPARE(g.cells.at(2)->geometry(), area);
        for (int i : {0, 1, 3})
            QVERIFY(g.cells.at(i)->isHidden());
        QVERIFY(!g.cells.at(2)->isHidden());

        g.grid->setZoomedItem(nullptr);
        for (TestCell *cell : std::as_const(g.cells))
            QVERIFY(!cell->isHidden());
        // The return to the grid may need a pass of the event loop, hence the retrying comparison;
        // once it has succeeded, cell 1 can be compared directly.
        QTRY_COMPARE(g.cells.at(2)->geometry(), gridRect);
        QCOMPARE(g.cells.at(1)->geometry(), QRect(QPoint(51, 0), QPoint(99, 24)));

        // A new grid ends the zoom.
        g.grid->setZoomedItem(g.grid->item(1));
        g.grid->setOmLayout(gridOf({{0}}));
        QCOMPARE(g.grid->zoomedItem(), nullptr);
    }

    // The same cell again: nothing hidden, deleted or connected twice; refreshed and announced.
    void setSameWidget()
    {
        Grid g(gridOf({{0, 1}}));
        GroupLayoutItem *slot = g.grid->item(0);
        TestCell *cell = g.cells.at(0);
        QSignalSpy itemSpy(slot, &GroupLayoutItem::contentChanged);
        QSignalSpy gridSpy(g.grid, &GroupLayout::contentChanged);

        slot->setWidget(cell, true);
        QCOMPARE(cell->refreshes, 1);
        QCOMPARE(cell->stops, 0);
        QCOMPARE(itemSpy.count(), 1);
        QCOMPARE(gridSpy.count(), 1);
        QVERIFY(!cell->isHidden());
        runDeferredDeletes();
        QVERIFY(g.cells.at(0));

        // A second connection to the same cell would raise the counts by two here, giving 3
        // instead of 2.
        emit cell->contentChanged();
        QCOMPARE(itemSpy.count(), 2);
        QCOMPARE(gridSpy.count(), 2);

        // Without notification, setting the same cell again neither refreshes nor announces it, so
        // both counters stay where they were.
        slot->setWidget(cell, false);
        QCOMPARE(cell->refreshes, 1);
        QCOMPARE(itemSpy.count(), 2);
    }

    // Another cell: the old one is cut off, stopped, hidden and deleted from the event loop.
    void setOtherWidget_data()
    {
        QTest::addColumn<bool>("notify");
        QTest::newRow("notify") << true;
        QTest::newRow("silent") << false;
    }

    void setOtherWidget()
    {
        QFETCH(bool, notify);
        Grid g(gridOf({{0, 1}}));
        // Gives slot 1 a real rectangle before the swap: 21 / 2 = 10, so it runs from 11 to 19.
        // The new cell must take it over without another setGeometry().
        g.grid->setGeometry(QRect(0, 0, 21, 10));
        GroupLayoutItem *slot = g.grid->item(1);
        QPointer<TestCell> old = g.cells.at(1);
        QSignalSpy itemSpy(slot, &GroupLayoutItem::contentChanged);

        auto *cell = new TestCell;
        slot->setWidget(cell, notify);
        QCOMPARE(slot->widget(), cell);
        QCOMPARE(cell->parentWidget(), g.host.get());
        QCOMPARE(cell->geometry(), slot->geometry());
        QVERIFY(!cell->isHidden());
        QCOMPARE(cell->refreshes, notify ? 1 : 0);
        QCOMPARE(itemSpy.count(), notify ? 1 : 0);

        QVERIFY(old);
        QCOMPARE(old->stops, 1);
        QVERIFY(old->isHidden());
        // The old cell still exists at this point, so its signal can really be sent; an unchanged
        // count shows that the slot no longer listens to it.
        emit old->contentChanged();
        QCOMPARE(itemSpy.count(), notify ? 1 : 0);
        runDeferredDeletes();
        QVERIFY(!old);
        QCOMPARE(g.grid->itemForWidget(cell), slot);
        QCOMPARE(g.grid->widgetAt(1), cell);
    }

    // A cell whose own signal leads to its replacement is not deleted inside its handler.
    void replacedInsideItsOwnSignal()
    {
        Grid g(gridOf({{0}}));
        GroupLayoutItem *slot = g.grid->item(0);
        QPointer<TestCell> first = g.cells.at(0);
        auto *second = new TestCell;
        bool aliveAfterReplace = false;
        // The cell is still inside its own emit while this handler runs, so deleting it at once
        // would leave the emit working on a destroyed object. The flag records that it outlived
        // the replacement.
        connect(first.data(), &TestCell::contentChanged, slot, [&]() {
            slot->setWidget(second, true);
            aliveAfterReplace = !first.isNull();
        });
        emit first->contentChanged();
        QVERIFY(aliveAfterReplace);
        QCOMPARE(slot->widget(), second);
        runDeferredDeletes();
        QVERIFY(!first);

        // Null empties the slot, which then reports an invalid size hint of (-1, -1) instead of
        // that of its former cell.
        slot->setWidget(nullptr, true);
        QCOMPARE(slot->widget(), nullptr);
        QVERIFY(slot->isEmpty());
        QCOMPARE(slot->sizeHint(), QSize(-1, -1));
    }

    void takeWidget()
    {
        Grid g(gridOf({{0, 1}}));
        GroupLayoutItem *slot = g.grid->item(0);
        QPointer<TestCell> cell = g.cells.at(0);
        QSignalSpy itemSpy(slot, &GroupLayoutItem::contentChanged);

        // Unlike replacing a cell, taking it out neither stops nor hides it. The slot announces
        // the change once, drops its connection and leaves the cell to the caller, who has to
        // delete it.
        QCOMPARE(slot->takeWidget(), cell.data());
        QCOMPARE(itemSpy.count(), 1);
        QCOMPARE(slot->widget(), nullptr);
        QVERIFY(!cell->isHidden());
        QCOMPARE(cell->stops, 0);
        emit cell->contentChanged();
        QCOMPARE(itemSpy.count(), 1);

        // The grid no longer owns it.
        g.grid->setOmLayout(gridOf({{0}}));
        runDeferredDeletes();
        QVERIFY(cell);
        delete cell;
    }

    // Items leave with their cells: stopped and hidden at once, deleted from the event loop.
    void destruction()
    {
        Grid g(gridOf({{0, 1}}));
        QPointer<TestCell> first = g.cells.at(0);
        QPointer<TestCell> second = g.cells.at(1);

        // A new description replaces the items even where the slots look alike: slots 0 and 1
        // exist in both grids, yet their cells go.
        g.grid->setOmLayout(gridOf({{0, 1, 2}}));
        QCOMPARE(g.grid->count(), 3);
        QVERIFY(first && second);
        QCOMPARE(first->stops, 1);
        QCOMPARE(second->stops, 1);
        QVERIFY(first->isHidden());
        runDeferredDeletes();
        QVERIFY(!first && !second);

        auto *cell = new TestCell;
        QPointer<TestCell> held = cell;
        g.grid->item(2)->setWidget(cell, false);
        // A destroyed layout removes itself from its host, so the host will not delete it again.
        // The held cell outlives the layout until the deferred deletes run.
        delete g.grid;
        QVERIFY(held);
        QCOMPARE(held->stops, 1);
        runDeferredDeletes();
        QVERIFY(!held);
    }

    void generalInterface()
    {
        // Slot 1 covers the right column over both rows, so the 2 x 2 grid has only three items
        // and 3 is the first index out of range.
        Grid g(gridOf({{0, 1}, {2, 1}}), false);
        QCOMPARE(g.grid->count(), 3);
        QCOMPARE(g.grid->item(-1), nullptr);
        QCOMPARE(g.grid->item(3), nullptr);
        QCOMPARE(g.grid->itemAt(3), nullptr);
        QCOMPARE(g.grid->itemAt(0), static_cast<QLayoutItem *>(g.grid->item(0)));
        QCOMPARE(g.grid->takeAt(3), nullptr);
        QCOMPARE(g.grid->widgetAt(0), nullptr);
        QCOMPARE(g.grid->widgetAt(7), nullptr);
        QCOMPARE(g.grid->itemForWidget(nullptr), nullptr);
        // Qt's own query answers none, so the generic machinery never touches the cells.
        g.grid->item(0)->setWidget(new TestCell, false);
        QCOMPARE(static_cast<QLayoutItem *>(g.grid->item(0))->widget(), nullptr);

        QCOMPARE(g.grid->neighbourItem(0, 1, 0), g.grid->item(1));
        QCOMPARE(g.grid->neighbourItem(0, 0, 1), g.grid->item(2));
        // Slot 2 lies in the lower row, and its right neighbour is still slot 1 because that one
        // spans both rows.
        QCOMPARE(g.grid->neighbourItem(2, 1, 0), g.grid->item(1));
        QCOMPARE(g.grid->neighbourItem(1, 1, 0), nullptr);
        QCOMPARE(g.grid->neighbourWidget(1, -1, 0), g.grid->widgetAt(0));
        QCOMPARE(g.grid->neighbourWidget(0, -1, 0), nullptr);

        QTest::ignoreMessage(QtWarningMsg, "please use setOmLayout() method to add items");
        QWidgetItem foreign(new QWidget(g.host.get()));
        // The item lives on the stack, so the layout must refuse it; a layout that kept it would
        // later try to delete it.
        g.grid->addItem(&foreign);
        QCOMPARE(g.grid->count(), 3);

        g.grid->setZoomedItem(g.grid->item(2));
        // Taking out the zoomed item also ends the zoom, so no pointer to it remains as
        // zoomedItem(). The item now belongs to the caller, who deletes it below.
        QLayoutItem *taken = g.grid->takeAt(2);
        QCOMPARE(g.grid->count(), 2);
        QCOMPARE(g.grid->zoomedItem(), nullptr);
        delete taken;

        g.grid->setOmLayout(Layout());
        QCOMPARE(g.grid->count(), 0);
        // With no rows or columns there is nothing to divide the area by, so an empty grid must
        // get through this call too.
        g.grid->setGeometry(QRect(0, 0, 10, 10));
        QCOMPARE(g.grid->sizeHint(), QSize(0, 0));
    }

    void sizes_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("hint");
        // Cells: minimum 10 x 20, hint 30 x 40; spacing 1.
        QTest::newRow("2 x 2") << gridOf({{0, 1}, {2, 3}}) << QSize(21, 41) << QSize(61, 81);
        QTest::newRow("spanning") << gridOf({{0, 1}, {2, 1}}) << QSize(21, 41) << QSize(61, 81);
        // Three columns have two gaps: 3 * 10 + 2 = 32 and 3 * 30 + 2 = 92. A single row adds no
        // gap to the height.
        QTest::newRow("three in a row") << gridOf({{0, 1, 2}}) << QSize(32, 20) << QSize(92, 40);
    }

    void sizes()
    {
        QFETCH(Layout, layout);
        QFETCH(QSize, minimum);
        QFETCH(QSize, hint);
        Grid g(layout, false);
        for (int i = 0; i < g.grid->count(); ++i) {
            auto *cell = new SizedCell;
            // Equal to minimumSizeHint(), so the expected minimum is the same whichever of the two
            // the layout reads.
            cell->setMinimumSize(10, 20);
            g.grid->item(i)->setWidget(cell, false);
        }
        QCOMPARE(g.grid->minimumSize(), minimum);
        QCOMPARE(g.grid->sizeHint(), hint);
    }
};

MOSAIC_SUITE(TestGroupLayout);

#include "tst_grouplayout.moc"
