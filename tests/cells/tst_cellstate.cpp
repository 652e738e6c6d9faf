/*
 * Checks that a cell's state survives saving to JSON and restoring, and that binary states of the
 * previous client convert to the same JSON. The conversion tests nest their input: options inside
 * a base, the base inside a state, then fields that depend on the cell type. Cell::stateFromLegacy
 * turns these bytes into a JSON object, and optionsOf restores that object into a new cell to read
 * the options as variants. The remaining tests cover focus and the save requests, which the
 * profile counts.
 */
#include "cellsuites.h"
#include "mosaicfixture.h"

#include "model/celloption.h"
#include "model/omcameraref.h"
#include "model/omdatetimeref.h"
#include "model/omdeviceref.h"
#include "model/omimageref.h"
#include "model/ommapref.h"
#include "model/omscreenref.h"
#include "model/omwebsiteref.h"

#include <QDataStream>
#include <QJsonObject>
#include <QtTest>

namespace {

const QUuid Root(QStringLiteral("{6a8c54f2-3b1e-4c55-9c1a-0f2b3c4d5e6f}"));

// The legacy writer of the previous client generation: its streams are written at version 13.
struct LegacyWriter
{
    QByteArray bytes;
    // Writes straight into bytes, which must stay declared above it so that it is constructed
    // first.
    QDataStream out{&bytes, QIODevice::WriteOnly};

    explicit LegacyWriter(quint32 version = 0x20000)
    {
        // The version may go out before the format is set, because a quint32 has the same four
        // bytes in either format. What follows, such as dates and variants, does depend on the
        // format.
        out << version;
        out.setVersion(QDataStream::Qt_5_0);
    }

    // A camera reference in its old binary form: marker, root, node, camera.
    void cameraRef(const QUuid &root, qint32 node, qint32 camera) { out << quint32(0x20000) << root << node << camera; }
    void deviceRef(const QUuid &root, qint32 node, const QUuid &device) { out << quint32(0x20000) << root << node << device; }
    void mapRef(const QUuid &root, qint32 node, const QString &id, const QString &name)
    {
        out << quint32(0x20000) << root << node << id << name;
    }
};

// An options hash as the previous generation wrote it: a user type is the number 1024, the null
// flag and its type name, then the value's own (old) form.
QByteArray legacyOptions(qint32 count, bool withCamera)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    // The count is written as given and not tied to the entries: two follow, or three with the
    // camera. So (2, false) and (3, true) are sound, while (3, false) promises an entry that is
    // not there.
    out << count;
    out << qint32(CellOption::Stream) << QVariant(2);
    out << qint32(CellOption::KeepRatio) << QVariant(true);
    if (withCamera) {
        // A const char * is streamed with a 32-bit length that includes the closing zero, so this
        // name goes out as the number 12 and then 12 bytes.
        out << qint32(CellOption::Content) << quint32(1024) << qint8(0) << "OmCameraRef";
        out << quint32(0x20000) << Root << qint32(3) << qint32(44);
    }
    return bytes;
}

// The flags go out as focusable, focus, movingGroupFocus; the last two are fixed at true and
// false, so swapping them would be noticed. The options follow as an array with its own length,
// which lets a reader step over damaged ones.
QByteArray legacyBase(bool focusable, const QByteArray &options, quint32 version = 0x20000)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << version;
    out.setVersion(QDataStream::Qt_5_0);
    out << focusable << true << false << options;
    return bytes;
}

// Decodes through the cell's own restoreState, so the tests need no second knowledge of how the
// options string is built.
QHash<int, QVariant> optionsOf(const QJsonObject &state)
{
    TestServer server;
    TestCell cell(server.context, nullptr);
    cell.restoreState(state);
    return cell.options();
}

} // namespace

class TestCellState : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and again for every data row, so no save
    // request is carried over from one to the next.
    void init() { m_profile = std::make_unique<TestProfile>(); }
    void cleanup() { m_profile.reset(); }
    void roundTripPerValueType_data();
    void roundTripPerValueType();
    void emptyOptionsAreFourZeroBytes();
    void restoreReplacesOptions_data();
    void restoreReplacesOptions();
    void focusRestoredOnlyInASlot();
    void onlyRealChangesAskForASave();
    void legacyBaseAndOptions();
    void legacyOptionsKeepTheirReferences();
    void legacyCorruptOptions_data();
    void legacyCorruptOptions();
    void legacyTypeFields_data();
    void legacyTypeFields();

private:
    std::unique_ptr<TestProfile> m_profile;
};

