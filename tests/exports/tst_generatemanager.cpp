/*
 * Drives GenerateManager against a scripted fake HTTP server and checks both the signals it emits
 * and the requests that reach the server. A test first scripts the routes, then attaches its
 * signal spies and starts a job, because the manager may answer as soon as generate() is called.
 * The main path is a POST that creates the export, GET polls that report progress, and finished at
 * 100. The other tests leave that path through failure, cancellation, an export that already
 * exists, or a connection that loses its exports collection.
 */
#include "exportssuites.h"
#include "serverfixture.h"

#include "exports/generatemanager.h"
#include "model/exports/v11exports.h"
#include "model/exports/v12protects.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// A server with exports (and protections unless told otherwise) and a job of camera 12.
struct GenerateFixture : ServerFixture
{
    // Passing false leaves the connection without a protections collection, the "not offered"
    // case. The exports pointer is kept so that a test can take the collection off the connection
    // and later put the same object back.
    explicit GenerateFixture(bool withProtects = true)
    {
        exports = new V11Exports(&connection, &connection);
        connection.setExports(exports);
        if (withProtects)
            connection.setProtects(new V12Protects(&connection, &connection));
    }

    // Builds a job that carries no id, so the manager has to create the export with a POST. Jobs
    // made by readVideo() from an existing export are followed instead.
    OmVideo job(bool protect = false)
    {
        OmVideo video(&connection);
        video.setParameter("cameraId", 12);
        video.setParameter("from", at(10));
        video.setParameter("to", at(10, 5));
        video.setParameter("type", QChar('r'));
        video.setParameter("protected", protect);
        return video;
    }

    // Counts the requests logged for a path that used the given method. Creation differs from
    // polling or deletion by path, but polls and deletes of one export share a path, so the method
    // has to be compared too.
    int count(const QByteArray &method, const QString &path) const
    {
        int n = 0;
        // The comparison yields a bool, which adds 1 for a match and 0 otherwise.
        for (const FakeRequest &request : server.requests(path))
            n += request.method == method;
        return n;
    }

    V11Exports *exports = nullptr;
};

// Collects the first argument of each recorded signal in order of emission, so a whole progress
// sequence can be compared at once.
QList<int> values(const QSignalSpy &spy)
{
    QList<int> result;
    for (const QList<QVariant> &call : spy)
        result << call.at(0).toInt();
    return result;
}

} // namespace

class TestGenerateManager : public QObject
{
    Q_OBJECT

private slots:
    void createsThenPollsUntilGenerated()
    {
        GenerateFixture fixture;
        const QJsonObject created = FakeExportRoutes::exportObject(41, 12, 0);
        fixture.routes.acceptCreate(created);
        // These are the answers to three successive polls, hence the three GETs expected below.
        fixture.routes.scriptProgress(created, {40, 99, 100});
        GenerateManager manager;
        QSignalSpy progress(&manager, &GenerateManager::progress);
        QSignalSpy finished(&manager, &GenerateManager::finished);
        QSignalSpy errors(&manager, &GenerateManager::error);

        QVERIFY(manager.generate(fixture.job()));
        QVERIFY(manager.isBusy());
        // A second job is refused while the first one runs; the single POST counted below confirms
        // that it sent nothing.
        QVERIFY(!manager.generate(fixture.job()));
        QVERIFY(finished.wait(5000));
        // The leading 0 comes from the creation answer. The final 100 is missing because
        // completion is told by finished, not by progress.
        QCOMPARE(values(progress), QList<int>({0, 40, 99}));
        QCOMPARE(errors.count(), 0);
        const OmVideo done = finished.first().first().value<OmVideo>();
        QCOMPARE(done.parameter("id").toInt(), 41);
        QCOMPARE(done.parameter("p100").toInt(), 100);
        QCOMPARE(done.parameter("downloadPath").toString(), QString("/downloads/41"));
        QCOMPARE(fixture.count("POST", FakeExportRoutes::exportsPath()), 1);
        QCOMPARE(fixture.count("GET", FakeExportRoutes::exportPath(41)), 3);
        QVERIFY(!manager.isBusy());

        // The next job is a new export.
        QVERIFY(manager.generate(fixture.job()));
        QTRY_COMPARE(fixture.count("POST", FakeExportRoutes::exportsPath()), 2);
    }

