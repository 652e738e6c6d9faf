/*
 * Checks a grid that divides its cells among numbered slots, and a list of items that have
 * positions, references and options. Both are taken through their queries, JSON, the current
 * stream form and an older binary form that the two helpers write field by field. Damaged input
 * must leave a definite state: a grid read from a corrupt stream keeps its former value, while a
 * level ends up without items and an item with an unreadable options block loses its options.
 */
#include "legacystream.h"
#include "modelsuites.h"

#include "model/layout.h"
#include "model/level.h"
#include "model/levelitem.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>
#include <QtTest>

namespace {

// The grid holds one byte for each cell, row by row. The tests read version 1 and expect version 2
// to be refused as corrupt.
QByteArray legacyLayout(qint16 version, const QSize &size, const QByteArray &grid)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << version << size << grid;
    return bytes;
}

// Writes into the caller's stream so that several items can follow one level header. The version
// belongs to this item alone, which lets a test spoil the second item and leave the first sound.
void writeLegacyItem(QDataStream &out, qint16 version, qint32 pos, qint32 cameraId)
{
    out << version << pos;
    out << quint32(0x20000) << Root << qint32(0) << qint32(cameraId);              // camera
    // The node is -1 because a device reference with node 0 counts as set even when both its ids
    // are null.
    out << quint32(0x20000) << QUuid() << qint32(-1) << QUuid();                   // device
    // The old screen form has only a root and an id, with no node number between them.
    out << quint32(0x20000) << QUuid() << qint32(0);                               // screen
    // A count comes first, then a key and a value for each option: here one option, number 0 with
    // the value 1.
    out << qint32(1) << qint32(0) << QVariant(1);                                  // options
}

} // namespace

class TestLayout : public QObject
{
    Q_OBJECT

private slots:
    // A new 2 by 2 grid is a single slot, number 0, so its count is 1. Coordinates outside the
    // grid answer -1 and a column outside it has no slots, so callers need no range check of their
    // own.
    void sizeConstructorAndCells()
    {
        const Layout layout(2, 2);
        QCOMPARE(layout.count(), 1);
        QCOMPARE(layout.slotsInColumn(0), 1);
        QCOMPARE(layout.cell(1, 1), 0);
        QCOMPARE(layout.cell(2, 0), -1);
        QCOMPARE(layout.cell(0, 2), -1);
        QCOMPARE(layout.cell(-1, 0), -1);
        QCOMPARE(layout.slotsInColumn(5), 0);
        QVERIFY(Layout().isEmpty());
        QVERIFY(!Layout().isValid());
    }

    void setAndUpdate()
    {
        Layout layout(2, 2);
        const Layout copy = layout;
        // Row 2 is one past the last row of a 2 by 2 grid, so the call must change nothing.
        layout.set(0, 2, 5);
        QCOMPARE(layout, copy);
        layout.set(1, 0, 1);
        QCOMPARE(layout.count(), 1);     // stale until update
        // Cell (1, 0) is now slot 1 and the other three cells are still slot 0, so the new count
        // is 2. Code that calls set() has to call update() before it relies on count().
        layout.update();
        QCOMPARE(layout.count(), 2);
        QCOMPARE(copy.cell(1, 0), 0);    // the copy did not change
        // A cell is read back as a signed byte, so 0xFF becomes -1, the same answer as for a cell
        // outside the grid.
        layout.set(0, 0, 0xFF);
        QCOMPARE(layout.cell(0, 0), -1);
    }

