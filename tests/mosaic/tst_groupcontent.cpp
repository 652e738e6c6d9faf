/*
 * Checks the record that tells a mosaic what to show, from its making by the builder functions to
 * its JSON, data-stream and old binary forms. Data functions supply named rows, and the test of
 * the same name compares a built or re-read record with values written out beside it. The
 * connection made once at the start is shared by the tests that build cameras, devices, screens,
 * maps or groups, because the references expected from those carry its root id. The reading tests
 * mostly check which fields are reset, which are kept and which never travel.
 */
#include "mosaicsuites.h"

#include "fakeconnection.h"
#include "legacystream.h"
#include "model/groupcontent.h"
#include "model/omcamera.h"
#include "model/omdatetimeref.h"
#include "model/omdevice.h"
#include "model/omgroup.h"
#include "model/omimageref.h"
#include "model/ommap.h"
#include "model/ommapref.h"
#include "model/omscreen.h"
#include "model/omscreenref.h"
#include "model/omwebsiteref.h"
#include "profiles/entries/omdatetime.h"
#include "profiles/entries/omimage.h"
#include "profiles/entries/omwebsite.h"
#include "profiles/servers/omserver.h"

#include <QDataStream>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>

namespace {

// The fixture's server gets this fixed id, so expected references can be spelled out as literals
// instead of being read back from the object under test.
const QUuid Root = QUuid::fromString(QStringLiteral("{6f1d2a5e-1c2b-4d3e-8f90-123456789abc}"));

Layout grid(const QList<QList<int>> &rows)
{
    return Layout(rows);
}

QSet<QString> keysOf(const QJsonValue &value)
{
    const QStringList keys = value.toObject().keys();
    return QSet<QString>(keys.cbegin(), keys.cend());
}

// Writes the record to memory and reads it into a default one, so whatever the result holds must
// have come through the bytes. Both streams use the same default version, which has to stay equal
// on the two sides.
GroupContent streamed(const GroupContent &content)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << content;
    }
    QDataStream in(bytes);
    GroupContent read;
    in >> read;
    return read;
}

} // namespace

// Qt Test runs the private slots as tests in declaration order and calls a slot ending in _data
// first to fill the rows of its namesake. The camera helper sits outside that section so that it
// is not run as a test.
class TestGroupContent : public QObject
{
    Q_OBJECT

private:
    // Owned here and handed to the model objects as a raw pointer, so it has to outlive every
    // object built on it.
    std::unique_ptr<FakeConnection> m_connection;

    // Usable only after initTestCase has made the connection, since the camera takes its root from
    // there. A camera with id 7 is expected to give the reference (Root, 3, 7).
    OmCamera camera(int id, const QString &name) const
    {
        OmCamera camera(m_connection.get());
        camera.setId(id);
        camera.setName(name);
        return camera;
    }

private slots:
    // Runs once, before any data function. The 3 passed to the connection is the same 3 that the
    // expected references carry as their second argument, so the two must be changed together.
    void initTestCase()
    {
        OmServer server;
        server.setId(Root);
        server.setName(QStringLiteral("Main"));
        m_connection = std::make_unique<FakeConnection>(server, 3);
        QCOMPARE(m_connection->rootId(), Root);
    }

