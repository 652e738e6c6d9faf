/*
 * Drives V11Exports against a fake HTTP server and checks both what goes over the wire and what
 * comes back to the callbacks. The test bodies each build their own ServerFixture, prepare answers
 * on its routes, attach a V11Exports to its connection and start calls. Answers arrive through the
 * event loop, so callbacks copy their arguments into a local Outcome, or a list of errors, while
 * the QTRY macros spin the loop. Afterwards the recorded requests are compared with the expected
 * method, query and body. Data functions feed the test of the same name row by row.
 */
#include "exportssuites.h"
#include "serverfixture.h"

#include "model/exports/v11exports.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QtTest>

namespace {

// The answer of one call, once it has come.
struct Outcome
{
    // Needed beside error because an empty error text means success; without the flag, a call
    // still waiting for its answer would look like one that had succeeded.
    bool called = false;
    OmVideo video;
    QList<OmVideo> list;
    OmDiskList disks;
    QString error;
};

// Wraps the object in the "export" envelope that get() expects around a single record.
QByteArray exportReply(const QJsonObject &object)
{
    return QJsonDocument(QJsonObject{{"export", object}}).toJson(QJsonDocument::Compact);
}

} // namespace

class TestV11Exports : public QObject
{
    Q_OBJECT

private:
    // Attaches a new collection to the fixture's connection, which is also passed as its parent,
    // so tests need not delete it. It has to run before the calls under test, since they go
    // through this connection.
    V11Exports *makeExports(ServerFixture &fixture)
    {
        auto *exports = new V11Exports(&fixture.connection, &fixture.connection);
        fixture.connection.setExports(exports);
        return exports;
    }


private slots:
    // Checks the whole round trip of create(): the record's parameters become a JSON body, and the
    // answer becomes a second record. The caller's record must come out unchanged, although times
    // are converted and one key is renamed on the way.
    void createSendsEveryParameterInUtcAndLeavesTheRecord()
    {
        ServerFixture fixture;
        V11Exports *exports = makeExports(fixture);
        fixture.routes.acceptCreate(FakeExportRoutes::exportObject(41, 12, 0));

        OmVideo job(&fixture.connection);
        job.setParameter("cameraId", 12);
        // 10:00 at two hours ahead of UTC must leave as 08:00:00.000Z, and the end at 10:05 as
        // 08:05:00.000Z.
        job.setParameter("from", at(10, 0, 2));
        job.setParameter("to", at(10, 5, 2));
        job.setParameter("type", QChar('r'));
        // A false value still has to appear in the body; it must not be dropped as if it were
        // unset.
        job.setParameter("protected", false);
        job.setParameter("maxSize", qint64(60));
        job.setParameter("comment", "gate \"north\"");
        job.setParameter("downloadPath", "/downloads/7");
        // Copied before the call so that any change create() makes to the caller's record shows up
        // in the comparison below.
        const OmVideo before = job;

        Outcome outcome;
        exports->create(job, this, [&outcome](const OmVideo &video, const QString &error) {
            outcome.called = true;
            outcome.video = video;
            outcome.error = error;
        });
        QTRY_VERIFY(outcome.called);

        const FakeRequest sent = fixture.last(FakeExportRoutes::exportsPath());
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        // A byte for byte comparison works because QJsonObject keeps its keys sorted, whatever
        // order the parameters were set in. It also pins the quote escaping in the comment and the
        // renaming of downloadPath to downloadUrl.
        QCOMPARE(sent.body,
                 QByteArray("{\"export\":{\"cameraId\":12,\"comment\":\"gate \\\"north\\\"\","
                            "\"downloadUrl\":\"/downloads/7\","
                            "\"from\":\"2024-03-01T08:00:00.000Z\",\"maxSize\":60,"
                            "\"protected\":false,\"to\":\"2024-03-01T08:05:00.000Z\","
                            "\"type\":\"r\"}}"));
        QVERIFY(job == before);
        // QDateTime equality compares instants, so 10:00+02:00 equals 08:00Z and the record
        // comparison alone could miss a conversion to UTC. The offset of 7200 seconds, two hours,
        // shows that the original zone was kept.
        QCOMPARE(job.parameter("from").toDateTime().offsetFromUtc(), 7200);

        QCOMPARE(outcome.error, QString());
        QCOMPARE(outcome.video.connection(), &fixture.connection);
        QCOMPARE(outcome.video.parameter("id").toInt(), 41);
        QCOMPARE(outcome.video.parameter("url").toString(), FakeExportRoutes::exportPath(41));
        QCOMPARE(outcome.video.parameter("downloadPath").toString(), QString("/downloads/41"));
        // The answer is a record of its own with a fresh uuid, not the job with the server's
        // values written into it.
        QVERIFY(outcome.video.uuid() != job.uuid());
    }