void TestCellState::roundTripPerValueType_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("int") << int(CellOption::Stream) << QVariant(2);
    QTest::newRow("bool") << int(CellOption::KeepRatio) << QVariant(true);
    QTest::newRow("camera") << int(CellOption::Content) << QVariant::fromValue(OmCameraRef(Root, 2, 17));
    QTest::newRow("device") << int(CellOption::Content)
                            << QVariant::fromValue(OmDeviceRef(Root, 1, QUuid::createUuid()));
    QTest::newRow("screen") << int(CellOption::Content) << QVariant::fromValue(OmScreenRef(Root, 0, 4));
    QTest::newRow("map") << int(CellOption::Content)
                         << QVariant::fromValue(OmMapRef(Root, 0, QStringLiteral("m-1"), QStringLiteral("Plan")));
    OmWebsiteRef website;
    website.websiteId = 3;
    OmImageRef image;
    image.imageId = 5;
    OmDateTimeRef dateTime;
    dateTime.dateTimeId = 7;
    QTest::newRow("website") << int(CellOption::Content) << QVariant::fromValue(website);
    QTest::newRow("image") << int(CellOption::Content) << QVariant::fromValue(image);
    QTest::newRow("date-time") << int(CellOption::Content) << QVariant::fromValue(dateTime);
    QTest::newRow("file url") << int(CellOption::Content) << QVariant(QUrl(QStringLiteral("http://h/flash/videos/a.mp4")));
    // A camera reference under a second key. The type has to travel with the value, since Content
    // holds many types and the key cannot tell them apart.
    QTest::newRow("map camera") << int(CellOption::Camera) << QVariant::fromValue(OmCameraRef(Root, 0, 9));
}

void TestCellState::roundTripPerValueType()
{
    QFETCH(int, key);
    QFETCH(QVariant, value);
    TestServer server;
    TestCell cell(server.context, nullptr);
    // The extra Type entry makes two options, which the size check below relies on. A data row
    // must not use Type as its key, or the two entries would become one.
    cell.setOptions({{key, value}, {CellOption::Type, 1}});
    const QJsonObject state = cell.saveState().toObject();
    QCOMPARE(state.value(QStringLiteral("focusable")).toBool(), true);
    QCOMPARE(state.value(QStringLiteral("focus")).toBool(), false);
    QVERIFY(state.contains(QStringLiteral("movingGroupFocus")));

    const QHash<int, QVariant> back = optionsOf(state);
    QCOMPARE(back.size(), 2);
    // Types are compared first because QVariant equality converts between numbers: an int 2 that
    // came back as a double 2.0 would pass the next check.
    QCOMPARE(back.value(key).metaType(), value.metaType());
    QCOMPARE(back.value(key), value);
}

void TestCellState::emptyOptionsAreFourZeroBytes()
{
    TestServer server;
    TestCell cell(server.context, nullptr);
    // An empty hash is not left out of the state. It is saved as its 32-bit count of zero, and 4
    // bytes take 8 base64 characters, two of them padding.
    QCOMPARE(cell.saveState().toObject().value(QStringLiteral("options")).toString(), QStringLiteral("AAAAAA=="));
}

void TestCellState::restoreReplacesOptions_data()
{
    QTest::addColumn<QJsonObject>("state");
    QTest::newRow("no options") << QJsonObject{{"focusable", true}};
    QTest::newRow("not base64 of a hash") << QJsonObject{{"options", "////"}};
    QTest::newRow("truncated") << QJsonObject{{"options", "AAAAAg=="}};
    QTest::newRow("not a string") << QJsonObject{{"options", 12}};
}

void TestCellState::restoreReplacesOptions()
{
    QFETCH(QJsonObject, state);
    TestServer server;
    TestCell cell(server.context, nullptr, false);
    // Starting with an option makes the empty result meaningful: a restore that merged, or gave up
    // early on bad input, would leave Stream behind.
    cell.setOptions({{CellOption::Stream, 1}});
    cell.restoreState(state);
    QVERIFY(cell.options().isEmpty());
    QCOMPARE(cell.isFocusable(), state.value(QStringLiteral("focusable")).toBool());
    QCOMPARE(m_profile->saveRequests(), 0);
}

void TestCellState::focusRestoredOnlyInASlot()
{
    MosaicFixture mosaic;
    TestCell *inSlot = mosaic.put(0, false);
    TestCell *other = mosaic.put(1, false);
    mosaic.group.show();
    // The loose cell and the one in slot 0 get this same object, so the slot accounts for their
    // different outcome.
    const QJsonObject state{{"focusable", true}, {"focus", true}};
    // Before it is put into a slot a restored cell keeps no focus.
    TestCell loose(mosaic.server.context, nullptr, false);
    loose.restoreState(state);
    QVERIFY(loose.isFocusable());
    QVERIFY(!loose.omFocus());

    inSlot->restoreState(state);
    QVERIFY(inSlot->omFocus());
    // Not focusable: the focus is ignored.
    other->restoreState(QJsonObject{{"focus", true}});
    QVERIFY(!other->omFocus());
}

