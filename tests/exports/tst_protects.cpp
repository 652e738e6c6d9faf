/*
 * Exercises V11Protects and V12Protects against a fake HTTP server, checking both the bytes they
 * send and what they make of the answers. A test scripts a route, calls create, remove,
 * removeComment or search, then spins the event loop until the callback has run and inspects the
 * last recorded request. Most behaviour is shared by the two versions and is run for both through
 * a version column; removal of a single period is where they part. Callbacks are tied to a context
 * object, and the reply returned by search belongs to the caller.
 */
#include "exportssuites.h"
#include "serverfixture.h"

#include "model/exports/v11protects.h"
#include "model/exports/v12protects.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QPointer>
#include <QtTest>

#include <memory>

namespace {

// Any version other than 2 gives the v1.1 class. The parent is null because the unique_ptr owns
// the object, and the base type makes the tests go through the common interface.
std::unique_ptr<V11Protects> makeProtects(ServerFixture &fixture, int version)
{
    if (version == 2)
        return std::make_unique<V12Protects>(&fixture.connection, nullptr);
    return std::make_unique<V11Protects>(&fixture.connection, nullptr);
}

// Builds a record as a server would send it, without a type unless the caller adds one. Extra
// fields are inserted last, so they replace a default of the same name.
QJsonObject precord(const QJsonObject &extra)
{
    QJsonObject object{{"cameraId", 12},
                       {"from", "2024-03-01T10:00:00.000Z"},
                       {"to", "2024-03-01T11:00:00.000Z"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

} // namespace

class TestProtects : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test does not run a slot ending in _data as a test. This one is a shared table that other
    // data slots call to get one row per protocol version.
    void versions_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("v1.1") << 1;
        QTest::newRow("v1.2") << 2;
    }

    void protectSendsTheJobInUtc_data() { versions_data(); }
    void protectSendsTheJobInUtc()
    {
        QFETCH(int, version);
        ServerFixture fixture;
        auto protects = makeProtects(fixture, version);
        QCOMPARE(protects->apiUrl().path(), FakeExportRoutes::precordsPath(version));
        // The answer says type "a" while the job below says 'r', so the later check on the created
        // record can only pass if it was read from the answer and not copied from the job.
        fixture.routes.acceptProtect(version, precord({{"type", "a"}}));

        OmVideo job(&fixture.connection);
        job.setParameter("cameraId", 12);
        // 10:00 at UTC+1 has to leave as 09:00Z, and 11:00 as 10:00Z.
        job.setParameter("from", at(10, 0, 1));
        job.setParameter("to", at(11, 0, 1));
        job.setParameter("type", QChar('r'));
        job.setParameter("comment", "kept");
        bool called = false;
        OmVideo created;
        // Starts with a non-empty text so that the empty error checked below is known to have come
        // from the callback.
        QString failure = "unset";
        protects->create(job, this, [&](const OmVideo &record, const QString &error) {
            called = true;
            created = record;
            failure = error;
        });
        QTRY_VERIFY(called);
        const FakeRequest sent = fixture.last(FakeExportRoutes::precordsPath(version));
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        // The body can be compared byte for byte because QJsonObject keeps its keys sorted:
        // cameraId, comment, from, to, type. The order of the setParameter calls does not matter.
        QCOMPARE(sent.body, QByteArray("{\"precord\":{\"cameraId\":12,\"comment\":\"kept\","
                                       "\"from\":\"2024-03-01T09:00:00.000Z\","
                                       "\"to\":\"2024-03-01T10:00:00.000Z\",\"type\":\"r\"}}"));
        QCOMPARE(failure, QString());
        QCOMPARE(created.connection(), &fixture.connection);
        QCOMPARE(created.parameter("type").toChar(), QChar('a'));
        // The answer carries no id, and none may be made up for it.
        QVERIFY(!created.parameter("id").isValid());
    }

    // A proxy's page or a cut answer protects nothing: it must not read as a protection made.
    void unreadableCreationAnswerIsAFailure_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QByteArray>("body");
        // One body is not JSON at all, the other is JSON that stops in the middle of a key. addRow
        // formats its name like printf, which keeps the four rows distinct.
        for (int version : {1, 2}) {
            QTest::addRow("v1.%d proxy page", version) << version << QByteArray("<html>Sign in to the proxy</html>");
            QTest::addRow("v1.%d cut body", version) << version << QByteArray("{\"precord\":{\"camer");
        }
    }

