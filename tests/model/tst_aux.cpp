/*
 * Tests the rules, folders and snapshots that a server holds, and the websites, images and
 * date-times that a profile holds. Where the exact request or the reading of an answer matters, a
 * test uses AuxConnection with canned answers; where status codes and the whole exchange matter,
 * it uses ServerFixture with a local HTTP server. The profile collections are driven through a
 * ProfileFixture, which makes its profile the current one. Results come through callbacks or
 * signals on a later turn of the event loop, so a test first waits for them and compares
 * afterwards.
 */
#include "auxconnection.h"
#include "connection/v12capabilities.h"
#include "core/appstate.h"
#include "connection/v12connection.h"
#include "fakeauxroutes.h"
#include "model/entrymapmerge.h"
#include "model/v11snapshots.h"
#include "model/v12datetimes.h"
#include "model/v12images.h"
#include "model/v12regexps.h"
#include "model/v12selections.h"
#include "model/v12websites.h"
#include "omtest.h"
#include "profiles/profilesettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Text that is no valid JSON gives an empty object instead of a failure, so a slip in a literal
// shows up as missing members.
QJsonObject object(const char *json) { return QJsonDocument::fromJson(json).object(); }

// The tests hand this record to AuxConnection, which answers from its table, so the host need not
// exist.
OmServer server()
{
    OmServer s;
    s.setUrl(QUrl(QStringLiteral("http://nvr.lan:8080")));
    return s;
}

OmWebsite website(int id, const QString &name, int zoom = 100)
{
    OmWebsite entry;
    entry.id = id;
    entry.name = name;
    entry.url = QStringLiteral("http://intranet.lan/") + name;
    entry.zoomFactor = zoom;
    return entry;
}

// The websites collection with a chosen held map, so that one re-read shows one comparison.
class SeededWebsites : public V12Websites
{
public:
    using V12Websites::V12Websites;
    // Replaces the held map without a signal and without reading the profile, so the next fetch()
    // compares against exactly this map.
    void seed(const OmWebsiteMap &map) { m_map = map; }
};

// A profile without file, current for the life of the fixture.
struct ProfileFixture
{
    // Must stay above profile: members are initialised in the order of their declaration, and
    // profile takes its pointer from here.
    std::unique_ptr<ProfileSettings> owned = std::make_unique<ProfileSettings>();
    ProfileSettings *profile = owned.get();
    ProfileFixture() { AppState::setProfileStore(profile); }
    // The destructor body runs before owned is destroyed, so AppState lets go of the profile while
    // it still exists.
    ~ProfileFixture() { AppState::setProfileStore(nullptr); }
};

// A v1.2 connection, never logged in, whose requests reach the test server.
struct ServerFixture
{
    // The order of the members matters: they are destroyed from the last to the first, so the
    // connection goes before the routes and the routes before the server they point to.
    FakeHttpServer http;
    FakeAuxRoutes routes{&http};
    QScopedPointer<V12Connection> connection;

    // Has to succeed before connection is used, which is null until then. Callers wrap it in
    // QVERIFY, which ends the test function when listening fails.
    bool setUp()
    {
        if (!http.listen())
            return false;
        OmServer record;
        record.setName(QStringLiteral("main"));
        record.setUrl(http.url(QStringLiteral("u"), QStringLiteral("p")));
        connection.reset(new V12Connection(record, nullptr));
        return true;
    }

    bool waitForRequest(const QString &path) const
    {
        return QTest::qWaitFor([&] { return !http.requests(path).isEmpty(); }, 5000);
    }
};

// Waits for a callback that sets called, for up to five seconds.
bool waitFor(const bool &called) { return QTest::qWaitFor([&] { return called; }, 5000); }

// An expected error text: "" success, "*" any failure, otherwise the exact text.
void compareError(const QString &error, const QString &expected)
{
    // The check macros return from this helper alone. A mismatch marks the test as failed, but the
    // calling test goes on with its next line.
    if (expected == QLatin1String("*"))
        QVERIFY2(!error.isEmpty(), "a failure must not read as success");
    else
        QCOMPARE(error, expected);
}

} // namespace

// Qt Test runs the private slots in the order of their declaration and takes the rows of a test
// from the slot of the same name ending in _data. The class has no members, so each test builds
// its own connection, server or profile and depends on no earlier one.
class TestAux : public QObject
{
    Q_OBJECT

private slots:
    void websiteMerge();
    void regexpFromJson_data();
    void regexpFromJson();
    void regexpGroupWritten_data();
    void regexpGroupWritten();
    void regexpWrites();
    void selectionRoundTrip();
    void selectionsSortedAndRefused();
    void selectionListShape_data();
    void selectionListShape();
    void snapshotRequests();
    void profileCollectionReread_data();
    void profileCollectionReread();
    void profileCollectionAccess();
    void profileSignalsReachCollections();
    void capabilitiesDefaultRule_data();
    void capabilitiesDefaultRule();
    void rulesOnServer_data();
    void rulesOnServer();
    void rulesProbe();
    void foldersOnServer_data();
    void foldersOnServer();
    void foldersProbe();
    void snapshotsOnServer();
    void snapshotLinks();
};

void TestAux::websiteMerge()
{
    OmWebsite a, b, c, bRenamed, cZoom;
    a.id = 1; a.name = "a";
    b.id = 2; b.name = "b";
    c.id = 3; c.name = "c";
    bRenamed = b; bRenamed.name = "B";
    cZoom = c; cZoom.zoomFactor = 150;
    // Ids 1 to 3 are old and 2 to 4 are new. So 4 is added, 1 is removed, 2 is updated because of
    // its name, and 3 must appear in none of the three maps. The updated map carries the new
    // entry, the removed map the old one.
    const OmWebsiteMap oldMap{{1, a}, {2, b}, {3, c}};
    OmWebsite d; d.id = 4;
    const OmWebsiteMap newMap{{2, bRenamed}, {3, cZoom}, {4, d}};
    OmWebsiteMap added, updated, removed;
    mergeWebsiteMaps(oldMap, newMap, added, updated, removed);
    QCOMPARE(added.keys(), QList<int>{4});
    QCOMPARE(updated.keys(), QList<int>{2}); // a zoom change alone is no change
    QCOMPARE(updated.value(2).name, QString("B"));
    QCOMPARE(removed.keys(), QList<int>{1});
    QCOMPARE(removed.value(1).name, QString("a"));
}