    void rowsGeometryAndNeighbours()
    {
        // The outer list runs from top to bottom and the inner ones from left to right, so slot 2
        // fills the whole bottom row.
        const Layout layout(QList<QList<int>>{{0, 1}, {2, 2}});
        QCOMPARE(layout.size(), QSize(2, 2));
        QCOMPARE(layout.count(), 3);
        int x = 0, y = 0, w = 0, h = 0;
        // The results are in cells: slot 2 begins at column 0, row 1, and is two cells wide and
        // one high.
        QVERIFY(layout.geometry(2, &x, &y, &w, &h));
        QCOMPARE(QRect(x, y, w, h), QRect(0, 1, 2, 1));
        // An unknown slot still writes the outputs, so the values of slot 2 must not survive the
        // failed call.
        QVERIFY(!layout.geometry(7, &x, &y, &w, &h));
        QCOMPARE(QRect(x, y, w, h), QRect(-1, -1, 0, 0));
        // The caller may pass null for outputs it does not want; the result still tells whether
        // the slot exists.
        QVERIFY(layout.geometry(1, nullptr, nullptr, nullptr, nullptr));
        // The last two arguments are the steps across and down. From slot 0, one step right meets
        // slot 1 and one step right and down meets slot 2; a step off the grid or an unknown slot
        // gives -1.
        QCOMPARE(layout.neighbour(0, 1, 0), 1);
        QCOMPARE(layout.neighbour(2, 0, -1), 0);
        QCOMPARE(layout.neighbour(0, 1, 1), 2);
        QCOMPARE(layout.neighbour(0, -1, 0), -1);
        QCOMPARE(layout.neighbour(9, 1, 0), -1);
        QCOMPARE(layout.slotsInRow(0), 2);
        // The bottom row has two cells but a single slot, and it is slots that are counted.
        QCOMPARE(layout.slotsInRow(1), 1);

        // Rows of unequal length make no grid at all, rather than one that is padded or cut.
        QCOMPARE(Layout(QList<QList<int>>{{0, 1}, {2}}).size(), QSize(0, 0));
    }

    void resize()
    {
        Layout layout(QList<QList<int>>{{0, 1}, {2, 2}});
        // The size is already 2 by 2, so the three slots stay. A real change of size drops the
        // arrangement and leaves one slot 0 over the whole grid, as the 3 by 1 case shows.
        layout.resize(QSize(2, 2));
        QCOMPARE(layout.count(), 3);
        layout.resize(QSize(3, 1));
        QCOMPARE(layout.count(), 1);
        QCOMPARE(layout.cell(2, 0), 0);
    }

    void textDump()
    {
        const Layout layout(QList<QList<int>>{{0, 1}});
        QCOMPARE(layout.toString(), QString(">> Layout:\n>>> 01 01\n>>> ---------\n>>> 00 01 |2"));
    }

    void jsonForm()
    {
        const QJsonObject json = Layout(1, 1).toJson().toObject();
        QCOMPARE(json.value("size").toObject(), (QJsonObject{{"w", 1}, {"h", 1}}));
        QCOMPARE(json.value("data").toString(), QString("AA=="));

        const Layout layout(QList<QList<int>>{{0, 1}, {2, 2}});
        Layout back;
        back.fromJson(layout.toJson());
        QCOMPARE(back, layout);
        // Reading counts the slots itself, so no update() is needed after fromJson().
        QCOMPARE(back.count(), 3);

        QByteArray bytes;
        {
            // The inner block ends the writing stream before another one reads the same bytes.
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << layout;
        }
        Layout streamed;
        QDataStream in(bytes);
        in >> streamed;
        QCOMPARE(streamed, layout);
    }

    // Sizes and grids from a server or a profile file are not trusted.
    void malformedJson_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QByteArray>("grid");