    // Each row gives a server object, the record key to look up and the value expected there.
    // Missing or mistyped values fall back to a default of the key's own type, except for "type",
    // which then yields an invalid QVariant.
    void readsEveryKeyWithItsDefault_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("id") << QByteArray("{\"id\":12}") << "id" << QVariant(12);
        // Text is not converted to a number: "12" gives 0, not 12.
        QTest::newRow("id as text") << QByteArray("{\"id\":\"12\"}") << "id" << QVariant(0);
        // 5000000000 is above 2147483647, the largest 32-bit signed value, so reading the size
        // through an int would lose it.
        QTest::newRow("size past 32 bits") << QByteArray("{\"size\":5000000000}") << "size"
                                           << QVariant(qint64(5000000000LL));
        QTest::newRow("size missing") << QByteArray("{}") << "size" << QVariant(qint64(0));
        // The server's downloadUrl is held under downloadPath, the reverse of the renaming that
        // create() does. The next row does the same for md5sum, held as md5.
        QTest::newRow("downloadUrl") << QByteArray("{\"downloadUrl\":\"/d/1\"}") << "downloadPath"
                                     << QVariant("/d/1");
        QTest::newRow("md5sum") << QByteArray("{\"md5sum\":\"ab\"}") << "md5" << QVariant("ab");
        QTest::newRow("archived as text") << QByteArray("{\"archived\":\"yes\"}") << "archived"
                                          << QVariant(false);
        QTest::newRow("multiple") << QByteArray("{\"multiple\":true}") << "multiple" << QVariant(true);
        QTest::newRow("type r") << QByteArray("{\"type\":\"r\"}") << "type" << QVariant(QChar('r'));
        QTest::newRow("type a") << QByteArray("{\"type\":\"a\"}") << "type" << QVariant(QChar('a'));
        // The letter is matched by case, so "R" is not taken for "r" and counts as no type at all.
        QTest::newRow("type upper case") << QByteArray("{\"type\":\"R\"}") << "type" << QVariant();
        QTest::newRow("type missing") << QByteArray("{}") << "type" << QVariant();
        // Entries that are not text are turned into text rather than skipped, so the number 2
        // becomes "2" and the list keeps its length.
        QTest::newRow("files") << QByteArray("{\"files\":[\"a.mkv\",2]}") << "files"
                               << QVariant(QStringList{"a.mkv", "2"});
        QTest::newRow("files not a list") << QByteArray("{\"files\":\"a.mkv\"}") << "files"
                                          << QVariant(QStringList());
        QTest::newRow("from") << QByteArray("{\"from\":\"2024-03-01T10:00:00.000+01:00\"}") << "from"
                              << QVariant(at(10, 0, 1));
        // The expected variant is itself valid and holds an invalid QDateTime, so the type check
        // in the test still applies to this row.
        QTest::newRow("from as number") << QByteArray("{\"from\":12}") << "from"
                                        << QVariant(QDateTime());
        QTest::newRow("p100Sum") << QByteArray("{\"p100Sum\":55}") << "p100Sum" << QVariant(55);
        QTest::newRow("comment mistyped") << QByteArray("{\"comment\":3}") << "comment"
                                          << QVariant(QString());
    }

    void readsEveryKeyWithItsDefault()
    {
        QFETCH(QByteArray, object);
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        ServerFixture fixture;
        V11Exports *exports = makeExports(fixture);
        // Parses the object directly, without a request, so a failing row points at the reading of
        // keys and not at the transport.
        const OmVideo video = exports->readVideo(QJsonDocument::fromJson(object).object());
        QCOMPARE(video.parameter(key), expected);
        // QVariant may call two numbers of different types equal, such as an int 0 and a qint64 0,
        // so the stored type is compared separately. Rows that expect no value have no type to
        // compare.
        if (expected.isValid())
            QCOMPARE(video.parameter(key).metaType(), expected.metaType());
        QCOMPARE(video.connection(), &fixture.connection);
    }

    void getReadsTheChecksumsInOrder()
    {
        ServerFixture fixture;
        V11Exports *exports = makeExports(fixture);
        QJsonObject object = FakeExportRoutes::exportObject(9, 3, 100);
        // The paths come in the order b, a, so a reader that sorted them would fail the checks
        // below.
        object.insert("md5sums", QJsonArray{QJsonObject{{"mode", "md5"}, {"path", "b.mkv"}, {"sum", "2"}},
                                            QJsonObject{{"mode", "md5"}, {"path", "a.mkv"}, {"sum", "1"}}});
        fixture.routes.answer("GET", FakeExportRoutes::exportPath(9), 200, exportReply(object));
        // The known record is read with 40 and the answer carries 100, so finding 100 in p100
        // afterwards proves that the value came from the answer and not from the record passed in.
        const OmVideo known = exports->readVideo(FakeExportRoutes::exportObject(9, 3, 40));

        Outcome outcome;
        exports->get(known, this, [&outcome](const OmVideo &video, const QString &error) {
            outcome.called = true;
            outcome.video = video;
            outcome.error = error;
        });
        QTRY_VERIFY(outcome.called);
        QCOMPARE(outcome.error, QString());
        QCOMPARE(outcome.video.parameter("p100").toInt(), 100);
        const QList<OmVideo::Md5Sum> sums = outcome.video.md5Sums();
        QCOMPARE(sums.size(), 2);
        QCOMPARE(sums.at(0).path, QString("b.mkv"));
        QCOMPARE(sums.at(1).sum, QString("1"));
    }

    // Rows pair the search filters with the exact encoded query string, which pins the item order,
    // the conversion to UTC and the percent encoding.
    void searchQuery_data()
    {
        QTest::addColumn<QString>("cameraId");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<QByteArray>("query");

        // A null text and invalid times leave their items out, so the request carries no query at
        // all.
        QTest::newRow("nothing") << QString() << QDateTime() << QDateTime() << QByteArray();
        QTest::newRow("empty camera text is sent") << QString("") << QDateTime() << QDateTime()
                                                   << QByteArray("cameraId=");
        // 10:00 at one hour ahead becomes 09:00 UTC, and each colon is sent as %3A.
        QTest::newRow("from only, in UTC") << QString() << at(10, 0, 1) << QDateTime()
                                           << QByteArray("from=2024-03-01T09%3A00%3A00.000Z");
        // 11:30 at two hours behind UTC becomes 13:30Z. The comma between the camera ids is sent
        // as %2C, so the list stays one value.
        QTest::newRow("all, in order") << QString("3,7") << at(10) << at(11, 30, -2)
                                       << QByteArray("cameraId=3%2C7&from=2024-03-01T10%3A00%3A00.000Z"
                                                     "&to=2024-03-01T13%3A30%3A00.000Z");
        // The & and = inside the filter must be sent as %26 and %3D. Left as they are, they would
        // split the text into cameraId=3 and a separate archived=1.
        QTest::newRow("a filter cannot add items") << QString("3&archived=1") << QDateTime()
                                                   << QDateTime()
                                                   << QByteArray("cameraId=3%26archived%3D1");
    }

    void searchQuery()
    {
        QFETCH(QString, cameraId);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(QByteArray, query);
        ServerFixture fixture;
        V11Exports *exports = makeExports(fixture);
        // The server lists id 2 before id 1, and the checks below expect that order, so the result
        // must not be sorted by id.
        fixture.routes.setExports({FakeExportRoutes::exportObject(2, 3, 100),
                                   FakeExportRoutes::exportObject(1, 7, 50)});
        Outcome outcome;
        // The QPointer turns null when the reply is destroyed, which lets the last check watch for
        // the release without touching a dead object.
        QPointer<QNetworkReply> reply = exports->search(
            cameraId, from, to, this, [&outcome](const QList<OmVideo> &list, const QString &error) {
                outcome.called = true;
                outcome.list = list;
                outcome.error = error;
            });
        QVERIFY(reply);
        QTRY_VERIFY(outcome.called);
        QCOMPARE(fixture.last(FakeExportRoutes::exportsPath()).query, query);
        QCOMPARE(outcome.list.size(), 2);
        QCOMPARE(outcome.list.at(0).parameter("id").toInt(), 2);
        QCOMPARE(outcome.list.at(1).parameter("p100").toInt(), 50);
        // This search's reply is the collection's to release.
        QTRY_VERIFY(!reply);
    }

    // Rows run through the sources of an error text: a non-empty "error" text in the JSON body
    // comes first, then the HTTP reason phrase. A 404 without such a text instead names the path
    // that the server does not offer, and a connection that fails reports the network error.
    void errorTextLevels_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("expected");

        QTest::newRow("server's error text") << 404 << QByteArray("{\"error\":\"no such export\"}")
                                             << true << "no such export";
        // A number under "error" is no message, so the text falls back to the reason phrase of
        // status 400.
        QTest::newRow("error not a text") << 400 << QByteArray("{\"error\":17}") << true << "Bad Request";
        QTest::newRow("empty error text") << 400 << QByteArray("{\"error\":\"\"}") << true
                                          << "Bad Request";
        QTest::newRow("reason phrase") << 500 << QByteArray() << true << "Internal Server Error";
        QTest::newRow("not found") << 404 << QByteArray("<html>missing</html>") << true
                                   << "The server does not offer /api/v1.1/exports/5 (HTTP 404).";
        QTest::newRow("body not JSON") << 410 << QByteArray("<html>gone</html>") << true << "Gone";
        // Status and body play no part here, because the test redirects the connection to a closed
        // port before calling.
        QTest::newRow("unreachable") << 0 << QByteArray() << false << "refused";
    }

    void errorTextLevels()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, reachable);
        QFETCH(QString, expected);
        ServerFixture fixture;
        V11Exports *exports = makeExports(fixture);
        fixture.routes.answer("GET", FakeExportRoutes::exportPath(5), status, body);
        fixture.routes.answer("PUT", FakeExportRoutes::exportPath(5), status, body);
        if (!reachable) {
            QTcpServer closed;
            // Port 0 lets the system pick a free port. It must be read before close(), since a
            // closed QTcpServer reports port 0; once closed, nothing listens there and connecting
            // is refused.
            closed.listen(QHostAddress::LocalHost, 0);
            QUrl url = fixture.server.url();
            url.setPort(closed.serverPort());
            closed.close();
            fixture.connection.forwardTo(url);
        }
        const OmVideo known = exports->readVideo(FakeExportRoutes::exportObject(5, 3, 40));

        Outcome got;
        exports->get(known, this, [&got](const OmVideo &video, const QString &error) {
            got.called = true;
            got.video = video;
            got.error = error;
        });
        // get() and archive() run side by side against the same address, one as GET and one as
        // PUT, to show that both report errors by the same rules.
        Outcome archived;
        exports->archive(known, this, [&archived](const QString &error) {
            archived.called = true;
            archived.error = error;
        });
        QTRY_VERIFY(got.called && archived.called);
        QVERIFY(got.video.isNull());
        if (reachable) {
            QCOMPARE(got.error, expected);
            QCOMPARE(archived.error, expected);
        } else {
            // The wording around "refused" comes from the network layer, so only that word is
            // looked for, in either case.
            QVERIFY2(got.error.contains(expected, Qt::CaseInsensitive), qPrintable(got.error));
            QVERIFY2(archived.error.contains(expected, Qt::CaseInsensitive), qPrintable(archived.error));
        }
    }

    // Runs md5sum, remove and archive on one record and checks that they reach the record's own
    // address with the right method, query and body.
    void serverActionsOnTheExportsAddress()
    {
        ServerFixture fixture;
        V11Exports *exports = makeExports(fixture);
        fixture.routes.acceptArchive(12);
        fixture.routes.acceptDelete(12);
        fixture.routes.acceptMd5sum(12);
        OmVideo known = exports->readVideo(FakeExportRoutes::exportObject(12, 3, 100));
        QCOMPARE(exports->md5sumUrl(known), QUrl("/api/v1.1/exports/12/md5sum"));

        QStringList errors;
        const auto collect = [&errors](const QString &error) { errors << error; };
        exports->md5sum(known, this, collect);
        exports->remove(known, this, collect);
        // Set only after md5sum() and remove() have been called, so those two use the plain
        // address. archive() must then keep the existing query and append to it, giving
        // keep=1&rmprec=true.
        known.setParameter("url", FakeExportRoutes::exportPath(12) + "?keep=1");
        exports->archive(known, this, collect);
        QTRY_COMPARE(errors.size(), 3);
        // Three empty texts mean three successes; the order of the answers does not matter here.
        QCOMPARE(errors, QStringList({QString(), QString(), QString()}));

        // Two requests are expected at the export's own path, the DELETE and the PUT; the md5sum
        // request has a longer path and is counted separately below.
        const QList<FakeRequest> sent = fixture.server.requests(FakeExportRoutes::exportPath(12));
        QCOMPARE(sent.size(), 2);
        // The two requests may reach the server in either order, so the method decides which
        // expectations apply.
        for (const FakeRequest &request : sent) {
            if (request.method == "DELETE") {
                QCOMPARE(request.query, QByteArray("rmprec=true"));
            } else {
                QCOMPARE(request.method, QByteArray("PUT"));
                QCOMPARE(request.query, QByteArray("keep=1&rmprec=true"));
                QCOMPARE(request.body, QByteArray("{\"export\":{\"archived\":true}}"));
                QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
            }
        }
        QCOMPARE(fixture.server.count(FakeExportRoutes::exportPath(12) + "/md5sum"), 1);
    }

    // A record never read from the server must be refused locally: callbacks get an error text,
    // download() returns null and nothing is sent.
    void recordUnknownToTheServerIsRefused()
    {
        ServerFixture fixture;
        V11Exports *exports = makeExports(fixture);
        OmVideo job(&fixture.connection);
        job.setParameter("cameraId", 3);
        QStringList errors;
        const auto collect = [&errors](const QString &error) { errors << error; };
        exports->remove(job, this, collect);
        exports->archive(job, this, collect);
        exports->md5sum(job, this, collect);
        // The answers come from the event loop, as a server's would.
        QVERIFY(errors.isEmpty());
        QTRY_COMPARE(errors.size(), 3);
        for (const QString &error : errors)
            QVERIFY(!error.isEmpty());
        QVERIFY(!exports->download(job));
        // Runs the event loop briefly so that a request sent by mistake would have time to reach
        // the server before the count is checked.
        QTest::qWait(50);
        QVERIFY(fixture.server.requests().isEmpty());
    }

    void disksListedOrEmpty()
    {
        ServerFixture fixture;
        V11Exports *exports = makeExports(fixture);
        // The second disk has a number as its id and lacks the other fields. It stays in the list
        // with an empty id, so a mistyped field does not drop the entry.
        fixture.routes.setDisks({QJsonObject{{"id", "usb1"}, {"name", "Key"}, {"fstype", "vfat"},
                                             {"totalSpace", 8000000000LL}},
                                 QJsonObject{{"id", 2}, {"name", "Bay"}}});
        Outcome outcome;
        exports->disks(this, [&outcome](const OmDiskList &disks, const QString &) {
            outcome.called = true;
            outcome.disks = disks;
        });
        QTRY_VERIFY(outcome.called);
        QCOMPARE(outcome.disks.size(), 2);
        QCOMPARE(outcome.disks.at(0).id, QString("usb1"));
        QCOMPARE(outcome.disks.at(0).fstype, QString("vfat"));
        QCOMPARE(outcome.disks.at(0).totalSpace, 8000000000LL);
        QCOMPARE(outcome.disks.at(1).id, QString());
        QCOMPARE(fixture.last(FakeExportRoutes::disksPath()).method, QByteArray("GET"));

        // The body would parse as a disk list, but status 500 has to win: the list stays empty. As
        // the body has no "error" text, the reason phrase is reported.
        fixture.routes.answer("GET", FakeExportRoutes::disksPath(), 500,
                              "{\"disks\":[{\"id\":\"x\"}]}");
        Outcome failed;
        exports->disks(this, [&failed](const OmDiskList &disks, const QString &error) {
            failed.called = true;
            failed.disks = disks;
            failed.error = error;
        });
        QTRY_VERIFY(failed.called);
        QVERIFY(failed.disks.isEmpty());
        QCOMPARE(failed.error, QString("Internal Server Error"));
    }

    // A 200 whose body is no answer of the server (a proxy's page, a cut answer) is no export,
    // no updated export and no "no disks" either.
    void unreadableAnswersAreFailures_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("proxy page") << QByteArray("<html><body>Gateway login</body></html>");
        // Stops in the middle of a key, so the id 41 is visible in the bytes but the JSON does not
        // parse and no record may come of it.
        QTest::newRow("cut body") << QByteArray("{\"export\":{\"id\":41,\"came");
        QTest::newRow("empty body") << QByteArray();
        // Valid JSON, yet an array at the top level, so parsing without an error is not enough to
        // accept an answer.
        QTest::newRow("not an object") << QByteArray("[]");
    }

    void unreadableAnswersAreFailures()
    {
        QFETCH(QByteArray, body);
        ServerFixture fixture;
        V11Exports *exports = makeExports(fixture);
        fixture.routes.answer("POST", FakeExportRoutes::exportsPath(), 200, body);
        fixture.routes.answer("GET", FakeExportRoutes::exportPath(5), 200, body);
        fixture.routes.answer("GET", FakeExportRoutes::disksPath(), 200, body);
        Outcome created;
        exports->create(OmVideo(&fixture.connection), this,
                        [&created](const OmVideo &video, const QString &error) {
            created.called = true;
            created.video = video;
            created.error = error;
        });
        Outcome polled;
        exports->get(exports->readVideo(FakeExportRoutes::exportObject(5, 3, 40)), this,
                     [&polled](const OmVideo &video, const QString &error) {
            polled.called = true;
            polled.video = video;
            polled.error = error;
        });
        Outcome disks;
        exports->disks(this, [&disks](const OmDiskList &list, const QString &error) {
            disks.called = true;
            disks.disks = list;
            disks.error = error;
        });
        QTRY_VERIFY(created.called && polled.called && disks.called);
        // create(), get() and disks() must all give this same text, since status 200 offers no
        // useful reason phrase.
        const QString unreadable = QStringLiteral("The server's answer could not be read.");
        QCOMPARE(created.error, unreadable);
        QVERIFY(created.video.isNull());
        QCOMPARE(polled.error, unreadable);
        QVERIFY(polled.video.isNull());
        QCOMPARE(disks.error, unreadable);
        QVERIFY(disks.disks.isEmpty());
    }

    void downloadAsksForTheExportsFile()
    {
        ServerFixture fixture;
        V11Exports *exports = makeExports(fixture);
        fixture.routes.setFile("/downloads/3", FakeReply{200, "video", {}, 0});
        const OmVideo known = exports->readVideo(FakeExportRoutes::exportObject(3, 3, 100));
        QNetworkReply *reply = exports->download(known);
        QVERIFY(reply);
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->readAll(), QByteArray("video"));
        // The caller deletes a download's reply itself, whereas a search's reply is released by
        // the collection.
        delete reply;
    }

    // Covers two ways for a callback to lose its target: the search loses its context object, and
    // the disks call loses the collection while its context lives on. Neither callback may run.
    void noAnswerOnceTheCallerOrTheCollectionIsGone()
    {
        ServerFixture fixture;
        V11Exports *exports = makeExports(fixture);
        fixture.server.route("GET", FakeExportRoutes::exportsPath(),
                             FakeReply{200, "{\"exports\":[]}", {}, 150});
        fixture.server.route("GET", FakeExportRoutes::disksPath(),
                             FakeReply{200, "{\"disks\":[]}", {}, 150});
        int calls = 0;
        auto *context = new QObject;
        exports->search(QString(), QDateTime(), QDateTime(), context,
                        [&calls](const QList<OmVideo> &, const QString &) { ++calls; });
        // Deleted before the event loop runs again, so the search cannot have been answered yet.
        delete context;
        exports->disks(this, [&calls](const OmDiskList &, const QString &) { ++calls; });
        delete exports;
        // Both requests must still arrive; otherwise zero calls would prove only that nothing had
        // been asked.
        QTRY_COMPARE(fixture.server.requests().size(), 2);
        // Leaves time for the answers to come back, so that a callback wrongly kept alive would be
        // counted.
        QTest::qWait(300);
        QCOMPARE(calls, 0);
    }
};

EXPORTS_SUITE(TestV11Exports);

#include "tst_v11exports.moc"