void TestAux::regexpFromJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("isDefault");
    // An empty object leaves the id at -1, while an object with other members but no id reads as
    // 0. The two must not be confused: -1 is also what a rule has that was never stored.
    QTest::newRow("empty object") << QByteArray("{}") << -1 << "" << false;
    QTest::newRow("no id") << QByteArray(R"({"name":"n"})") << 0 << "" << false;
    QTest::newRow("groups") << QByteArray(R"({"id":4,"params":{"group":[2,1]}})") << 4 << "2,1" << false;
    // A member that is no number keeps its place as 0, so the positions of the others do not
    // shift.
    QTest::newRow("non-number group") << QByteArray(R"({"id":4,"params":{"group":[2,"x"]}})") << 4 << "2,0" << false;
    // The flag counts at the top level only; the same key inside params, as in the next row, is
    // ignored.
    QTest::newRow("default top level") << QByteArray(R"({"id":1,"default":true})") << 1 << "" << true;
    QTest::newRow("default in params") << QByteArray(R"({"id":1,"params":{"default":true}})") << 1 << "" << false;
}

void TestAux::regexpFromJson()
{
    QFETCH(QByteArray, json);
    const OmRegExp rule = OmRegExp::fromJson(QJsonDocument::fromJson(json).object());
    QTEST(rule.id, "id");
    QTEST(rule.group, "group");
    QTEST(rule.isDefault, "isDefault");
}

void TestAux::regexpGroupWritten_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QByteArray>("written");
    // The text is taken apart at its commas, and a part that does not read as an int becomes 0. An
    // empty text still counts as one part and gives [0]; "1,,x" has three parts and gives [1,0,0];
    // 99999999999 does not fit an int and gives [0].
    QTest::newRow("empty") << "" << QByteArray("[0]");
    QTest::newRow("list") << "2,1" << QByteArray("[2,1]");
    QTest::newRow("gap and text") << "1,,x" << QByteArray("[1,0,0]");
    QTest::newRow("too large") << "99999999999" << QByteArray("[0]");
}

void TestAux::regexpGroupWritten()
{
    QFETCH(QString, group);
    OmRegExp rule;
    rule.group = group;
    const QJsonObject body = QJsonDocument::fromJson(V12RegExps::requestBody(rule)).object();
    const QJsonObject written = body.value("regex").toObject();
    // A stored rule is named by the path of the request, as in /api/v1.2/regex/5, so the body
    // carries no id.
    QVERIFY(!written.contains("id"));
    QTEST(QJsonDocument(written.value("params").toObject().value("group").toArray())
              .toJson(QJsonDocument::Compact),
          "written");
}

void TestAux::regexpWrites()
{
    AuxConnection connection(server());
    V12RegExps rules(&connection);
    // The answer holds a complete rule with id 9, but under the wrong status. The caller must
    // therefore get an error together with the rule it submitted, and not the one with id 9.
    connection.answer("/api/v1.2/regex", {200, R"({"regex":{"id":9}})"});
    connection.answer("/api/v1.2/regex/-1", {404, R"({"error":"no such rule"})",
                                             QNetworkReply::ContentNotFoundError});

    OmRegExp submitted;
    submitted.name = "n";
    QString error;
    OmRegExp returned;
    bool called = false;
    rules.add(submitted, this, [&](const OmRegExp &r, const QString &e) { called = true; returned = r; error = e; });
    QVERIFY(QTest::qWaitFor([&] { return called; }, 2000));
    QVERIFY(!error.isEmpty()); // 200 instead of 201
    QCOMPARE(returned, submitted);
    QCOMPARE(connection.sent.last().method, QString("POST"));
    QCOMPARE(connection.sent.last().contentType, QString("application/json"));

    called = false;
    rules.remove(submitted, this, [&](const QString &e) { called = true; error = e; });
    QVERIFY(QTest::qWaitFor([&] { return called; }, 2000));
    // The error member of the answer's body is what the callback reports.
    QCOMPARE(error, QString("no such rule"));

    // A context destroyed first drops the callback.
    auto *context = new QObject;
    called = false;
    rules.remove(submitted, context, [&](const QString &) { called = true; });
    delete context;
    // A callback kept by mistake would need the event loop to run before it shows. Without this
    // wait the check below could pass too early.
    QTest::qWait(50);
    QVERIFY(!called);

    // Loading the same list twice announces it twice, since setData() does not compare with what
    // is held. The 3 in the list is no object, yet it is kept as a null rule and counts among the
    // values; the folder list, in contrast, drops such members.
    QSignalSpy spy(&rules, &OmRegExps::updated);
    rules.setData(R"({"regex":[{"id":1,"name":"a"},3]})");
    rules.setData(R"({"regex":[{"id":1,"name":"a"},3]})");
    QCOMPARE(spy.count(), 2);
    QCOMPARE(rules.values().size(), 2);
    QVERIFY(rules.values().at(1).isNull());
}

void TestAux::selectionRoundTrip()
{
    AuxConnection connection(server());
    V12Selections folders(&connection);
    const OmSelection folder = folders.parseSelection(object(R"({
        "uuid":"u1","name":"F","weight":2,"updated":"2024-05-02T08:15:00.000Z",
        "regex":{"id":-1,"name":"r"},
        "items":[{"type":"Camera","id":5},{"id":6},
                 {"type":"camera","id":7},
                 {"type":"group","serverId":2,"id":3},
                 {"type":"device","serverId":1,"uuid":"1b4e28ba-2fa1-11d2-883f-0016d3cca427"},
                 {"type":"map","serverId":1,"uuid":"m1"},
                 {"type":"folder","name":"sub","weight":1,
                  "items":[{"type":"folder","name":"deep","items":[{"type":"screen","id":4}]}]}]})"));
    // Of the three candidates only id 7 stays. The type is matched with its case, so "Camera" is
    // dropped, and so is the item without a type. The missing serverId of camera 7 reads as node
    // 0.
    QCOMPARE(folder.items.cameras.size(), 1);
    QCOMPARE(folder.items.cameras.first().cameraId(), 7);
    QCOMPARE(folder.items.cameras.first().nodeId(), 0);
    QCOMPARE(folder.items.devices.first().deviceId(),
             QUuid("{1b4e28ba-2fa1-11d2-883f-0016d3cca427}"));
    // Folders nest: "sub" holds "deep", which holds screen 4, so both reading and writing have to
    // follow every level.
    QCOMPARE(folder.items.folders.first().items.folders.first().items.screens.first().screenId(), 4);
    QVERIFY(folder.updated.isValid());

    const QJsonObject written =
        QJsonDocument::fromJson(V12Selections::requestBody(folder)).object().value("folder").toObject();
    // The folder was read with a rule id of -1, which must not be sent as it stands. toInt() gives
    // 0 for an absent member as well, so this check accepts either form.
    QCOMPARE(written.value("regexId").toInt(), 0);
    // Items are written kind by kind and not in the order they were read: the group came before
    // the device, but the device is written first. The positions 1 and 4 used below rest on this
    // order.
    QStringList types;
    for (const QJsonValue &item : written.value("items").toArray())
        types << item.toObject().value("type").toString();
    QCOMPARE(types, QStringList({"camera", "device", "group", "map", "folder"}));
    // The device's uuid was read without braces and is written with them.
    QCOMPARE(written.value("items").toArray().at(1).toObject().value("uuid").toString(),
             QString("{1b4e28ba-2fa1-11d2-883f-0016d3cca427}"));
    const QJsonObject deep = written.value("items").toArray().at(4).toObject()
                                 .value("items").toArray().at(0).toObject();
    QCOMPARE(deep.value("name").toString(), QString("deep"));
    QCOMPARE(deep.value("items").toArray().at(0).toObject().value("id").toInt(), 4);

    // Equality ignores the name but not the update time, where one second is enough to differ.
    // Comparing two folders with QCOMPARE therefore does not prove that their names agree, and
    // fields have to be compared one by one.
    OmSelection renamed = folder;
    renamed.name = "other";
    QCOMPARE(renamed, folder);
    renamed.updated = folder.updated.addSecs(1);
    QVERIFY(renamed != folder);
}