        auto json = [](int w, int h, const QByteArray &grid) {
            return QJsonObject{{"size", QJsonObject{{"w", w}, {"h", h}}},
                               {"data", QString::fromLatin1(grid.toBase64())}};
        };
        // The cells would number 10,000,000,000, more than an int can hold, so the size has to be
        // refused before anything is computed or allocated from it.
        QTest::newRow("huge") << json(100000, 100000, "\x01") << QSize(0, 0) << QByteArray();
        QTest::newRow("negative") << json(-2, 3, "") << QSize(0, 0) << QByteArray();
        // One byte has come for four cells, and the other three become 0. The lengths are given
        // because a byte array made from a bare literal ends at its first zero byte.
        QTest::newRow("short grid padded") << json(2, 2, QByteArray("\x01", 1)) << QSize(2, 2)
                                           << QByteArray("\x01\x00\x00\x00", 4);
        QTest::newRow("long grid cut") << json(1, 2, "\x01\x02\x03") << QSize(1, 2)
                                       << QByteArray("\x01\x02");
        // The data is a number, not text, so it yields no bytes and the single cell is filled with
        // 0. The size is still taken.
        QTest::newRow("not base64") << QJsonObject{{"size", QJsonObject{{"w", 1}, {"h", 1}}},
                                                   {"data", 5}}
                                    << QSize(1, 1) << QByteArray(1, 0);
        QTest::newRow("empty") << QJsonObject() << QSize(0, 0) << QByteArray();
    }
    void malformedJson()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QSize, size);
        QFETCH(QByteArray, grid);
        // The grid starts as 3 by 3 so that old cells left behind by a reading would show.
        Layout layout(3, 3);
        layout.fromJson(json);
        QCOMPARE(layout.size(), size);
        QCOMPARE(QByteArray::fromBase64(layout.toJson().toObject().value("data").toString().toLatin1()),
                 grid);
        // Cell (x, y) is byte x + y * width: in the 2 by 2 grid, cell (0, 1) is byte 2. The bytes
        // are compared as signed values because cell() returns them so.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                QCOMPARE(layout.cell(x, y), int(qint8(grid.at(x + y * size.width()))));
    }

    void legacyForm()
    {
        LegacyImport import;
        Layout layout;
        QDataStream in(legacyLayout(1, QSize(2, 1), QByteArray("\x00\x01", 2)));
        in >> layout;
        QCOMPARE(in.status(), QDataStream::Ok);
        QCOMPARE(layout, Layout(QList<QList<int>>{{0, 1}}));
        QCOMPARE(layout.count(), 2);

        // The bytes after the version are well formed, so version 2 is the only cause of the
        // refusal, and the grid must stay as it was.
        Layout kept(1, 1);
        QDataStream corrupt(legacyLayout(2, QSize(2, 1), QByteArray(2, 0)));
        corrupt >> kept;
        QCOMPARE(corrupt.status(), QDataStream::ReadCorruptData);
        QCOMPARE(kept, Layout(1, 1));
    }

    void preview()
    {
        const QPixmap pixmap = Layout(QList<QList<int>>{{0, 1}}).preview(QSize(40, 25));
        QCOMPARE(pixmap.size(), QSize(40, 25));
        const QImage image = pixmap.toImage();
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        // 16 x 10 fitted into 36 x 23 is 36 x 22, centred on (19, 12): left 2, top 2; each of
        // the two slots is 18 pixels wide.
        QCOMPARE(image.pixelColor(2, 2), QColor(Qt::darkGray));
        // The second slot begins at 2 + 18 = 20, so this is its left edge.
        QCOMPARE(image.pixelColor(20, 2), QColor(Qt::darkGray));
        QCOMPARE(image.pixelColor(1, 2).alpha(), 0);
        // This point is well inside the first slot, which spans x from 2 to 19. It is transparent
        // because a slot is drawn as an outline and not filled.
        QCOMPARE(image.pixelColor(11, 12).alpha(), 0);
        QVERIFY(!Layout().preview(QSize(10, 10)).isNull());
    }
};

class TestLevels : public QObject
{
    Q_OBJECT

private:
    static LevelItem item(int pos, int cameraId)
    {
        LevelItem item;
        item.setPos(pos);
        item.cameraRef = OmCameraRef(Root, 0, cameraId);
        return item;
    }

private slots:
    void itemLookups()
    {
        Level level;
        // Both items have position 1 on purpose. item() and setItem() look for a position and take
        // the first match, while itemAt() takes an index, so only index 0 is replaced below.
        level.addItem(item(1, 10));
        level.addItem(item(1, 11));
        QCOMPARE(level.item(1).cameraRef.cameraId(), 10);
        level.setItem(1, item(1, 12));
        QCOMPARE(level.itemAt(0).cameraRef.cameraId(), 12);
        QCOMPARE(level.itemAt(1).cameraRef.cameraId(), 11);
        // No item has position 5, and setItem() only replaces, so the count stays at 2.
        level.setItem(5, item(5, 13));
        QCOMPARE(level.count(), 2);
        // An index out of range or an unknown position gives a default item, which callers can
        // compare with LevelItem().
        QCOMPARE(level.itemAt(-1), LevelItem());
        QCOMPARE(level.itemAt(2), LevelItem());
        QCOMPARE(level.item(4), LevelItem());

        Level swapped;
        swapped.addItem(level.itemAt(1));
        swapped.addItem(level.itemAt(0));
        // The same two items in the opposite order make a different level.
        QVERIFY(swapped != level);
    }

