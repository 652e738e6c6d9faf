#include "auxconnection.h"
#include "omtest.h"
#include "omwebsites.h"
#include "v11snapshots.h"
#include "v12regexps.h"
#include "v12selections.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

namespace {

QJsonObject object(const char *json) { return QJsonDocument::fromJson(json).object(); }

OmServer server()
{
    OmServer s;
    s.setUrl(QUrl(QStringLiteral("http://nvr.lan:8080")));
    return s;
}

} // namespace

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
    void snapshotRequests();
};

void TestAux::websiteMerge()
{
    OmWebsite a, b, c, bRenamed, cZoom;
    a.id = 1; a.name = "a";
    b.id = 2; b.name = "b";
    c.id = 3; c.name = "c";
    bRenamed = b; bRenamed.name = "B";
    cZoom = c; cZoom.zoomFactor = 150;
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
    QTest::newRow("empty object") << QByteArray("{}") << -1 << "" << false;
    QTest::newRow("no id") << QByteArray(R"({"name":"n"})") << 0 << "" << false;
    QTest::newRow("groups") << QByteArray(R"({"id":4,"params":{"group":[2,1]}})") << 4 << "2,1" << false;
    QTest::newRow("non-number group") << QByteArray(R"({"id":4,"params":{"group":[2,"x"]}})") << 4 << "2,0" << false;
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
    QVERIFY(!written.contains("id"));
    QTEST(QJsonDocument(written.value("params").toObject().value("group").toArray())
              .toJson(QJsonDocument::Compact),
          "written");
}

void TestAux::regexpWrites()
{
    AuxConnection connection(server());
    V12RegExps rules(&connection);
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
    QCOMPARE(error, QString("no such rule"));

    // A context destroyed first drops the callback.
    auto *context = new QObject;
    called = false;
    rules.remove(submitted, context, [&](const QString &) { called = true; });
    delete context;
    QTest::qWait(50);
    QVERIFY(!called);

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
    QCOMPARE(folder.items.cameras.size(), 1);
    QCOMPARE(folder.items.cameras.first().cameraId(), 7);
    QCOMPARE(folder.items.cameras.first().nodeId(), 0);
    QCOMPARE(folder.items.devices.first().deviceId(),
             QUuid("{1b4e28ba-2fa1-11d2-883f-0016d3cca427}"));
    QCOMPARE(folder.items.folders.first().items.folders.first().items.screens.first().screenId(), 4);
    QVERIFY(folder.updated.isValid());

    const QJsonObject written =
        QJsonDocument::fromJson(V12Selections::requestBody(folder)).object().value("folder").toObject();
    QCOMPARE(written.value("regexId").toInt(), 0);
    QStringList types;
    for (const QJsonValue &item : written.value("items").toArray())
        types << item.toObject().value("type").toString();
    QCOMPARE(types, QStringList({"camera", "device", "group", "map", "folder"}));
    QCOMPARE(written.value("items").toArray().at(1).toObject().value("uuid").toString(),
             QString("{1b4e28ba-2fa1-11d2-883f-0016d3cca427}"));
    const QJsonObject deep = written.value("items").toArray().at(4).toObject()
                                 .value("items").toArray().at(0).toObject();
    QCOMPARE(deep.value("name").toString(), QString("deep"));
    QCOMPARE(deep.value("items").toArray().at(0).toObject().value("id").toInt(), 4);

    OmSelection renamed = folder;
    renamed.name = "other";
    QCOMPARE(renamed, folder);
    renamed.updated = folder.updated.addSecs(1);
    QVERIFY(renamed != folder);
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
    QCOMPARE(order, QStringList({"b", "c", "a"}));
    const QDateTime first = folders.lastUpdate();
    QVERIFY(first.isValid());
    folders.setData("not json");
    QCOMPARE(spy.count(), 2);
    QVERIFY(folders.values().isEmpty());

    // Without identifier a change or a delete would address the whole collection.
    QString error;
    folders.remove(OmSelection(), this, [&](const QString &e) { error = e; });
    QVERIFY(!error.isEmpty());
    error.clear();
    folders.update(OmSelection(), this, [&](const QString &e) { error = e; });
    QVERIFY(!error.isEmpty());
    bool called = false;
    folders.updateWeights({}, this, [&](const QString &e) { called = true; error = e; });
    QVERIFY(called);
    QVERIFY(error.isEmpty());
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
    QCOMPARE(connection.sent.last().body,
             QByteArray(R"({"folders":[{"uuid":"x","weight":2},{"uuid":"y","weight":1}]})"));
}

void TestAux::snapshotRequests()
{
    AuxConnection connection(server());
    V11Snapshots snapshots(&connection);
    QCOMPARE(snapshots.searchUrl(QString(), QDateTime(), QDateTime(), 0, -1).query(), QString("page=0"));
    const QDateTime ahead(QDate(2024, 5, 2), QTime(10, 0), Qt::OffsetFromUTC, 7200);
    const QUrlQuery query(snapshots.searchUrl("1&limit=9", ahead, QDateTime(), 1, 20));
    QCOMPARE(query.queryItemValue("from", QUrl::FullyDecoded), QString("2024-05-02T08:00:00.000Z"));
    QCOMPARE(query.queryItemValue("cameraId", QUrl::FullyDecoded), QString("1&limit=9"));
    QCOMPARE(query.allQueryItemValues("limit"), QStringList{"20"});

    OmSnapshot snapshot;
    snapshot.setCameraId(7);
    snapshot.setTime(QDateTime(QDate(2024, 5, 2), QTime(8, 15), Qt::UTC));
    QCOMPARE(V11Snapshots::snapshotBody(snapshot),
             QByteArray(R"({"snapshot":{"cameraId":7,"comment":"","id":0,"time":"2024-05-02T08:15:00.000Z"}})"));
    snapshot.setId(42);
    QCOMPARE(snapshots.snapshotUrl(snapshot).path(), QString("/api/v1.1/snapshots/42"));

    bool called = false;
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

OM_TEST_MAIN(TestAux)
#include "tst_aux.moc"