void TestAux::selectionListShape_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("uuids");
    // Says whether setData() must emit updated(); a refused list stays silent. In the first row
    // one of six values is a folder: the one wrapped in a nested array is not taken out of it.
    QTest::addColumn<bool>("announced");

    // Builds folders whose uuid is their index and which have no weight, so they all weigh the
    // same. For a count of 3 the uuids are "0", "1" and "2", and they must come back in this
    // order.
    auto folders = [](int count) {
        QJsonArray list;
        for (int i = 0; i < count; ++i)
            list.append(QJsonObject{{"uuid", QString::number(i)}});
        return QJsonDocument(QJsonObject{{"folders", list}}).toJson(QJsonDocument::Compact);
    };
    QStringList all;
    for (int i = 0; i < V12Selections::MaxFolders; ++i)
        all << QString::number(i);
    // The sort by weight keeps the server's order among equal weights.
    QTest::newRow("values that are no folder")
        << QByteArray(R"({"folders":["text",3,null,true,[{"uuid":"in"}],{"uuid":"a"}]})")
        << QStringList{"a"} << true;
    QTest::newRow("as many folders as a server may hold")
        << folders(V12Selections::MaxFolders) << all << true;
    // One more is a broken or hostile server: the folders held stay.
    QTest::newRow("more folders than a server may hold")
        << folders(V12Selections::MaxFolders + 1) << QStringList{"held"} << false;
}

void TestAux::selectionListShape()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, uuids);
    QFETCH(bool, announced);

    AuxConnection connection(server());
    V12Selections folders(&connection);
    // One folder is held beforehand, so that a refused list, which leaves it in place, can be told
    // from a list that was read as empty.
    folders.setData(R"({"folders":[{"uuid":"held"}]})");
    const QDateTime loaded = folders.lastUpdate();
    // Created after the first load, so that the count covers the second setData() alone.
    QSignalSpy spy(&folders, &OmSelections::updated);
    folders.setData(body);
    QStringList read;
    for (const OmSelection &s : folders.values())
        read << s.uuid;
    QCOMPARE(read, uuids);
    QCOMPARE(spy.count(), announced ? 1 : 0);
    if (!announced)
        QCOMPARE(folders.lastUpdate(), loaded);
}

void TestAux::selectionsSortedAndRefused()
{
    AuxConnection connection(server());
    V12Selections folders(&connection);
    QSignalSpy spy(&folders, &OmSelections::updated);
    folders.setData(R"({"folders":[{"uuid":"a","weight":1},{"uuid":"b","weight":3},{"uuid":"c","weight":2}]})");
    QStringList order;
    for (const OmSelection &s : folders.values())
        order << s.uuid;
    // The heaviest folder comes first: the weights 1, 3 and 2 of a, b and c give the order b, c,
    // a.
    QCOMPARE(order, QStringList({"b", "c", "a"}));
    const QDateTime first = folders.lastUpdate();
    QVERIFY(first.isValid());
    // Text that is no JSON is read as an empty list and still announced, so the folders held are
    // cleared. This differs from a list with too many folders, which changes nothing.
    folders.setData("not json");
    QCOMPARE(spy.count(), 2);
    QVERIFY(folders.values().isEmpty());

    // Without identifier a change or a delete would address the whole collection.
    // They are answered on a later turn, as the server would answer.
    QString error;
    folders.remove(OmSelection(), this, [&](const QString &e) { error = e; });
    // Still empty here, which shows that the callback does not run inside remove(). A caller may
    // finish its own work before the answer comes.
    QVERIFY(error.isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return !error.isEmpty(); }, 2000));
    error.clear();
    folders.update(OmSelection(), this, [&](const QString &e) { error = e; });
    QVERIFY(QTest::qWaitFor([&] { return !error.isEmpty(); }, 2000));
    // An empty reorder has nothing to send. It succeeds with an empty error text, but still on a
    // later turn, so that callers see the same order of events as with a real request.
    bool called = false;
    folders.updateWeights({}, this, [&](const QString &e) { called = true; error = e; });
    QVERIFY(!called);
    QVERIFY(QTest::qWaitFor([&] { return called; }, 2000));
    QVERIFY(error.isEmpty());
    // Covers the three calls above: none of them may have produced a request.
    QVERIFY(connection.sent.isEmpty());

    OmSelection x, y;
    x.uuid = "x"; x.weight = 2; x.name = "not sent";
    y.uuid = "y"; y.weight = 1;
    connection.answer("/api/v1.2/folders", {200, {}});
    called = false;
    folders.updateWeights({x, y}, this, [&](const QString &e) { called = true; error = e; });
    QVERIFY(QTest::qWaitFor([&] { return called; }, 2000));
    QVERIFY(!error.isEmpty()); // 200 instead of 204
    QCOMPARE(connection.sent.last().method, QString("PATCH"));
    // The text can be compared as a whole because a QJsonObject keeps its members sorted by key.
    // It holds the uuid and weight of each folder in the order given, and the name set on x must
    // not turn up.
    QCOMPARE(connection.sent.last().body,
             QByteArray(R"({"folders":[{"uuid":"x","weight":2},{"uuid":"y","weight":1}]})"));
}