    void rootIdChoice()
    {
        // The camera and the map have different roots here, so the result shows that the camera's
        // root goes first.
        LevelItem both;
        both.cameraRef = OmCameraRef(Root, 0, 3);
        both.mapRef = OmMapRef(QUuid::createUuid(), 0, "m", "n");
        QCOMPARE(both.rootId(), Root);

        LevelItem screenAndMap;
        // Screen id 0 makes this reference null although its root is set, so the root has to come
        // from the map.
        screenAndMap.screenRef = OmScreenRef(QUuid::createUuid(), 0, 0);
        screenAndMap.mapRef = OmMapRef(Root, 0, "m", "n");
        QCOMPARE(screenAndMap.rootId(), Root);
        QVERIFY(LevelItem().rootId().isNull());
    }

    void defaultItemJson()
    {
        const QJsonObject json = LevelItem().toJson().toObject();
        // Null references are left out of the JSON, while the options block is written even when
        // there are no options.
        QCOMPARE(json.keys(), (QStringList{"options", "pos"}));
        // The fallback of -1 tells a missing or non-numeric position from a real 0.
        QCOMPARE(json.value("pos").toInt(-1), 0);
        QCOMPARE(json.value("options").toString(), QString("AAAAAA=="));
    }

    void itemRoundTrips()
    {
        LevelItem original = item(3, 42);
        original.setOption(0, 1);
        original.setOption(2, true);
        // Option 4 holds one of the model's own types, which must come back from the stream as
        // that type. The main function registers the model types before it runs the suites.
        original.setOption(4, QVariant::fromValue(OmCameraRef(Root, 0, 42)));
        original.setOption(5, QVariant::fromValue(QUrl("http://host/flash/videos/a.mp4")));

        LevelItem fromJson;
        fromJson.fromJson(original.toJson());
        QCOMPARE(fromJson, original);
        QCOMPARE(fromJson.option(4).value<OmCameraRef>(), OmCameraRef(Root, 0, 42));
        QCOMPARE(fromJson.option(5).toUrl(), QUrl("http://host/flash/videos/a.mp4"));

        Level level;
        level.setName("Entrance");
        level.setSeconds(15);
        level.addItem(original);
        level.addItem(item(4, 43));
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << level;
        }
        Level back;
        QDataStream in(bytes);
        in >> back;
        QCOMPARE(back, level);
    }

    // The options read as a hash of them would, whatever the order they were set in.
    void itemOptionsAsAHash()
    {
        const QHash<int, QVariant> expected{{1, 10}, {3, QString("three")}, {5, true}};
        LevelItem forward;
        forward.setOption(1, 10);
        // Option 3 is set twice, so the later text must replace the 0 instead of adding a second
        // entry under the same key.
        forward.setOption(3, 0);
        forward.setOption(5, true);
        forward.setOption(3, QString("three"));
        LevelItem backward;
        backward.setOption(5, true);
        backward.setOption(3, QString("three"));
        backward.setOption(1, 10);
        LevelItem whole;
        whole.setOptions(expected);

        for (const LevelItem &item : {forward, backward, whole}) {
            QCOMPARE(item.options(), expected);
            QCOMPARE(item, whole);
            QCOMPARE(item.option(3), QVariant(QString("three")));
            // The absent keys lie before, between and after the keys 1, 3 and 5, so a search that
            // misses must not answer with a neighbouring entry.
            for (int absent : {0, 2, 4, 6})
                QVERIFY(!item.hasOption(absent) && !item.option(absent).isValid());
            QVERIFY(item.hasOption(1) && item.hasOption(5));
        }
        backward.setOption(4, 1);
        QVERIFY(backward != whole);
        // setOptions() replaces the whole set, so an empty hash clears it.
        whole.setOptions({});
        QVERIFY(whole.options().isEmpty());
    }

    void itemJsonKeepsMissingReferences()
    {
        LevelItem held = item(0, 9);
        // Only the position is given, and the camera the item already had must stay. A default
        // item would not show whether it was kept or reset.
        held.fromJson(QJsonObject{{"pos", 2}});
        QCOMPARE(held.cameraRef, OmCameraRef(Root, 0, 9));
        QCOMPARE(held.pos(), 2);
    }

    void damagedOptionsBlock_data()
    {
        QTest::addColumn<QByteArray>("block");
        QByteArray huge;
        {
            QDataStream out(&huge, QIODevice::WriteOnly);
            // The count promises 2,147,483,647 options but only one follows, so it must not be
            // used as a size before the data bears it out.
            out << qint32(0x7fffffff) << qint32(1) << QVariant(2);
        }
        QByteArray unknownType;
        {
            QDataStream out(&unknownType, QIODevice::WriteOnly);
            // One option with key 0, whose value is written by hand as QVariant stores a user
            // type: type number, null flag, then type name. No such type is registered, so its
            // value cannot be loaded.
            out << qint32(1) << qint32(0) << quint32(QMetaType::User) << qint8(0)
                << QByteArray("NoSuchType");
        }
        QTest::newRow("count beyond data") << huge;
        // Two bytes are too few even for the 32-bit count.
        QTest::newRow("cut") << QByteArray("\x00\x00", 2);
        QTest::newRow("unknown type") << unknownType;
        QTest::newRow("not base64") << QByteArray("@@@@");
    }
    void damagedOptionsBlock()
    {
        QFETCH(QByteArray, block);
        // Qt warns when it meets the unknown type name. Announcing the message keeps it out of the
        // log and also makes the test fail if it does not come.
        if (QByteArray(QTest::currentDataTag()) == "unknown type")
            QTest::ignoreMessage(QtWarningMsg, "QVariant::load: unknown user type with name NoSuchType.");
        LevelItem item;
        // An option is set beforehand because an unreadable block must clear the old options, not
        // leave them in place.
        item.setOption(1, 2);
        // The block is encoded here, so a row gives the raw bytes that the item sees after
        // decoding.
        item.fromJson(QJsonObject{{"pos", 1}, {"options", QString::fromLatin1(block.toBase64())}});
        QVERIFY(item.options().isEmpty());
        QCOMPARE(item.pos(), 1);
    }

    void legacyForms()
    {
        LegacyImport import;
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            // A level begins with version, name, seconds and number of items, and the items follow
            // directly.
            out << qint16(1) << QString("Night") << qint32(20) << qint32(2);
            writeLegacyItem(out, 1, 0, 5);
            writeLegacyItem(out, 1, 1, 6);
        }
        Level level;
        QDataStream in(bytes);
        in >> level;
        QCOMPARE(in.status(), QDataStream::Ok);
        QCOMPARE(level.name(), QString("Night"));
        QCOMPARE(level.seconds(), 20);
        QCOMPARE(level.count(), 2);
        QCOMPARE(level.itemAt(1).cameraRef, OmCameraRef(Root, 0, 6));
        QCOMPARE(level.itemAt(1).option(0), QVariant(1));

        QByteArray corrupt;
        {
            QDataStream out(&corrupt, QIODevice::WriteOnly);
            out << qint16(1) << QString("Night") << qint32(20) << qint32(2);
            writeLegacyItem(out, 1, 0, 5);
            // The fault sits in the second item, so one sound item has already been read when the
            // level is refused.
            writeLegacyItem(out, 2, 1, 6);
        }
        Level damaged;
        // Neither this earlier item nor the sound first one from the stream may remain after the
        // failure.
        damaged.addItem(item(0, 1));
        QDataStream corruptIn(corrupt);
        corruptIn >> damaged;
        QCOMPARE(corruptIn.status(), QDataStream::ReadCorruptData);
        QCOMPARE(damaged.count(), 0);

        QByteArray runaway;
        {
            QDataStream out(&runaway, QIODevice::WriteOnly);
            // The count announces 2,147,483,647 items and one follows. The reading has to stop
            // when the data runs out and keep nothing, though the test leaves open which error it
            // reports.
            out << qint16(1) << QString() << qint32(0) << qint32(0x7fffffff);
            writeLegacyItem(out, 1, 0, 5);
        }
        Level cut;
        QDataStream cutIn(runaway);
        cutIn >> cut;
        QVERIFY(cutIn.status() != QDataStream::Ok);
        QCOMPARE(cut.count(), 0);
    }
};

MODEL_SUITE(TestLayout);
MODEL_SUITE(TestLevels);

#include "tst_layout.moc"