    // A row holds a builder's result, then the expected name, cell type (option 0), shown object
    // (option 4) and map camera (option 7). The shown object is a QVariant because its type
    // differs from row to row. An invalid mapCamera means that option 7 must be absent.
    void builders_data()
    {
        QTest::addColumn<GroupContent>("content");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("cellType");
        QTest::addColumn<QVariant>("shown");
        QTest::addColumn<bool>("hasCameraRef");
        QTest::addColumn<QVariant>("mapCamera");

        const OmCamera hall = camera(7, QStringLiteral("Hall"));
        const OmCameraRef hallRef(Root, 3, 7);
        QTest::newRow("camera") << GroupContent::fromCamera(hall, 2) << "Hall" << 2
                                << QVariant::fromValue(hallRef) << true << QVariant();

        // The reference with its time goes in and the same one is expected back, while the name
        // and cell type come from the two other arguments.
        OmCameraRef timed(Root, 3, 8);
        timed.setHasTime(true);
        timed.setTime(QDateTime(QDate(2024, 3, 1), QTime(12, 0), QTimeZone::utc()));
        const GroupContent fromRef = GroupContent::fromCameraRef(timed, QStringLiteral("Gate"), 5);
        QTest::newRow("camera ref") << fromRef << "Gate" << 5 << QVariant::fromValue(timed) << true
                                    << QVariant();

        OmDevice device(m_connection.get());
        // The id is random, so the expected value is taken from device.ref() and not from a
        // literal.
        device.setId(QUuid::createUuid());
        device.setName(QStringLiteral("Door"));
        QTest::newRow("device") << GroupContent::fromDevice(device, 14) << "Door" << 14
                                << QVariant::fromValue(device.ref()) << false << QVariant();

        OmScreen screen(m_connection.get());
        screen.setId(4);
        screen.setName(QStringLiteral("Wall"));
        QTest::newRow("screen") << GroupContent::fromScreen(screen) << "Wall" << 4
                                << QVariant::fromValue(OmScreenRef(Root, 3, 4)) << false << QVariant();

        OmMap map(m_connection.get());
        map.setUuid(QStringLiteral("m-1"));
        map.setName(QStringLiteral("Plan"));
        const QVariant mapRef = QVariant::fromValue(OmMapRef(Root, 3, QStringLiteral("m-1"), QStringLiteral("Plan")));
        QTest::newRow("map") << GroupContent::fromMap(map, OmCameraRef()) << "Plan" << 9 << mapRef << false
                             << QVariant();
        // The camera of a map goes into option 7 and leaves the map in option 4. The record
        // therefore still reports no camera of its own, and hasCameraRef stays false.
        QTest::newRow("map with camera") << GroupContent::fromMap(map, hallRef) << "Plan" << 9 << mapRef
                                         << false << QVariant::fromValue(hallRef);

        // Websites, images and date-times are plain entries without a connection, so their
        // expected references are built from the entry alone and carry no Root.
        OmWebsite website;
        website.id = 11;
        website.name = QStringLiteral("Site");
        QTest::newRow("website") << GroupContent::fromWebsite(website) << "Site" << 10
                                 << QVariant::fromValue(OmWebsiteRef(website)) << false << QVariant();
        OmImage image;
        image.id = 12;
        image.name = QStringLiteral("Logo");
        QTest::newRow("image") << GroupContent::fromImage(image) << "Logo" << 7
                               << QVariant::fromValue(OmImageRef(image)) << false << QVariant();
        OmDateTime clock;
        clock.id = 13;
        clock.name = QStringLiteral("Clock");
        QTest::newRow("date-time") << GroupContent::fromDateTime(clock) << "Clock" << 12
                                   << QVariant::fromValue(OmDateTimeRef(clock)) << false << QVariant();
        // A file has no reference type: option 4 holds the bare path as a string, and the name
        // stays empty. It shares cell type 7 with the image row, so only the type of option 4
        // tells the two apart.
        QTest::newRow("file") << GroupContent::fromFile(QStringLiteral("/tmp/a.png")) << QString() << 7
                              << QVariant(QStringLiteral("/tmp/a.png")) << false << QVariant();
    }

    // Every one-cell builder gives a 1 x 1 grid and one level whose only item names the cell.
    void builders()
    {
        QFETCH(GroupContent, content);
        QFETCH(QString, name);
        QFETCH(int, cellType);
        QFETCH(QVariant, shown);
        QFETCH(bool, hasCameraRef);
        QFETCH(QVariant, mapCamera);

        QCOMPARE(content.name(), name);
        // The single 0 in the grid is the cell's number, and the item's pos() below must be that
        // same 0 for the item to land in the cell.
        QCOMPARE(content.layout(), grid({{0}}));
        QCOMPARE(content.levels().size(), 1);
        const Level level = content.levels().first();
        QCOMPARE(level.name(), QString());
        QCOMPARE(level.seconds(), 0);
        QCOMPARE(level.count(), 1);
        const LevelItem item = level.itemAt(0);
        QCOMPARE(item.pos(), 0);
        QCOMPARE(item.option(0).toInt(), cellType);
        QCOMPARE(item.option(4), shown);
        // QVariant can call values of different numeric types equal, so the stored type is
        // compared on its own.
        QCOMPARE(item.option(4).metaType(), shown.metaType());
        // Reading an option that was not set gives an invalid QVariant, so both checks hold for
        // the rows without a map camera as well.
        QCOMPARE(item.hasOption(7), mapCamera.isValid());
        QCOMPARE(item.option(7), mapCamera);
        // The shown object travels in the options only.
        QVERIFY(item.cameraRef.isNull());
        QCOMPARE(content.hasCameraRef(), hasCameraRef);
        // For a camera the record's own reference and option 4 of its cell must agree; in the
        // "camera" row both are (Root, 3, 7). The other rows have no such reference to compare.
        if (hasCameraRef)
            QCOMPARE(QVariant::fromValue(content.cameraRef()), shown);
        QVERIFY(!content.hasGroupRef());
        QVERIFY(!content.isEmpty());
    }