void TestAux::snapshotRequests()
{
    AuxConnection connection(server());
    V11Snapshots snapshots(&connection);
    // An empty camera text, invalid times and a limit of -1 add nothing to the query, while the
    // page is written even when it is 0.
    QCOMPARE(snapshots.searchUrl(QString(), QDateTime(), QDateTime(), 0, -1).query(), QString("page=0"));
    // 7200 seconds ahead of UTC, so 10:00 here is 08:00 in UTC. The query must carry the UTC time
    // with milliseconds.
    const QDateTime ahead(QDate(2024, 5, 2), QTime(10, 0), Qt::OffsetFromUTC, 7200);
    // The camera text contains & and =. Put into the query unescaped, it would end after the 1 and
    // bring in a second limit of 9; the checks want the text back whole and a single limit of 20.
    const QUrlQuery query(snapshots.searchUrl("1&limit=9", ahead, QDateTime(), 1, 20));
    QCOMPARE(query.queryItemValue("from", QUrl::FullyDecoded), QString("2024-05-02T08:00:00.000Z"));
    QCOMPARE(query.queryItemValue("cameraId", QUrl::FullyDecoded), QString("1&limit=9"));
    QCOMPARE(query.allQueryItemValues("limit"), QStringList{"20"});

    OmSnapshot snapshot;
    snapshot.setCameraId(7);
    snapshot.setTime(QDateTime(QDate(2024, 5, 2), QTime(8, 15), Qt::UTC));
    // A snapshot that is not stored yet is written with id 0, and an unset comment as an empty
    // text rather than left out.
    QCOMPARE(V11Snapshots::snapshotBody(snapshot),
             QByteArray(R"({"snapshot":{"cameraId":7,"comment":"","id":0,"time":"2024-05-02T08:15:00.000Z"}})"));
    snapshot.setId(42);
    QCOMPARE(snapshots.snapshotUrl(snapshot).path(), QString("/api/v1.1/snapshots/42"));

    bool called = false;
    // The list and the count start with values that the callback has to overwrite; otherwise a
    // callback that delivered nothing would look like an empty page.
    OmSnapshotList list{OmSnapshot()};
    OmSnapshots::Paging paging;
    paging.count = 5;
    QNetworkReply *reply = snapshots.search(QString(), QDateTime(), QDateTime(), 0, this,
                                            [&](const OmSnapshotList &l, const OmSnapshots::Paging &p) {
                                                called = true; list = l; paging = p; });
    QVERIFY(QTest::qWaitFor([&] { return called; }, 2000));
    delete reply;
    QVERIFY(list.isEmpty()); // the 404 of the fake reads as an empty page
    QCOMPARE(paging.count, 0);
}

void TestAux::profileCollectionReread_data()
{
    // held is what the collection has before the re-read and profileValue what the profile then
    // offers. The three id lists are what the signal must carry; a row where all three are empty
    // expects no signal.
    QTest::addColumn<OmWebsiteMap>("held");
    QTest::addColumn<QVariant>("profileValue");
    QTest::addColumn<QList<int>>("added");
    QTest::addColumn<QList<int>>("updated");
    QTest::addColumn<QList<int>>("removed");

    const OmWebsite a = website(1, "a"), b = website(2, "b"), c = website(3, "c");
    const auto list = [](const OmWebsiteList &entries) { return QVariant::fromValue(entries); };
    QTest::newRow("no value, nothing held") << OmWebsiteMap() << QVariant() << QList<int>()
                                            << QList<int>() << QList<int>();
    // The profile lists 2 before 1, but the expected ids ascend, as the collection keeps its
    // entries by id.
    QTest::newRow("first read adds all") << OmWebsiteMap() << list({b, a}) << QList<int>{1, 2}
                                         << QList<int>() << QList<int>();
    QTest::newRow("unchanged") << OmWebsiteMap{{1, a}, {2, b}} << list({a, b}) << QList<int>()
                               << QList<int>() << QList<int>();
    QTest::newRow("zoom alone is no change") << OmWebsiteMap{{1, a}} << list({website(1, "a", 150)})
                                             << QList<int>() << QList<int>() << QList<int>();
    // Held are 1 and 2, offered are 2 under a new name and 3: so 3 is added, 2 updated and 1
    // removed.
    QTest::newRow("renamed, removed and added")
        << OmWebsiteMap{{1, a}, {2, b}} << list({website(2, "B"), c}) << QList<int>{3}
        << QList<int>{2} << QList<int>{1};
    QTest::newRow("same id twice: the later wins")
        << OmWebsiteMap() << list({website(4, "first"), website(4, "second")}) << QList<int>{4}
        << QList<int>() << QList<int>();
    // A text does not convert to a list of websites and reads as an empty list, so the held entry
    // is reported as removed instead of being kept.
    QTest::newRow("unconvertible value empties") << OmWebsiteMap{{1, a}} << QVariant("text")
                                                 << QList<int>() << QList<int>() << QList<int>{1};
}

void TestAux::profileCollectionReread()
{
    QFETCH(OmWebsiteMap, held);
    QFETCH(QVariant, profileValue);
    QFETCH(QList<int>, added);
    QFETCH(QList<int>, updated);
    QFETCH(QList<int>, removed);

    ProfileFixture fixture;
    // Set before the collection exists, so no change signal of the profile can reach it and the
    // explicit fetch() below is what starts the re-read.
    fixture.profile->setValue(ProfileSettings::Websites, profileValue);
    SeededWebsites websites;
    websites.seed(held);
    QSignalSpy spy(&websites, &OmWebsites::updated);
    // What handlers see when the signal comes.
    OmWebsiteList seen;
    connect(&websites, &OmWebsites::updated, this, [&] { seen = websites.values(); });

    websites.fetch();
    QCOMPARE(spy.count(), 0); // nothing before the delay
    // Where no change is expected there is no signal to wait for. The test then sits out 1100 ms,
    // which has to outlast the delay of the re-read, or the count of 0 below would prove nothing.
    // Keep the two in step when the delay changes.
    const bool changes = !added.isEmpty() || !updated.isEmpty() || !removed.isEmpty();
    if (changes)
        QVERIFY(spy.wait(3000));
    else
        QTest::qWait(1100);
    QCOMPARE(spy.count(), changes ? 1 : 0);
    if (changes) {
        const QList<QVariant> args = spy.first();
        QCOMPARE(args.at(0).value<OmWebsiteMap>().keys(), added);
        QCOMPARE(args.at(1).value<OmWebsiteMap>().keys(), updated);
        QCOMPARE(args.at(2).value<OmWebsiteMap>().keys(), removed);
        // Holds only if the held map was replaced before the signal went out. Handlers that read
        // the collection instead of the signal's arguments depend on that order.
        QCOMPARE(seen, websites.values());
        // Removed entries are reported as they were held.
        for (int id : removed)
            QCOMPARE(args.at(2).value<OmWebsiteMap>().value(id).name, held.value(id).name);
    }
    // Empty for a missing or unconvertible value, in which case the loop checks nothing.
    const OmWebsiteList list = profileValue.value<OmWebsiteList>();
    for (const OmWebsite &entry : list) {
        // toMap() settles which entry counts when an id comes twice: for id 4 both rounds of the
        // loop compare with "second".
        QCOMPARE(websites.get(entry.id).name, EntryMapMerge::toMap(list).value(entry.id).name);
        // A change of zoom raises no signal, but the new value must be taken over all the same:
        // after the row with zoom 150 the entry has 150.
        QCOMPARE(websites.get(entry.id).zoomFactor, EntryMapMerge::toMap(list).value(entry.id).zoomFactor);
    }
}