void TestCellState::onlyRealChangesAskForASave()
{
    TestServer server;
    TestCell cell(server.context, nullptr);
    cell.setOption(CellOption::AspectRatio, 3);
    QCOMPARE(m_profile->saveRequests(), 1);
    cell.setOption(CellOption::AspectRatio, 3);
    cell.setOption(CellOption::AspectRatio, 3);
    QCOMPARE(m_profile->saveRequests(), 1);
    cell.setOption(CellOption::AspectRatio, 4);
    QCOMPARE(m_profile->saveRequests(), 2);
    // The same number as another type is a change.
    cell.setOption(CellOption::AspectRatio, QVariant(4.0));
    // QVariant equality alone would miss this step, as it holds between int 4 and double 4.0; the
    // types have to be compared too.
    QCOMPARE(m_profile->saveRequests(), 3);
    cell.setOptions({});
    // Clearing the hash removes AspectRatio, yet the count stays at 3: setOption reports an edit,
    // setOptions does not.
    QCOMPARE(m_profile->saveRequests(), 3);
}

void TestCellState::legacyBaseAndOptions()
{
    LegacyWriter writer;
    writer.out << legacyBase(true, legacyOptions(2, false));
    const QJsonObject state = Cell::stateFromLegacy(writer.bytes, 8).toObject();
    QCOMPARE(state.value(QStringLiteral("focusable")), QJsonValue(true));
    QCOMPARE(state.value(QStringLiteral("focus")), QJsonValue(true));
    QCOMPARE(state.value(QStringLiteral("movingGroupFocus")), QJsonValue(false));
    QCOMPARE(state.keys().size(), 4);
    const QHash<int, QVariant> options = optionsOf(state);
    QCOMPARE(options.value(CellOption::Stream), QVariant(2));
    QCOMPARE(options.value(CellOption::KeepRatio), QVariant(true));
}

void TestCellState::legacyOptionsKeepTheirReferences()
{
    // A reference among the options was written by the older stream format; copied as it
    // stands, no option of the cell would read back.
    LegacyWriter writer;
    writer.out << legacyBase(false, legacyOptions(3, true));
    // The same reference is now in the stream twice. The one among the options comes back through
    // a restored cell, this one as the cameraRef field of cell type 1.
    writer.cameraRef(Root, 3, 44);
    const QJsonObject state = Cell::stateFromLegacy(writer.bytes, 1).toObject();
    const QHash<int, QVariant> options = optionsOf(state);
    QCOMPARE(options.size(), 3);
    QCOMPARE(options.value(CellOption::Stream), QVariant(2));
    QCOMPARE(options.value(CellOption::Content).value<OmCameraRef>(), OmCameraRef(Root, 3, 44));
    QCOMPARE(state.value(QStringLiteral("cameraRef")), OmCameraRef(Root, 3, 44).toJson());
}

void TestCellState::legacyCorruptOptions_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::newRow("count beyond the bytes") << legacyOptions(100000000, false);
    QTest::newRow("negative count") << legacyOptions(-3, false);
    // The two entries present are readable, but the result must still be empty: a hash that is cut
    // short is not kept in part.
    QTest::newRow("one entry short") << legacyOptions(3, false);
    QTest::newRow("unknown type name") << [] {
        QByteArray bytes = legacyOptions(3, true);
        // Both names have 11 letters, so the length written before the name stays right and only
        // the name itself is unknown.
        bytes.replace("OmCameraRef", "OmNothingAt");
        return bytes;
    }();
}

void TestCellState::legacyCorruptOptions()
{
    QFETCH(QByteArray, options);
    LegacyWriter writer;
    writer.out << legacyBase(true, options);
    // Follows the damaged options. It can be read only if the converter continues after the base
    // by its length, not from where the options failed.
    writer.cameraRef(Root, 0, 8);
    const QJsonObject state = Cell::stateFromLegacy(writer.bytes, 2).toObject();
    // The flags and the type's fields stay; the options are none.
    QCOMPARE(state.value(QStringLiteral("focusable")), QJsonValue(true));
    QVERIFY(optionsOf(state).isEmpty());
    QCOMPARE(state.value(QStringLiteral("cameraRef")), OmCameraRef(Root, 0, 8).toJson());
}