    void unreadableCreationAnswerIsAFailure()
    {
        QFETCH(int, version);
        QFETCH(QByteArray, body);
        ServerFixture fixture;
        auto protects = makeProtects(fixture, version);
        // The status is 200, so the failure can be detected only by parsing the body.
        fixture.routes.answer("POST", FakeExportRoutes::precordsPath(version), 200, body);
        bool called = false;
        OmVideo created;
        QString failure;
        protects->create(OmVideo(&fixture.connection), this, [&](const OmVideo &record, const QString &error) {
            called = true;
            created = record;
            failure = error;
        });
        QTRY_VERIFY(called);
        QCOMPARE(failure, QString("The server's answer could not be read."));
        // The callback gets a null record along with the error, so a caller cannot mistake the job
        // it passed in for a created one.
        QVERIFY(created.isNull());
    }

    void removeAddressesTheRecordByItsQuery_data() { versions_data(); }
    void removeAddressesTheRecordByItsQuery()
    {
        QFETCH(int, version);
        ServerFixture fixture;
        auto protects = makeProtects(fixture, version);
        // The last path segment is a fixed 0; the record is identified by camera, times and type
        // in the query.
        const QString path = FakeExportRoutes::precordsPath(version) + "/0";
        fixture.routes.answer("DELETE", path, 200, "{}");
        // Going through parseRecord gives remove the same kind of record that a search hands out,
        // with its times and type already stored.
        const OmVideo record = protects->parseRecord(precord({{"type", "a"}}));
        QString failure = "unset";
        protects->remove(record, this, [&failure](const QString &error) { failure = error; });
        QTRY_COMPARE(failure, QString());
        const FakeRequest sent = fixture.last(path);
        QCOMPARE(sent.method, QByteArray("DELETE"));
        QCOMPARE(sent.query, QByteArray("cameraId=12&from=2024-03-01T10%3A00%3A00.000Z"
                                        "&to=2024-03-01T11%3A00%3A00.000Z&type=a"));
    }

    void periodRemoval()
    {
        ServerFixture fixture;
        // One hour of offset makes the shown start 11:10 while the stored one stays 10:10, so the
        // query below reveals which of the two was used.
        fixture.connection.setTimeZone(QTimeZone(3600));
        const QString path = FakeExportRoutes::precordsPath(2) + "/comment";
        fixture.routes.answer("DELETE", path, 200, "{}");
        V12Protects v12(&fixture.connection, nullptr);
        // This record has no type, so its period takes the default 'r', which is the type=r at the
        // end of the expected query.
        const OmVideo record = v12.parseRecord(precord(
            {{"comments", QJsonArray{QJsonObject{{"from", "2024-03-01T10:10:00.000Z"},
                                                 {"to", "2024-03-01T10:20:00.000Z"},
                                                 {"comment", "door"}}}}}));
        QCOMPARE(record.periods().size(), 1);
        QString failure = "unset";
        v12.removeComment(record.periods().first(), this,
                          [&failure](const QString &error) { failure = error; });
        QTRY_COMPARE(failure, QString());
        // The stored times travel, not the ones shown in the server's zone.
        QCOMPARE(fixture.last(path).query,
                 QByteArray("cameraId=12&from=2024-03-01T10%3A10%3A00.000Z"
                            "&to=2024-03-01T10%3A20%3A00.000Z&type=r"));

        // A v1.1 server cannot: nothing is sent, and the caller still hears back, later.
        fixture.server.clearRequests();
        // Uses the period parsed by the v1.2 object: a period carries its own camera, times and
        // type and is not bound to the object that parsed it.
        V11Protects v11(&fixture.connection, nullptr);
        QString refused;
        v11.removeComment(record.periods().first(), this,
                          [&refused](const QString &error) { refused = error; });
        // Still empty straight after the call, which shows that the refusal comes through the
        // event loop and not from inside removeComment. Callers can rely on the callback not
        // running before the call returns.
        QVERIFY(refused.isEmpty());
        QTRY_VERIFY(!refused.isEmpty());
        // Leaves time for a request to reach the server, since an immediate check could pass
        // before one had arrived.
        QTest::qWait(50);
        QVERIFY(fixture.server.requests().isEmpty());
    }