void TestAux::profileCollectionAccess()
{
    SeededWebsites websites;
    websites.seed({{7, website(7, "seven")}, {3, website(3, "three")}});
    QVERIFY(!websites.connection());
    QCOMPARE(websites.count(), 2);
    // Positions follow the id and not the order of seeding, so 3 comes before 7. A position
    // outside 0 to 1 gives an entry with id -1 instead of a failure, and so does an unknown id
    // passed to get().
    QCOMPARE(websites.at(0).id, 3);
    QCOMPARE(websites.at(-1).id, -1);
    QCOMPARE(websites.at(2).id, -1);
    // A reference is resolved by its id alone: the name "x" inside it is ignored and the held
    // entry "seven" comes back.
    QCOMPARE(websites.get(OmWebsiteRef(website(7, "x"))).name, QString("seven"));
    QCOMPARE(websites.get(5).id, -1);
    QVERIFY(websites.contains(OmWebsiteRef(website(3, "x"))));
    // ref() gives access to the held entry itself, so the assignment changes the collection. The
    // count of 2 below shows that no entry was added by it.
    websites.ref(OmWebsiteRef(website(3, "x"))).name = "renamed";
    QCOMPARE(websites.value(OmWebsiteRef(website(3, "x"))).name, QString("renamed"));
    QCOMPARE(websites.values().size(), 2);
}

void TestAux::profileSignalsReachCollections()
{
    // Declared first, so that the profile is the current store while the collections are
    // constructed and until they are destroyed.
    ProfileFixture fixture;
    V12Websites websites;
    V12Images images;
    V12DateTimes dateTimes;
    QSignalSpy websiteSpy(&websites, &OmWebsites::updated);
    QSignalSpy imageSpy(&images, &OmImages::updated);
    QSignalSpy dateTimeSpy(&dateTimes, &OmDateTimes::updated);

    OmWebsite site = website(-1, "site");
    OmImage image;
    image.name = "plan";
    OmDateTime clock;
    clock.name = "clock";
    clock.format = "hh:mm";
    // The ids used below are read from these same objects after the calls, so each object must by
    // then carry the id under which its entry is held.
    fixture.profile->addWebsite(site);
    fixture.profile->addImage(image);
    fixture.profile->addDateTime(clock);
    // Nothing here calls fetch(): the changes to the profile must themselves make each collection
    // read again. That happens after a delay, hence the wait for all three.
    QVERIFY(QTest::qWaitFor([&] {
        return websiteSpy.count() && imageSpy.count() && dateTimeSpy.count(); }, 3000));
    QCOMPARE(imageSpy.first().at(0).value<OmImageMap>().keys(), QList<int>{image.id});
    QCOMPARE(dateTimes.get(clock.id).format, QString("hh:mm"));
    QCOMPARE(websites.get(site.id).name, QString("site"));

    fixture.profile->removeImage(image);
    site.name = "renamed";
    fixture.profile->updateWebsite(site);
    QVERIFY(QTest::qWaitFor([&] { return imageSpy.count() == 2 && websiteSpy.count() == 2; }, 3000));
    // updated() carries the added, updated and removed entries in this order. A removed entry
    // still has its last content, so a handler can show its name.
    QCOMPARE(imageSpy.last().at(2).value<OmImageMap>().value(image.id).name, QString("plan"));
    QCOMPARE(websiteSpy.last().at(1).value<OmWebsiteMap>().value(site.id).name, QString("renamed"));
    QCOMPARE(images.count(), 0);
    // The date-times were not touched in the second round, so a change of images or websites must
    // not be announced by them.
    QCOMPARE(dateTimeSpy.count(), 1);
}

void TestAux::capabilitiesDefaultRule_data()
{
    QTest::addColumn<QByteArray>("capabilities");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("group");
    QTest::newRow("full") << QByteArray(R"({"regex":{"default":{"id":4,"name":"n","default":true,
                                       "params":{"value":"v","group":[3,"x",7]}}}})")
                          << 4 << "n" << "3,0,7";
    // Without an id the default rule stays at -1, whereas OmRegExp::fromJson() gives 0 for the
    // same object. The name is read all the same.
    QTest::newRow("no id") << QByteArray(R"({"regex":{"default":{"name":"n"}}})") << -1 << "n" << "";
    QTest::newRow("empty") << QByteArray(R"({"regex":{}})") << -1 << "" << "";
}

void TestAux::capabilitiesDefaultRule()
{
    QFETCH(QByteArray, capabilities);
    V12Capabilities read;
    read.update(QJsonDocument::fromJson(capabilities).object());
    QTEST(read.defaultRegExp.id, "id");
    QTEST(read.defaultRegExp.name, "name");
    QTEST(read.defaultRegExp.group, "group");
    // The first row says "default":true, yet the flag must stay off. It is taken from an entry of
    // the rule list, and not from the rule that the capabilities describe.
    QVERIFY(!read.defaultRegExp.isDefault);
}