void TestCellState::legacyTypeFields_data()
{
    const QUuid device = QUuid::createUuid();
    const QDateTime begin(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC);
    const QDateTime end = begin.addSecs(60);
    // 07:06:37 at two hours east is 05:06:37 UTC, 30 seconds after begin, hence begin + 30 for
    // cursorTime. Ignoring the offset would be 7200 seconds off.
    const QDateTime cursor = QDateTime(QDate(2021, 3, 4), QTime(7, 6, 37), Qt::OffsetFromUTC, 7200);
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QJsonObject>("fields");

    // Builds the whole stream of a row. Two versions can be lowered separately: base = false ages
    // only the nested base, version the state around it.
    auto state = [](const std::function<void(LegacyWriter &)> &fields, bool base = true, quint32 version = 0x20000) {
        LegacyWriter writer(version);
        writer.out << legacyBase(false, legacyOptions(0, false), base ? 0x20000 : 0x10000);
        fields(writer);
        return writer.bytes;
    };
    for (int type : {1, 2, 3}) {
        QTest::addRow("camera cell %d", type) << type << state([](LegacyWriter &w) { w.cameraRef(Root, 1, 5); })
                                              << QJsonObject{{"cameraRef", OmCameraRef(Root, 1, 5).toJson()}};
    }
    QTest::newRow("recordings") << 5 << state([&](LegacyWriter &w) {
        w.cameraRef(Root, 0, 6);
        w.out << qint32(3600) << begin << end << cursor;
    }) << QJsonObject{{"cameraRef", OmCameraRef(Root, 0, 6).toJson()},
                      {"offsetFromUtc", 3600},
                      {"begTime", qint32(begin.toSecsSinceEpoch())},
                      {"endTime", qint32(end.toSecsSinceEpoch())},
                      {"cursorTime", qint32(begin.toSecsSinceEpoch() + 30)}};
    for (int type : {6, 13, 14}) {
        QTest::addRow("device %d", type) << type << state([&](LegacyWriter &w) {
            w.deviceRef(Root, 2, device);
            // JSON has no byte type, so both arrays are expected as base64 text. Their lengths
            // differ, which reveals swapped splitters.
            w.out << QByteArray("h") << QByteArray("vv");
            w.cameraRef(Root, 2, 9);
        }) << QJsonObject{{"deviceRef", OmDeviceRef(Root, 2, device).toJson()},
                          {"hSplitter", QString::fromLatin1(QByteArray("h").toBase64())},
                          {"vSplitter", QString::fromLatin1(QByteArray("vv").toBase64())},
                          {"cameraRef", OmCameraRef(Root, 2, 9).toJson()}};
    }
    QTest::newRow("image") << 7 << state([](LegacyWriter &w) { w.out << QStringLiteral("/pics/a.png"); })
                           << QJsonObject{{"filePath", "/pics/a.png"}};
    QTest::newRow("map") << 9 << state([](LegacyWriter &w) { w.mapRef(Root, 0, QStringLiteral("m1"), QStringLiteral("Plan")); })
                         << QJsonObject{{"mapRef", OmMapRef(Root, 0, QStringLiteral("m1"), QStringLiteral("Plan")).toJson()}};
    // The bytes of a camera reference follow here too, but these types do not read it: a cameraRef
    // key in the result would break the size check.
    for (int type : {0, 8, 10, 12, 15})
        QTest::addRow("base only %d", type) << type << state([](LegacyWriter &w) { w.cameraRef(Root, 1, 5); })
                                             << QJsonObject();
    // A base of an older version gives no base keys; the type's fields are still read.
    QTest::newRow("old base") << 1 << state([](LegacyWriter &w) { w.cameraRef(Root, 1, 5); }, false)
                              << QJsonObject{{"cameraRef", OmCameraRef(Root, 1, 5).toJson()}};
    // 0x1FFFF is the last number below 0x20000. A state that old gives an empty object, with
    // neither base keys nor fields.
    QTest::newRow("old state") << 1 << state([](LegacyWriter &w) { w.cameraRef(Root, 1, 5); }, true, 0x1FFFF)
                               << QJsonObject();
    QTest::newRow("truncated fields") << 5 << state([](LegacyWriter &w) {
        w.cameraRef(Root, 0, 6);
        // The stream ends here, before the three times. They must be absent rather than zero: the
        // result has 2 + 4 = 6 keys.
        w.out << qint32(3600);
    }) << QJsonObject{{"cameraRef", OmCameraRef(Root, 0, 6).toJson()}, {"offsetFromUtc", 3600}};
}

void TestCellState::legacyTypeFields()
{
    QFETCH(int, type);
    QFETCH(QByteArray, bytes);
    QFETCH(QJsonObject, fields);
    const QJsonObject state = Cell::stateFromLegacy(bytes, type).toObject();
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    // Depends on the row names, so renaming either row, or adding another with an old version,
    // needs a change here.
    const bool withBase = tag != QStringLiteral("old base") && tag != QStringLiteral("old state");
    QCOMPARE(state.contains(QStringLiteral("options")), withBase);
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        QCOMPARE(state.value(it.key()), it.value());
    // Counting catches unexpected keys, which the loop cannot see. Recordings give 5 + 4 = 9 keys,
    // the old base 1 + 0, the old state none.
    QCOMPARE(state.size(), fields.size() + (withBase ? 4 : 0));
}

CELL_SUITE(TestCellState);

#include "tst_cellstate.moc"