    // Covers records that do not come from a one-cell builder: a full group, a bare grid, a
    // default record and a cleared one.
    void wholeMosaics()
    {
        OmGroup group(m_connection.get());
        group.setId(21);
        group.setName(QStringLiteral("Lobby"));
        group.setLayout(grid({{0, 1}, {2, 3}}));
        Level level;
        level.setName(QStringLiteral("Day"));
        level.setSeconds(30);
        group.setLevels({level});
        group.setPushMode(true);
        const GroupContent content = GroupContent::fromGroup(group);
        QCOMPARE(content.name(), QStringLiteral("Lobby"));
        QCOMPARE(content.layout(), group.layout());
        QCOMPARE(content.levels(), group.levels());
        // The reference is put together from the connection's root, its 3 and the group's id 21.
        QCOMPARE(content.groupRef(), OmGroupRef(Root, 3, 21));
        QVERIFY(content.pushMode());
        QVERIFY(!content.hasCameraRef());
        QVERIFY(!content.playerMode());

        // isEmpty and isLayoutEmpty answer different questions: a 2 x 2 grid without levels is an
        // empty record with a layout that is not empty.
        const GroupContent shape = GroupContent::fromLayout(grid({{0, 1}, {2, 3}}));
        QVERIFY(shape.isEmpty());
        QVERIFY(!shape.isLayoutEmpty());
        QCOMPARE(shape.name(), QString());
        QVERIFY(shape.levels().isEmpty());

        const GroupContent none;
        QVERIFY(none.isEmpty());
        QVERIFY(none.isLayoutEmpty());
        QVERIFY(!none.hasCameraRef());
        QVERIFY(!none.hasGroupRef());

        // clear() also drops the group reference, push mode and player mode. That goes further
        // than reading JSON, which leaves references and player mode alone when the input does not
        // name them.
        GroupContent cleared = content;
        cleared.setPlayerMode(true);
        cleared.clear();
        QVERIFY(cleared.isEmpty());
        QVERIFY(!cleared.hasGroupRef());
        QVERIFY(!cleared.pushMode());
        QVERIFY(!cleared.playerMode());
    }

    // Name, layout and levels are expected in every row, even for a default record. Only
    // cameraRef, groupRef and pushMode depend on the content.
    void jsonKeys_data()
    {
        QTest::addColumn<GroupContent>("content");
        QTest::addColumn<QStringList>("keys");

        QTest::newRow("default") << GroupContent() << QStringList{"name", "layout", "levels"};
        // Push mode belongs to a group, so it is not written when no group reference is set,
        // although the flag is true here.
        GroupContent camera;
        camera.setCameraRef(OmCameraRef(Root, 0, 2));
        camera.setPushMode(true);
        QTest::newRow("camera, push mode without group")
            << camera << QStringList{"name", "layout", "levels", "cameraRef"};
        // A group reference with a null root still counts as set and is written. It brings
        // pushMode along, although the flag was never set here.
        GroupContent group;
        group.setGroupRef(OmGroupRef(QUuid(), 0, 5));
        QTest::newRow("group without root") << group << QStringList{"name", "layout", "levels", "groupRef", "pushMode"};
        GroupContent player = GroupContent::fromLayout(grid({{0}}));
        player.setPlayerMode(true);
        QTest::newRow("player mode") << player << QStringList{"name", "layout", "levels"};
    }