void TestAux::rulesOnServer_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error");
    // The id of the rule passed to the callback. A removal passes no rule, so the 0 in its rows is
    // never compared.
    QTest::addColumn<int>("returnedId");

    const QByteArray stored = R"({"regex":{"id":9,"name":"n","params":{"value":"v","group":[1]}}})";
    QTest::newRow("add") << "add" << -1 << 201 << stored << QByteArray("POST") << "/api/v1.2/regex"
                         << "" << 9;
    // After a failure the callback gets the rule as it was submitted: -1 for this add and 5 for
    // the update answered 201, and not the 9 from the answer.
    QTest::newRow("add answered 200") << "add" << -1 << 200 << stored << QByteArray("POST")
                                      << "/api/v1.2/regex" << "*" << -1;
    // The status decides about success: a 201 without a rule in its body reports no error, and the
    // id of -1 is the caller's sign that no stored rule was read.
    QTest::newRow("add without rule in the answer") << "add" << -1 << 201 << QByteArray("{}")
                                                    << QByteArray("POST") << "/api/v1.2/regex" << "" << -1;
    QTest::newRow("update") << "update" << 5 << 200 << stored << QByteArray("PUT")
                            << "/api/v1.2/regex/5" << "" << 9;
    QTest::newRow("update answered 201") << "update" << 5 << 201 << stored << QByteArray("PUT")
                                         << "/api/v1.2/regex/5" << "*" << 5;
    QTest::newRow("remove") << "remove" << 5 << 204 << QByteArray() << QByteArray("DELETE")
                            << "/api/v1.2/regex/5" << "" << 0;
    QTest::newRow("remove refused with a text") << "remove" << 5 << 404
                                                << QByteArray(R"({"error":"no such rule"})")
                                                << QByteArray("DELETE") << "/api/v1.2/regex/5"
                                                << "no such rule" << 0;
    // With no error text in the body, the report falls back to the reason phrase of the status,
    // which is Forbidden for 403.
    QTest::newRow("remove refused without text") << "remove" << 5 << 403 << QByteArray()
                                                 << QByteArray("DELETE") << "/api/v1.2/regex/5"
                                                 << "Forbidden" << 0;
    // A rule with id -1 is sent to the server like any other. Folders behave differently: without
    // a uuid they are refused before anything is sent.
    QTest::newRow("remove of an unstored rule") << "remove" << -1 << 204 << QByteArray()
                                                << QByteArray("DELETE") << "/api/v1.2/regex/-1"
                                                << "" << 0;
}

void TestAux::rulesOnServer()
{
    QFETCH(QString, operation);
    QFETCH(int, id);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, error);
    QFETCH(int, returnedId);

    ServerFixture server;
    QVERIFY(server.setUp());
    server.routes.answer(method, path, status, answer);
    V12RegExps rules(server.connection.data());
    OmRegExp rule;
    rule.id = id;
    rule.name = "n";
    rule.value = "^(\\d+)";
    rule.group = "1,0";

    // The callbacks write to this variable by reference and waitFor() reads it by reference, so it
    // has to live until the wait is over.
    bool called = false;
    QString reported;
    OmRegExp returned;
    const auto done = [&](const OmRegExp &r, const QString &e) { called = true; returned = r; reported = e; };
    if (operation == "add")
        rules.add(rule, this, done);
    else if (operation == "update")
        rules.update(rule, this, done);
    else
        rules.remove(rule, this, [&](const QString &e) { called = true; reported = e; });
    QVERIFY(waitFor(called));
    compareError(reported, error);
    if (operation != "remove")
        QCOMPARE(returned.id, returnedId);

    const QList<FakeRequest> requests = server.http.requests(path);
    // One call makes one request: a second one here would mean a repeated write.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, method);
    if (operation == "remove") {
        QVERIFY(requests.first().body.isEmpty());
    } else {
        QCOMPARE(requests.first().header("Content-Type"), QByteArray("application/json"));
        // The value holds a single backslash, which JSON writes as two, so the raw text shows
        // both. The delimiter json is needed because the pattern ends in a parenthesis followed by
        // a quote, which would close a plain raw string early. The group text "1,0" goes out as an
        // array of numbers.
        QCOMPARE(requests.first().body,
                 QByteArray(R"json({"regex":{"default":false,"name":"n","params":{"group":[1,0],"value":"^(\\d+)"}}})json"));
    }
    QCOMPARE(rules.values().size(), 0); // writes never touch the held list
}

void TestAux::rulesProbe()
{
    ServerFixture server;
    QVERIFY(server.setUp());
    server.routes.setRules({FakeAuxRoutes::rule(1, "plates", "^(\\w+)-(\\d+)", {2, 1}, true),
                            FakeAuxRoutes::rule(2, "plain", ".*", {0})});
    server.connection->checkRegexpsFeature();
    // The probe answers later, so the test polls until the collection exists. regExps() is used
    // only after that.
    QVERIFY(QTest::qWaitFor([&] { return server.connection->hasRegExps(); }, 5000));
    const QList<OmRegExp> rules = server.connection->regExps()->values();
    QCOMPARE(rules.size(), 2);
    QCOMPARE(rules.first().group, QString("2,1"));
    QVERIFY(rules.first().isDefault);
    QCOMPARE(rules.last().name, QString("plain"));

    // A later probe that fails drops the collection: the server counts as having no rules.
    server.routes.answer("GET", FakeAuxRoutes::rulesPath(), 500);
    server.connection->checkRegexpsFeature();
    QVERIFY(QTest::qWaitFor([&] { return !server.connection->hasRegExps(); }, 5000));
}

void TestAux::foldersOnServer_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error");

    // The status must fit the operation: 201 for an add, 200 for an update and 204 for a reorder.
    // A 200 to an add or a reorder is an error even though HTTP counts it as success.
    QTest::newRow("add") << "add" << "" << 201 << QByteArray() << QByteArray("POST")
                         << "/api/v1.2/folders" << "";
    QTest::newRow("add answered 200") << "add" << "" << 200 << QByteArray() << QByteArray("POST")
                                      << "/api/v1.2/folders" << "*";
    QTest::newRow("update") << "update" << "f1" << 200 << QByteArray() << QByteArray("PUT")
                            << "/api/v1.2/folders/f1" << "";
    QTest::newRow("update refused by the server") << "update" << "f1" << 400 << QByteArray()
                                                  << QByteArray("PUT") << "/api/v1.2/folders/f1" << "*";
    // An empty method marks a row in which nothing may be sent. The status in it is never used.
    QTest::newRow("update without identifier") << "update" << "" << 200 << QByteArray()
                                               << QByteArray() << "/api/v1.2/folders/" << "*";
    QTest::newRow("remove") << "remove" << "f1" << 200 << QByteArray() << QByteArray("DELETE")
                            << "/api/v1.2/folders/f1" << "";
    QTest::newRow("remove refused with a text") << "remove" << "f1" << 410
                                                << QByteArray(R"({"error":"already gone"})")
                                                << QByteArray("DELETE") << "/api/v1.2/folders/f1"
                                                << "already gone";
    QTest::newRow("remove without identifier") << "remove" << "" << 204 << QByteArray()
                                               << QByteArray() << "/api/v1.2/folders/" << "*";
    QTest::newRow("reorder") << "weights" << "f1" << 204 << QByteArray() << QByteArray("PATCH")
                             << "/api/v1.2/folders" << "";
    QTest::newRow("reorder answered 200") << "weights" << "f1" << 200 << QByteArray()
                                          << QByteArray("PATCH") << "/api/v1.2/folders" << "*";
}

