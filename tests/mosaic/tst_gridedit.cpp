/*
 * Checks cutting one cell of a mosaic grid in two and joining a cell with its neighbour. Grids are
 * written as text, so each case reads as a picture before and after. Both operations change the
 * layout in place and return whether they did; a refused call must leave it untouched. Slot
 * numbers stay without gaps: a cut moves the higher ones up by one, a merge moves them down.
 */
#include "mosaicsuites.h"

#include "cells/gridedit.h"

#include <QtTest>

namespace {

// Slashes part the rows and spaces the columns. A number repeated over a rectangle is one large
// cell, as slot 0 in "0 0 1/0 0 2".
Layout rows(const QString &text)
{
    QList<QList<int>> grid;
    for (const QString &row : text.split('/')) {
        QList<int> cells;
        for (const QString &cell : row.split(' '))
            cells << cell.toInt();
        grid << cells;
    }
    return Layout(grid);
}

} // namespace

class TestGridEdit : public QObject
{
    Q_OBJECT

private slots:
    void divide_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QPoint>("direction");
        QTest::addColumn<QString>("after");
        QTest::newRow("right") << "0 0 1" << 0 << QPoint(1, 0) << "0 1 2";
        QTest::newRow("left") << "0 0 1" << 0 << QPoint(-1, 0) << "0 1 2";
        // An odd size is cut unevenly, with the smaller part on the side the direction points to:
        // three columns cut to the left give one and two.
        QTest::newRow("left of three columns") << "0 0 0" << 0 << QPoint(-1, 0) << "0 1 1";
        QTest::newRow("right of three columns") << "0 0 0" << 0 << QPoint(1, 0) << "0 0 1";
        // The new part takes the number after the divided slot, not the next in reading order. The
        // lower half becomes 1, and the old slots 1 and 2 become 2 and 3.
        QTest::newRow("down") << "0 1/0 2" << 0 << QPoint(0, 1) << "0 2/1 3";
        QTest::newRow("up of three rows") << "0/0/0" << 0 << QPoint(0, -1) << "0/1/1";
        // The cut runs through the full height of the cell, so both rows change alike.
        QTest::newRow("large cell right") << "0 0 1/0 0 2" << 0 << QPoint(1, 0) << "0 1 2/0 1 3";
        QTest::newRow("last slot") << "0 1 1" << 1 << QPoint(1, 0) << "0 1 2";
    }

    void divide()
    {
        QFETCH(QString, before);
        QFETCH(int, slot);
        QFETCH(QPoint, direction);
        QFETCH(QString, after);
        Layout grid = rows(before);
        QVERIFY(GridEdit::divide(grid, slot, direction));
        QCOMPARE(grid, rows(after));
        QCOMPARE(grid.count(), rows(after).count());
    }

    void refusedDivides_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QPoint>("direction");
        // A cell needs at least two columns to be cut sideways and two rows to be cut up or down.
        QTest::newRow("one column wide") << "0 1" << 0 << QPoint(1, 0);
        QTest::newRow("one row high") << "0 0" << 0 << QPoint(0, 1);
        QTest::newRow("no such slot") << "0 0" << 3 << QPoint(1, 0);
        QTest::newRow("no direction") << "0 0" << 0 << QPoint(0, 0);
    }

    void refusedDivides()
    {
        QFETCH(QString, before);
        QFETCH(int, slot);
        QFETCH(QPoint, direction);
        Layout grid = rows(before);
        QVERIFY(!GridEdit::divide(grid, slot, direction));
        QCOMPARE(grid, rows(before));
    }

    // No grid passes 128 slots: their numbers are signed bytes.
    void divideLimit()
    {
        QList<QList<int>> full;
        for (int r = 0; r < 8; ++r) {
            QList<int> row;
            for (int c = 0; c < 16; ++c)
                row << r * 16 + c;
            full << row;
        }
        // The last cell would be 7 * 16 + 15 = 127. Giving it 126 makes slot 126 two columns wide
        // and leaves room for exactly one more slot.
        full[7][15] = 126;
        Layout grid(full);
        QCOMPARE(grid.count(), 127);
        QVERIFY(GridEdit::divide(grid, 126, QPoint(1, 0)));
        QCOMPARE(grid.count(), 128);
        // The column comes first here, unlike in the nested lists.
        QCOMPARE(grid.cell(15, 7), 127);
        const Layout kept = grid;
        Layout wide(QList<QList<int>>{{0, 0}});
        QVERIFY(!GridEdit::divide(grid, 0, QPoint(1, 0)));
        QCOMPARE(grid, kept);
        QVERIFY(GridEdit::divide(wide, 0, QPoint(1, 0)));
    }

    void merge_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QPoint>("direction");
        QTest::addColumn<QString>("after");
        // The merged cell keeps the lower of the two numbers: 2 joins 1, and the old 3, 4 and 5
        // move down to 2, 3 and 4.
        QTest::newRow("with the left neighbour") << "0 1 2/3 4 5" << 2 << QPoint(-1, 0) << "0 1 1/2 3 4";
        QTest::newRow("with the one below") << "0 1 2/3 4 5" << 1 << QPoint(0, 1) << "0 1 2/3 1 4";
        QTest::newRow("into the first") << "0 1/2 3" << 1 << QPoint(-1, 0) << "0 0/1 2";
    }

    void merge()
    {
        QFETCH(QString, before);
        QFETCH(int, slot);
        QFETCH(QPoint, direction);
        QFETCH(QString, after);
        Layout grid = rows(before);
        QVERIFY(GridEdit::merge(grid, slot, direction));
        QCOMPARE(grid, rows(after));
    }

    void refusedMerges()
    {
        Layout grid = rows("0 1/0 2");
        // Slot 0 is two rows high and slot 1 only one, so together they would not form a
        // rectangle. To the right there is no neighbour at all, but the cell below has the same
        // width and can be joined.
        QVERIFY(!GridEdit::merge(grid, 1, QPoint(-1, 0)));
        QVERIFY(!GridEdit::merge(grid, 1, QPoint(1, 0)));
        QCOMPARE(grid, rows("0 1/0 2"));
        QVERIFY(GridEdit::merge(grid, 1, QPoint(0, 1)));
        QCOMPARE(grid, rows("0 1/0 1"));
    }
};

MOSAIC_SUITE(TestGridEdit);

#include "tst_gridedit.moc"