    // Keys are written or left out exactly as the saved states expect; player mode never.
    void jsonKeys()
    {
        QFETCH(GroupContent, content);
        QFETCH(QStringList, keys);
        const QJsonValue json = content.toJson();
        QVERIFY(json.isObject());
        // Compared as sets, because QJsonObject keeps its keys sorted and the order in the row
        // means nothing.
        QCOMPARE(keysOf(json), QSet<QString>(keys.cbegin(), keys.cend()));
        // toArray() would also give an empty array for an absent key, but the key set compared
        // above already proves that "levels" is there.
        if (content.levels().isEmpty())
            QCOMPARE(json.toObject().value("levels").toArray(), QJsonArray());
    }

    // One record is read into three times in a row, so each step also shows what the previous
    // content leaves behind.
    void jsonReading()
    {
        GroupContent content;
        // The flag in the input is ignored because no group reference comes with it.
        content.fromJson(QJsonObject{{"name", "A"}, {"pushMode", true}});
        QVERIFY(!content.pushMode());
        QVERIFY(content.isLayoutEmpty());

        // With a group reference the flag counts. The name "A" of the first reading is gone, since
        // an absent name resets the field.
        content.fromJson(QJsonObject{{"groupRef", OmGroupRef(Root, 1, 4).toJson()}, {"pushMode", true}});
        QVERIFY(content.pushMode());
        QCOMPARE(content.groupRef(), OmGroupRef(Root, 1, 4));
        QCOMPARE(content.name(), QString());

        // Absent references and the player mode stay as they were.
        content.setPlayerMode(true);
        content.setCameraRef(OmCameraRef(Root, 0, 9));
        // A value that is not an object is read like an object without keys.
        content.fromJson(QJsonValue(42));
        QVERIFY(content.playerMode());
        QCOMPARE(content.cameraRef(), OmCameraRef(Root, 0, 9));
        QCOMPARE(content.groupRef(), OmGroupRef(Root, 1, 4));
        QVERIFY(content.isEmpty());
    }