void TestAux::foldersOnServer()
{
    QFETCH(QString, operation);
    QFETCH(QString, uuid);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, error);

    ServerFixture server;
    QVERIFY(server.setUp());
    // Rows that are refused locally have no method and thus no answer to register.
    if (!method.isEmpty())
        server.routes.answer(method, path, status, answer);
    V12Selections folders(server.connection.data());
    OmSelection folder;
    folder.uuid = uuid;
    folder.name = "Gates";
    folder.weight = 3;
    folder.regexp.id = 2;
    // The arguments after the root are the node and the camera: 1 and 12 are written as serverId 1
    // and id 12. The group below gives serverId 0 and id 4 in the same way.
    folder.items.cameras << OmCameraRef(server.connection->rootId(), 1, 12);
    folder.items.groups << OmGroupRef(server.connection->rootId(), 0, 4);
    // Takes part in the reorder alone, to show that one request carries the weights of both
    // folders.
    OmSelection second;
    second.uuid = "f2";
    second.weight = 1;

    bool called = false;
    QString reported;
    const auto done = [&](const QString &e) { called = true; reported = e; };
    if (operation == "add")
        folders.add(folder, this, done);
    else if (operation == "update")
        folders.update(folder, this, done);
    else if (operation == "remove")
        folders.remove(folder, this, done);
    else
        folders.updateWeights({folder, second}, this, done);
    QVERIFY(waitFor(called));
    compareError(reported, error);

    const QList<FakeRequest> requests = server.http.requests(path);
    if (method.isEmpty()) {
        // Refused locally: nothing reaches the server's collection root.
        QVERIFY(server.http.requests().isEmpty());
        return;
    }
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, method);
    // Add and update expect the same body. It has no uuid, since an update names its folder in the
    // path, and the rule is sent by its id as regexId.
    if (operation == "weights")
        QCOMPARE(requests.first().body,
                 QByteArray(R"({"folders":[{"uuid":"f1","weight":3},{"uuid":"f2","weight":1}]})"));
    else if (operation != "remove")
        QCOMPARE(requests.first().body,
                 QByteArray(R"({"folder":{"items":[{"id":12,"serverId":1,"type":"camera"},)"
                            R"({"id":4,"serverId":0,"type":"group"}],"name":"Gates","regexId":2,"weight":3}})"));
    // A write neither fills the held folders nor counts as a load, so lastUpdate() stays invalid
    // until a list is read.
    QCOMPARE(folders.values().size(), 0);
    QVERIFY(!folders.lastUpdate().isValid());
}

void TestAux::foldersProbe()
{
    ServerFixture server;
    QVERIFY(server.setUp());
    // The folders arrive out of weight order, and their update times take three forms: whole
    // seconds, milliseconds and an empty text.
    server.routes.setFolders({FakeAuxRoutes::folder("a", "low", 1, "2024-05-02T08:15:00Z"),
                              FakeAuxRoutes::folder("b", "high", 3, "2024-05-02T08:15:00.250Z",
                                                    {QJsonObject{{"type", "camera"}, {"serverId", 2}, {"id", 12}}}),
                              FakeAuxRoutes::folder("c", "middle", 2, "")});
    QSignalSpy created(server.connection.data(), &OmConnection::selectionsCreated);
    server.connection->checkSelectionsFeature();
    QVERIFY(created.wait(5000));
    // The list has to be asked for with details=true from the first request on; the checks below
    // need the items of the folders.
    QCOMPARE(server.http.requests(FakeAuxRoutes::foldersPath()).first().queryItem("details"),
             QString("true"));
    OmSelections *folders = server.connection->selections();
    QVERIFY(folders);
    QStringList order;
    for (const OmSelection &folder : folders->values())
        order << folder.uuid;
    QCOMPARE(order, QStringList({"b", "c", "a"}));
    const OmSelection high = folders->values().first();
    QCOMPARE(high.items.cameras, QList<OmCameraRef>{OmCameraRef(server.connection->rootId(), 2, 12)});
    QCOMPARE(high.updated, QDateTime(QDate(2024, 5, 2), QTime(8, 15, 0, 250), Qt::UTC));
    // Position 1 is folder c, whose empty time text must read as an invalid time.
    QVERIFY(!folders->values().at(1).updated.isValid());

    // Every successful probe reloads in place, stamps the load and says so again.
    const QDateTime firstLoad = folders->lastUpdate();
    // The two load times are compared with "greater than", so the clock has to move on in between.
    // Two loads within one millisecond could carry the same stamp.
    QTest::qWait(5);
    server.connection->checkSelectionsFeature();
    // wait() returns true for a signal that comes during the wait, so the one from the first probe
    // cannot satisfy it.
    QVERIFY(created.wait(5000));
    // The same object as before: a pointer taken from selections() stays usable across a
    // successful probe.
    QCOMPARE(server.connection->selections(), folders);
    QVERIFY(folders->lastUpdate() > firstLoad);
}