    void searchQueryAndOwnership_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("cameraId");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<QByteArray>("query");
        // A null QString and null dates add nothing to the query, while the empty but non-null
        // text further down is sent as "cameraId=".
        QTest::newRow("nothing, v1.1") << 1 << QString() << QDateTime() << QDateTime() << QByteArray();
        QTest::newRow("nothing, v1.2") << 2 << QString() << QDateTime() << QDateTime() << QByteArray();
        QTest::newRow("empty camera text") << 1 << QString("") << QDateTime() << QDateTime()
                                           << QByteArray("cameraId=");
        // Both times are given at UTC+2, so 10:00 becomes 08:00Z and 12:00 becomes 10:00Z.
        QTest::newRow("local times in UTC") << 2 << QString("4") << at(10, 0, 2) << at(12, 0, 2)
                                            << QByteArray("cameraId=4&from=2024-03-01T08%3A00%3A00.000Z"
                                                          "&to=2024-03-01T10%3A00%3A00.000Z");
    }

    void searchQueryAndOwnership()
    {
        QFETCH(int, version);
        QFETCH(QString, cameraId);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(QByteArray, query);
        ServerFixture fixture;
        auto protects = makeProtects(fixture, version);
        fixture.routes.setPrecords(version, {precord({{"type", "a"}}), precord({})});
        QList<OmVideo> records;
        bool called = false;
        // Held in a QPointer so that the test can tell whether somebody else deleted the reply.
        QPointer<QNetworkReply> reply = protects->search(
            cameraId, from, to, this, [&](const QList<OmVideo> &list, const QString &error) {
                called = true;
                records = list;
                // A failing QCOMPARE returns from the lambda only; the test function itself goes
                // on.
                QCOMPARE(error, QString());
            });
        QTRY_VERIFY(called);
        QCOMPARE(fixture.last(FakeExportRoutes::precordsPath(version)).query, query);
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.at(0).parameter("type").toChar(), QChar('a'));
        // This search's reply is the caller's.
        QTest::qWait(20);
        // The short wait gave a deferred deletion the chance to run. The reply must have survived
        // it, and the test then deletes it as the owner.
        QVERIFY(reply);
        delete reply.data();
    }

    // A type is reduced to one character: the first of a longer text, 'r' if it is missing, empty
    // or not a string, and 0 if that character has no Latin-1 form.
    void parsesTheTrackAndThePeriods_data()
    {
        QTest::addColumn<QJsonValue>("type");
        QTest::addColumn<QChar>("expected");
        // Undefined serves as a marker here; the test leaves the key out of the object when it
        // sees it.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << QChar('r');
        QTest::newRow("alarm") << QJsonValue("a") << QChar('a');
        QTest::newRow("longer text") << QJsonValue("alarms") << QChar('a');
        QTest::newRow("empty") << QJsonValue("") << QChar('r');
        QTest::newRow("not a text") << QJsonValue(1) << QChar('r');
        QTest::newRow("beyond Latin-1") << QJsonValue(QString(QChar(0x3a9))) << QChar(0);
    }

    void parsesTheTrackAndThePeriods()
    {
        QFETCH(QJsonValue, type);
        QFETCH(QChar, expected);
        ServerFixture fixture;
        V11Protects protects(&fixture.connection, nullptr);
        // The periods name neither camera nor type, so both have to be taken over from the
        // enclosing record.
        QJsonObject object = precord({{"comments", QJsonArray{QJsonObject{{"comment", "a"}},
                                                               QJsonObject{{"comment", "b"}}}}});
        if (!type.isUndefined())
            object.insert("type", type);
        const OmVideo record = protects.parseRecord(object);
        QCOMPARE(record.parameter("type").toChar(), expected);
        QCOMPARE(record.connection(), &fixture.connection);
        QCOMPARE(record.periods().size(), 2);
        for (const OmVideo::Period &period : record.periods()) {
            QCOMPARE(period.cameraId, 12);
            // A period keeps its type as a plain char, hence the conversion. For U+03A9 both the
            // record's parameter and the period's char are 0.
            QCOMPARE(QChar::fromLatin1(period.type), expected);
            QCOMPARE(period.connection(), &fixture.connection);
        }
        // The periods keep the order of the "comments" array.
        QCOMPARE(record.periods().at(1).comment, QString("b"));

        // An empty object is accepted: no periods, camera 0 and a null start, rather than a
        // failure.
        const OmVideo bare = protects.parseRecord(QJsonObject{});
        QVERIFY(bare.periods().isEmpty());
        QCOMPARE(bare.parameter("cameraId").toInt(), 0);
        QVERIFY(bare.parameter("from").toDateTime().isNull());
    }

    // The text given to the caller is the "error" field of the answer when there is one, and
    // otherwise the reason that goes with the HTTP status, as for the 500 without a body.
    void errorTextLevels()
    {
        ServerFixture fixture;
        V12Protects protects(&fixture.connection, nullptr);
        fixture.routes.answer("GET", FakeExportRoutes::precordsPath(2), 404,
                              "{\"error\":\"no camera 4\"}");
        fixture.routes.answer("POST", FakeExportRoutes::precordsPath(2), 500);
        QString searched;
        QNetworkReply *reply = protects.search("4", QDateTime(), QDateTime(), this,
                                               [&searched](const QList<OmVideo> &list, const QString &error) {
            QVERIFY(list.isEmpty());
            searched = error;
        });
        QString created;
        OmVideo record;
        protects.create(OmVideo(&fixture.connection), this,
                        [&](const OmVideo &r, const QString &error) {
            record = r;
            created = error;
        });
        // The two requests run side by side and may end in either order, so the test waits for
        // both texts.
        QTRY_VERIFY(!searched.isEmpty() && !created.isEmpty());
        QCOMPARE(searched, QString("no camera 4"));
        QCOMPARE(created, QString("Internal Server Error"));
        QVERIFY(record.isNull());
        // As with a successful search, the reply is left to the caller even though the request
        // failed.
        delete reply;
    }

    void noAnswerOnceTheCallerIsGone()
    {
        ServerFixture fixture;
        V11Protects protects(&fixture.connection, nullptr);
        fixture.server.route("POST", FakeExportRoutes::precordsPath(1),
                             FakeReply{200, "{\"precord\":{}}", {}, 150});
        int calls = 0;
        // Allocated by hand so that it can be destroyed while both answers are still outstanding.
        auto *context = new QObject;
        protects.create(OmVideo(&fixture.connection), context,
                        [&calls](const OmVideo &, const QString &) { ++calls; });
        // This refusal needs no server, yet it is delivered later, so it too must be dropped once
        // the context is gone.
        protects.removeComment(OmVideo::Period(), context, [&calls](const QString &) { ++calls; });
        delete context;
        // The creation still goes out although its caller has been deleted: only the callback is
        // cancelled. The count stays at one because v1.1 sends nothing for removeComment.
        QTRY_COMPARE(fixture.server.requests().size(), 1);
        // Gives late callbacks time to show up before the count is checked.
        QTest::qWait(300);
        QCOMPARE(calls, 0);
    }
};

EXPORTS_SUITE(TestProtects);

#include "tst_protects.moc"