    // The data-stream form keeps everything the JSON form carries.
    void streamRoundTrip()
    {
        // This camera carries a time, while the one expected back below has none: the stream keeps
        // root, middle number and id but not the time.
        OmCameraRef camera(Root, 2, 6);
        camera.setHasTime(true);
        camera.setTime(QDateTime::currentDateTimeUtc());
        Level level;
        level.setName(QStringLiteral("Night"));
        level.setSeconds(45);
        LevelItem item;
        item.setPos(1);
        item.setOption(0, 1);
        // A reference inside an item's option has to survive the way through JSON as well;
        // comparing the levels below covers it.
        item.setOption(4, QVariant::fromValue(OmCameraRef(Root, 2, 6)));
        level.addItem(item);

        GroupContent content;
        content.setName(QStringLiteral("Entrance"));
        content.setLayout(grid({{0, 1}, {0, 2}}));
        // The default level checks that a level without name, seconds or items is neither dropped
        // nor moved.
        content.setLevels({level, Level()});
        content.setCameraRef(camera);
        content.setGroupRef(OmGroupRef(Root, 2, 8));
        content.setPushMode(true);
        content.setPlayerMode(true);

        // Copying keeps the player mode, whereas streaming loses it, so the two ways of
        // duplicating a record are not interchangeable.
        const GroupContent copy = content;
        QVERIFY(copy.playerMode());

        const GroupContent read = streamed(content);
        QCOMPARE(read.name(), content.name());
        QCOMPARE(read.layout(), content.layout());
        QCOMPARE(read.levels(), content.levels());
        QCOMPARE(read.groupRef(), content.groupRef());
        QVERIFY(read.pushMode());
        QCOMPARE(read.cameraRef(), OmCameraRef(Root, 2, 6));
        QVERIFY(!read.cameraRef().hasTime());
        QVERIFY(!read.playerMode());

        // The same bytes are read as one QByteArray, which shows the wire form: a JSON text
        // indented by four spaces, as QJsonDocument writes it by default.
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << content;
        }
        QDataStream in(bytes);
        QByteArray document;
        in >> document;
        QVERIFY(document.contains("\n    \"name\": \"Entrance\""));
    }

    // Text that does not parse is treated like JSON that is not an object: the name is reset and
    // the group reference stays.
    void streamOfNoJson()
    {
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << QByteArray("not json");
        }
        GroupContent content;
        content.setGroupRef(OmGroupRef(Root, 0, 3));
        content.setName(QStringLiteral("kept?"));
        QDataStream in(bytes);
        in >> content;
        QCOMPARE(content.name(), QString());
        QVERIFY(content.isEmpty());
        QCOMPARE(content.groupRef(), OmGroupRef(Root, 0, 3));
    }

    // Only version 1 is read. The last row has the right version but loses its end, which tests a
    // failure after most fields were already read.
    void legacyForm_data()
    {
        QTest::addColumn<qint16>("version");
        QTest::addColumn<bool>("truncated");
        QTest::addColumn<bool>("read");
        QTest::newRow("version 1") << qint16(1) << false << true;
        QTest::newRow("version 2") << qint16(2) << false << false;
        QTest::newRow("version 0") << qint16(0) << false << false;
        QTest::newRow("cut short") << qint16(1) << true << false;
    }

    // While an old profile is imported the binary form is read; anything else leaves the record.
    void legacyForm()
    {
        QFETCH(qint16, version);
        QFETCH(bool, truncated);
        QFETCH(bool, read);

        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            // The byte form of Qt types depends on the stream version, so writer and reader must
            // both be set to 13.
            out.setVersion(13);
            out << version << QStringLiteral("Old");
            // The length 2 is needed because the data starts with a zero byte; without it
            // QByteArray would stop there and be empty. The size of 2 by 1 comes back as one row
            // with the cells 0 and 1.
            out << qint16(1) << QSize(2, 1) << QByteArray("\x00\x01", 2);
            out << quint32(1);
            out << qint16(1) << QStringLiteral("L1") << qint32(20) << qint32(0);
            // These two lines come back as the camera reference (Root, 0, 5) and the group
            // reference with id 12. The group has one number less than the camera, which is why
            // the end of the test compares only its root and id.
            out << quint32(0x20000) << Root << qint32(0) << qint32(5);
            out << quint32(0x20000) << Root << qint32(12);
        }
        // Four bytes are exactly the last qint32, the group's id. All other fields are complete,
        // so an untouched record proves that nothing is stored before the whole form was read.
        if (truncated)
            bytes.chop(4);

        // Held for the rest of the function, so it covers the read below. Without it the operator
        // would expect the JSON form used in streamRoundTrip.
        LegacyImport import;
        GroupContent content;
        content.setName(QStringLiteral("untouched"));
        QDataStream in(bytes);
        in.setVersion(13);
        in >> content;
        // A failed read must show in the stream's status, not only in the record, because the
        // caller has no other sign of it. A wrong version has to report corrupt data; for the cut
        // bytes any status but Ok will do.
        if (!read) {
            QVERIFY(in.status() != QDataStream::Ok);
            QCOMPARE(content.name(), QStringLiteral("untouched"));
            QVERIFY(content.isEmpty());
            if (!truncated)
                QCOMPARE(in.status(), QDataStream::ReadCorruptData);
            return;
        }
        QCOMPARE(in.status(), QDataStream::Ok);
        QCOMPARE(content.name(), QStringLiteral("Old"));
        QCOMPARE(content.layout(), grid({{0, 1}}));
        QCOMPARE(content.levels().size(), 1);
        QCOMPARE(content.levels().first().name(), QStringLiteral("L1"));
        QCOMPARE(content.levels().first().seconds(), 20);
        QCOMPARE(content.cameraRef(), OmCameraRef(Root, 0, 5));
        QCOMPARE(content.groupRef().rootId(), Root);
        QCOMPARE(content.groupRef().groupId(), 12);
        QVERIFY(!content.pushMode());
    }

    // fromName finds a type only under its registered name, so this breaks when the class is
    // renamed or no longer registered.
    void metaType()
    {
        QCOMPARE(QMetaType::fromName("GroupContent"), QMetaType::fromType<GroupContent>());
        const QVariant value = QVariant::fromValue(GroupContent::fromFile(QStringLiteral("x")));
        QCOMPARE(value.value<GroupContent>().levels().size(), 1);
    }
};

MOSAIC_SUITE(TestGroupContent);

#include "tst_groupcontent.moc"