void TestAux::snapshotsOnServer()
{
    ServerFixture server;
    QVERIFY(server.setUp());
    V11Snapshots snapshots(server.connection.data());
    // Both times name the same instant, since 10:15 at two hours ahead is 08:15 in UTC; the
    // comparison of first and last below rests on this. The paging data leave out "next" on
    // purpose of the check that it then reads as empty.
    server.routes.setSnapshots({FakeAuxRoutes::snapshot(42, 7, "2024-05-02T08:15:00.000Z"),
                                FakeAuxRoutes::snapshot(43, 7, "2024-05-02T10:15:00+02:00")},
                               QJsonObject{{"count", 3}, {"current", 1}, {"first", "p0"}, {"previous", "p0"}});

    bool called = false;
    OmSnapshotList page;
    OmSnapshots::Paging paging;
    QString failure;
    const auto result = [&](const OmSnapshotList &l, const OmSnapshots::Paging &p) { called = true; page = l; paging = p; };
    // Both callbacks set called, so the wait ends either way, and the text in failure tells that
    // this one ran.
    const auto failed = [&](const QString &e) { called = true; failure = e; };
    // The test owns the reply. Each reset() below deletes the earlier one, and does so after its
    // callback has run.
    QScopedPointer<QNetworkReply> reply(
        snapshots.search("7", QDateTime(QDate(2024, 5, 2), QTime(0, 0), Qt::UTC), QDateTime(), 1,
                         this, result, 20, failed));
    QVERIFY(waitFor(called));
    QVERIFY(failure.isEmpty());
    // The query is compared decoded and as a whole, so the order of its parameters is checked too.
    // The invalid end time leaves no trace in it.
    QCOMPARE(QUrlQuery(QString::fromLatin1(server.http.requests(FakeAuxRoutes::snapshotsPath()).first().query))
                 .toString(QUrl::FullyDecoded),
             QString("page=1&cameraId=7&from=2024-05-02T00:00:00.000Z&limit=20"));
    QCOMPARE(page.size(), 2);
    QVERIFY(page.first().isValid());
    // Each snapshot read must know its connection, because its links are built from it.
    QCOMPARE(page.first().connection(), server.connection.data());
    QCOMPARE(page.last().time(), page.first().time());
    QCOMPARE(paging.count, 3);
    QCOMPARE(paging.current, 1);
    QCOMPARE(paging.previous, QString("p0"));
    QVERIFY(paging.next.isEmpty());

    // A failed search is told apart from an empty page when the caller asks for it ...
    for (const auto &[status, body] : {std::pair<int, QByteArray>{404, ""}, {200, "not json"}}) {
        // The two rounds cover a refused request and a good status with an unreadable body; both
        // must end in the failure callback.
        server.routes.answer("GET", FakeAuxRoutes::snapshotsPath(), status, body);
        called = false;
        failure.clear();
        reply.reset(snapshots.search(QString(), QDateTime(), QDateTime(), 0, this, result, -1, failed));
        QVERIFY(waitFor(called));
        QVERIFY2(!failure.isEmpty(), body.constData());
    }
    // ... and reads as an empty page with default paging otherwise.
    called = false;
    // The route still gives the last answer set in the loop, a 200 with text that is no JSON, but
    // this time no failure callback is passed.
    reply.reset(snapshots.search(QString(), QDateTime(), QDateTime(), 0, this, result));
    QVERIFY(waitFor(called));
    QVERIFY(page.isEmpty());
    QCOMPARE(paging.count, 0);

    // Creation succeeds with 201 only; a failure hands back the snapshot as it was sent.
    OmSnapshot fresh(server.connection.data());
    fresh.setCameraId(7);
    fresh.setComment("sent");
    for (int status : {201, 200}) {
        // Both rounds send the same stored snapshot and differ in the status alone. With 201 the
        // caller gets id 50 and the server's comment, with 200 the id 0 and the comment "sent" of
        // its own object.
        server.routes.answer("POST", FakeAuxRoutes::snapshotsPath(), status,
                             QJsonDocument(QJsonObject{{"snapshot", FakeAuxRoutes::snapshot(50, 7, "2024-05-02T08:15:00Z")}}).toJson());
        called = false;
        OmSnapshot answered;
        QString error;
        // create() takes no context object, and the callback writes to locals of this round, so
        // the round must not end before the callback has run.
        snapshots.create(fresh, [&](const OmSnapshot &s, const QString &e) { called = true; answered = s; error = e; });
        QVERIFY(waitFor(called));
        QCOMPARE(error.isEmpty(), status == 201);
        QCOMPARE(answered.id(), status == 201 ? 50 : 0);
        QCOMPARE(answered.comment(), status == 201 ? QString("at the gate") : QString("sent"));
    }
    // The requests on this path include the earlier searches, so the last one is taken.
    const FakeRequest post = server.http.requests(FakeAuxRoutes::snapshotsPath()).last();
    QCOMPARE(post.method, QByteArray("POST"));
    QCOMPARE(post.header("Content-Type"), QByteArray("application/json"));
    // An unset time is written as an empty text, and the id of a snapshot not yet stored as 0.
    QCOMPARE(post.body, QByteArray(R"({"snapshot":{"cameraId":7,"comment":"sent","id":0,"time":""}})"));

    // With an id set, update() addresses the snapshot's own path instead of the collection.
    fresh.setId(42);
    server.routes.answer("PUT", "/api/v1.1/snapshots/42", 200, R"({"snapshot":{"id":42}})");
    called = false;
    QString error;
    snapshots.update(fresh, [&](const OmSnapshot &, const QString &e) { called = true; error = e; });
    QVERIFY(waitFor(called));
    QVERIFY(error.isEmpty());
    QCOMPARE(server.http.requests("/api/v1.1/snapshots/42").size(), 1);
}

void TestAux::snapshotLinks()
{
    OmSnapshot alone;
    alone.setImagePath("/s/1.jpg");
    // An image path alone makes no link: without a connection there is no host to put in front of
    // it.
    QVERIFY(alone.imageUrl().isEmpty());
    QVERIFY(alone.reportUrl().isEmpty());

    ServerFixture server;
    QVERIFY(server.setUp());
    OmSnapshot snapshot(server.connection.data());
    snapshot.setImagePath("/snapshots/1 a.jpg");
    snapshot.setTime(QDateTime(QDate(2024, 5, 2), QTime(8, 0), Qt::UTC));
    const QUrl image = snapshot.imageUrl();
    QCOMPARE(image.host(), server.http.url().host());
    QCOMPARE(image.port(), int(server.http.port()));
    // path() returns decoded text, so the blank shows that the file name was not escaped twice.
    QCOMPARE(image.path(), QString("/snapshots/1 a.jpg"));
    QVERIFY(image.userInfo().isEmpty()); // the saved password stays out of links
    QCOMPARE(image.query(), server.connection->authQuery().query());
    QCOMPARE(snapshot.localTime(), snapshot.time()); // UTC until the server gives its offset
    // The id and the camera were never set, so the snapshot does not count as valid; the image
    // link above is built regardless.
    QVERIFY(!snapshot.isValid());
}

// The moc output is included below because TestAux is declared with Q_OBJECT in a source file and
// not in a header.
OM_TEST_MAIN(TestAux)
#include "tst_aux.moc"