    void pollsOneAtATimeEveryHalfSecond()
    {
        GenerateFixture fixture;
        const QJsonObject created = FakeExportRoutes::exportObject(41, 12, 0);
        fixture.routes.acceptCreate(created);
        // One scripted value has to serve both polls. It stays below 100, so the job keeps polling
        // while the time is measured.
        fixture.routes.scriptProgress(created, {10});
        GenerateManager manager;
        QSignalSpy progress(&manager, &GenerateManager::progress);
        QElapsedTimer clock;
        clock.start();
        manager.generate(fixture.job());
        // Three signals are the creation answer's 0 and two polls of 10, so at least two pauses of
        // 500 ms must have passed.
        QTRY_COMPARE_WITH_TIMEOUT(progress.count(), 3, 3000);
        // Creation answer, then two polls, each 500 ms after the answer before it.
        QVERIFY2(clock.elapsed() >= 1000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(fixture.count("GET", FakeExportRoutes::exportPath(41)), 2);
    }

    // Protection needs both the job's flag and a protections collection on the connection; each of
    // the last two rows removes one of them.
    void protectsOnlyWhenAskedAndOffered_data()
    {
        QTest::addColumn<bool>("protect");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<int>("protections");
        QTest::newRow("asked and offered") << true << true << 1;
        QTest::newRow("not asked") << false << true << 0;
        QTest::newRow("not offered") << true << false << 0;
    }

    void protectsOnlyWhenAskedAndOffered()
    {
        QFETCH(bool, protect);
        QFETCH(bool, offered);
        QFETCH(int, protections);
        GenerateFixture fixture(offered);
        const QJsonObject created = FakeExportRoutes::exportObject(41, 12, 100);
        fixture.routes.acceptCreate(created);
        fixture.routes.scriptProgress(created, {100});
        fixture.routes.acceptProtect(2, QJsonObject{{"cameraId", 12}});
        GenerateManager manager;
        QSignalSpy finished(&manager, &GenerateManager::finished);
        QVERIFY(manager.generate(fixture.job(protect)));
        QVERIFY(finished.wait(5000));
        // Leaves time for a stray protection request to arrive, otherwise the rows expecting 0
        // could pass too early.
        QTest::qWait(50);
        QCOMPARE(fixture.count("POST", FakeExportRoutes::precordsPath(2)), protections);
    }

    // A refused protection is reported through its own signal with the server's error text, and
    // the job still reaches finished.
    void failedProtectionIsToldApartAndTheExportGoesOn()
    {
        GenerateFixture fixture;
        const QJsonObject created = FakeExportRoutes::exportObject(41, 12, 0);
        fixture.routes.acceptCreate(created);
        fixture.routes.scriptProgress(created, {100});
        fixture.routes.answer("POST", FakeExportRoutes::precordsPath(2), 403,
                              "{\"error\":\"not allowed to protect\"}");
        GenerateManager manager;
        QSignalSpy protection(&manager, &GenerateManager::protectionFailed);
        QSignalSpy finished(&manager, &GenerateManager::finished);
        manager.generate(fixture.job(true));
        QVERIFY(finished.wait(5000));
        QCOMPARE(protection.count(), 1);
        QCOMPARE(protection.first().first().toString(), QString("not allowed to protect"));
    }

    void failuresEndTheJob_data()
    {
        QTest::addColumn<bool>("creationFails");
        QTest::newRow("creation") << true;
        QTest::newRow("poll") << false;
    }

    // Covers both places where a job can fail. The creation error has a JSON body, whose text
    // becomes the message; the poll error has no body, so the HTTP reason phrase is used instead.
    void failuresEndTheJob()
    {
        QFETCH(bool, creationFails);
        GenerateFixture fixture;
        const QJsonObject created = FakeExportRoutes::exportObject(41, 12, 0);
        if (creationFails)
            fixture.routes.answer("POST", FakeExportRoutes::exportsPath(), 400, "{\"error\":\"bad interval\"}");
        else
            fixture.routes.acceptCreate(created);
        fixture.routes.answer("GET", FakeExportRoutes::exportPath(41), 500);
        GenerateManager manager;
        QSignalSpy errors(&manager, &GenerateManager::error);
        manager.generate(fixture.job());
        QVERIFY(errors.wait(5000));
        QCOMPARE(errors.first().first().toString(),
                 creationFails ? QString("bad interval") : QString("Internal Server Error"));
        QVERIFY(!manager.isBusy());
        // Longer than the 500 ms poll interval, so a poll still scheduled after the failure would
        // show up in the count.
        QTest::qWait(700);
        QCOMPARE(fixture.count("GET", FakeExportRoutes::exportPath(41)), creationFails ? 0 : 1);
    }

    void cancelWhilePollingDeletesOnceAndDropsTheLatePoll()
    {
        GenerateFixture fixture;
        const QJsonObject created = FakeExportRoutes::exportObject(41, 12, 0);
        fixture.routes.acceptCreate(created);
        // The poll's answer is held back for 300 ms, which lets cancel() run while that request is
        // still open.
        fixture.server.route("GET", FakeExportRoutes::exportPath(41),
                             FakeReply{200, QJsonDocument(QJsonObject{{"export", created}}).toJson(), {}, 300});
        fixture.routes.acceptDelete(41);
        GenerateManager manager;
        QSignalSpy progress(&manager, &GenerateManager::progress);
        QSignalSpy cancelled(&manager, &GenerateManager::cancelled);
        manager.generate(fixture.job());
        QTRY_COMPARE(fixture.count("GET", FakeExportRoutes::exportPath(41)), 1);
        manager.cancel();
        // The manager is free as soon as cancel() returns, although the cancelled signal is still
        // to come.
        QVERIFY(!manager.isBusy());
        QVERIFY(cancelled.wait(3000));
        // Outlasts the 300 ms answer delay plus a 500 ms interval, 800 ms together, so a late
        // answer or a further poll would be noticed.
        QTest::qWait(900);
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(values(progress), QList<int>({0}));
        QCOMPARE(fixture.count("DELETE", FakeExportRoutes::exportPath(41)), 1);
        QCOMPARE(fixture.count("GET", FakeExportRoutes::exportPath(41)), 1);
        for (const FakeRequest &request : fixture.server.requests())
            if (request.method == "DELETE")
                QCOMPARE(request.query, QByteArray("rmprec=true"));

        // With no job left, another cancel() must not emit the signal again.
        manager.cancel();
        QTest::qWait(50);
        QCOMPARE(cancelled.count(), 1);
    }

    void cancelWhileCreatingDeletesTheExportOnceItExists()
    {
        GenerateFixture fixture;
        const QJsonObject created = FakeExportRoutes::exportObject(41, 12, 0);
        // Creation is answered only after 200 ms, so cancel() comes before the export's id is
        // known. The delete has to wait for that answer.
        fixture.server.route("POST", FakeExportRoutes::exportsPath(),
                             FakeReply{200, QJsonDocument(QJsonObject{{"export", created}}).toJson(), {}, 200});
        fixture.routes.acceptDelete(41);
        GenerateManager manager;
        QSignalSpy cancelled(&manager, &GenerateManager::cancelled);
        QSignalSpy progress(&manager, &GenerateManager::progress);
        manager.generate(fixture.job());
        QTRY_COMPARE(fixture.server.requests().size(), 1);
        manager.cancel();
        QTest::qWait(50);
        // Nothing can be addressed yet: no request to the server's root or an empty path.
        QCOMPARE(fixture.server.requests().size(), 1);
        QCOMPARE(cancelled.count(), 0);
        QVERIFY(cancelled.wait(3000));
        QCOMPARE(fixture.count("DELETE", FakeExportRoutes::exportPath(41)), 1);
        QTest::qWait(700);
        // The two requests are the POST and the DELETE. No poll follows within 700 ms, and the
        // late creation answer is not reported as progress.
        QCOMPARE(fixture.server.requests().size(), 2);
        QCOMPARE(progress.count(), 0);
    }

    void existingExportIsFollowedNotCreated()
    {
        GenerateFixture fixture;
        const QJsonObject existing = FakeExportRoutes::exportObject(9, 12, 40);
        fixture.routes.scriptProgress(existing, {70, 100});
        GenerateManager manager;
        QSignalSpy progress(&manager, &GenerateManager::progress);
        QSignalSpy finished(&manager, &GenerateManager::finished);
        QSignalSpy cancelled(&manager, &GenerateManager::cancelled);
        QVERIFY(manager.generate(fixture.exports->readVideo(existing)));
        QVERIFY(finished.wait(5000));
        // The first value, 40, is the progress the export already had when it was handed over; 70
        // comes from the first poll, and 100 ends the job.
        QCOMPARE(values(progress), QList<int>({40, 70}));
        QCOMPARE(fixture.count("POST", FakeExportRoutes::exportsPath()), 0);

        // Stopping to follow it deletes nothing of someone else's.
        fixture.routes.scriptProgress(existing, {50});
        manager.generate(fixture.exports->readVideo(existing));
        manager.cancel();
        // QSignalSpy::wait() only sees signals emitted while it waits, so cancelled has to arrive
        // after cancel() has returned, even with nothing to delete.
        QVERIFY(cancelled.wait(2000));
        QTest::qWait(50);
        QCOMPARE(fixture.count("DELETE", FakeExportRoutes::exportPath(9)), 0);
    }

    void withoutExportsCollectionNothingIsStuck()
    {
        GenerateFixture fixture;
        GenerateManager manager;
        QSignalSpy errors(&manager, &GenerateManager::error);
        // The same job is used twice: first refused without a collection, then accepted once the
        // collection is back.
        const OmVideo job = fixture.job();
        fixture.connection.setExports(nullptr);
        QVERIFY(!manager.generate(job));
        // The error is emitted inside generate() itself, since it is counted without returning to
        // the event loop.
        QCOMPARE(errors.count(), 1);
        QVERIFY(!manager.isBusy());

        // The collection goes away during the polls: the job ends with a message.
        fixture.connection.setExports(fixture.exports);
        const QJsonObject created = FakeExportRoutes::exportObject(41, 12, 0);
        fixture.routes.acceptCreate(created);
        QSignalSpy progress(&manager, &GenerateManager::progress);
        QVERIFY(manager.generate(job));
        // Waits for the creation answer. The first poll is due 500 ms later, so the collection is
        // removed in that gap and no GET is ever sent.
        QVERIFY(progress.wait(3000));
        fixture.connection.setExports(nullptr);
        QVERIFY(errors.wait(3000));
        QVERIFY(!manager.isBusy());
        QCOMPARE(fixture.count("GET", FakeExportRoutes::exportPath(41)), 0);
    }
};

// The moc include below is needed because a class with Q_OBJECT is defined in this .cpp rather
// than in a header.
EXPORTS_SUITE(TestGenerateManager);

#include "tst_generatemanager.moc"
