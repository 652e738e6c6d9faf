/*
 * Checks DownloadManager and its helpers end to end: file names, estimates, transfers,
 * password-protected archives, the journal and the failure paths. DownloadFixture pairs a local
 * server with a temporary folder; a test sets the reply, starts download() and waits for a signal,
 * since the transfer advances only while the event loop runs. It then compares the whole folder
 * listing, which shows leftovers as well as results. NamePrompts stands for the operator and has
 * to exist before a download may ask for a name. Archives are read back both through QuaZip and
 * with the unzip program.
 */
#include "exportssuites.h"
#include "serverfixture.h"

#include "exports/downloadfilename.h"
#include "exports/downloadjournal.h"
#include "exports/downloadmanager.h"
#include "exports/zippacker.h"
#include "model/exports/v11exports.h"
#include "nameprompts.h"
#include "profiles/storewrites.h"

#include <QDir>
#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace {

// The server, its routes and the connection come from ServerFixture; the folder goes with the
// fixture, along with whatever a test left in it. Tests declare the manager after the fixture, so
// it is destroyed while the folder and the connection still exist.
struct DownloadFixture : ServerFixture
{
    DownloadFixture()
    {
        exports = new V11Exports(&connection, &connection);
        connection.setExports(exports);
    }

    // The video is built without a list of files, so the manager takes it as one file and fetches
    // the given path directly. Two videos can differ in path alone, as the side by side test
    // needs.
    OmVideo single(const QString &downloadPath = QStringLiteral("/downloads/41"))
    {
        QJsonObject object = FakeExportRoutes::exportObject(41, 12, 100);
        object.insert("downloadUrl", downloadPath);
        return exports->readVideo(object);
    }

    // A split export whose refresh lists these files, each served under "/downloads/41".
    OmVideo multiple(const QStringList &names)
    {
        const QJsonObject object = FakeExportRoutes::exportObject(41, 12, 100, names);
        routes.answer("GET", FakeExportRoutes::exportPath(41), 200,
                      QJsonDocument(QJsonObject{{"export", object}}).toJson());
        // One route serves every file and tells them apart by the fileName query, so the content
        // proves which file was asked for.
        server.route("GET", "/downloads/41", [](const FakeRequest &request) {
            const QString name = request.queryItem("fileName");
            return FakeReply{200, "content of " + name.toUtf8(),
                             {{"Content-Disposition", "attachment; filename=\"" + name.toUtf8() + "\""}}, 0};
        });
        // The returned video still lists old.mkv, while the refreshed export lists the given
        // names. A download that skipped the refresh would ask for old.mkv.
        OmVideo stale = exports->readVideo(FakeExportRoutes::exportObject(41, 12, 100, {"old.mkv"}));
        return stale;
    }

    // With an empty fileName no Content-Disposition is sent, and the manager has to find a name
    // elsewhere.
    void serve(const QByteArray &body, const QByteArray &fileName = "export.mkv")
    {
        FakeReply reply{200, body, {}, 0};
        if (!fileName.isEmpty())
            reply.headers.append({"Content-Disposition", "attachment; filename=\"" + fileName + "\""});
        routes.setFile("/downloads/41", reply);
    }

    // 20000 bytes of "export.mkv", 1000 at a time.
    void serveTrickled(int pieceMs)
    {
        FakeReply reply{200, QByteArray(20000, 'x'),
                        {{"Content-Disposition", "attachment; filename=\"export.mkv\""}}, 0};
        reply.pieceBytes = 1000;
        // The body goes out in 20 pieces, so 10 ms apart it takes roughly 200 ms: long enough for
        // a test to step in while it runs.
        reply.pieceMs = pieceMs;
        routes.setFile("/downloads/41", reply);
    }

    QStringList entries() const
    {
        // Hidden files are listed too, so that a leftover with a leading dot would be noticed.
        // Sorting by name lets tests compare with a fixed list.
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                             QDir::Name);
    }

    QByteArray read(const QString &name) const
    {
        QFile file(folder.filePath(name));
        // A missing file reads the same as an empty one; use entries() where the difference
        // matters.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void write(const QString &name, const QByteArray &content) const
    {
        QFile file(folder.filePath(name));
        // QVERIFY returns from this helper only: a failed open marks the test as failed, but the
        // caller runs on.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    V11Exports *exports = nullptr;
    QTemporaryDir folder;
};

// Reads one entry through QuaZip. The content is returned even when ok ends up false, so a caller
// has to look at ok to know whether the entry is intact.
QByteArray unpack(const QString &archive, const QString &entry, const QString &password,
                  bool *ok)
{
    QuaZip zip(archive);
    *ok = zip.open(QuaZip::mdUnzip) && zip.setCurrentFile(entry);
    if (!*ok)
        return QByteArray();
    QuaZipFile file(&zip);
    *ok = file.open(QIODevice::ReadOnly, password.toUtf8().constData());
    const QByteArray content = *ok ? file.readAll() : QByteArray();
    // The checksum is compared when the entry is closed, so the error has to be read after this
    // call.
    file.close();
    *ok = *ok && file.getZipError() == UNZ_OK;
    return content;
}

// The standard unzip tool's view of an entry: its content, or nothing when it refuses.
QByteArray unzipTool(const QString &archive, const QString &entry, const QString &password,
                     int *exitCode)
{
    QProcess unzip;
    // With -p the tool writes the entry to standard output and nothing to disk. A second
    // implementation shows that the archive is readable outside the library that wrote it.
    unzip.start("unzip", {"-P", password, "-p", archive, entry});
    unzip.waitForFinished(20000);
    *exitCode = unzip.exitCode();
    return unzip.readAllStandardOutput();
}

// This process's descriptor of the file at the path, -1 when it has none open.
int openDescriptorOf(const QString &path)
{
    // The links under /proc/self/fd hold absolute paths, so the wanted path is made absolute
    // before comparing. This works on Linux only.
    const QString wanted = QFileInfo(path).absoluteFilePath();
    // Each entry is named after its descriptor number, which is why the name converts straight to
    // the result. The System filter also lets through links that lead to no ordinary file, such as
    // pipes and sockets.
    for (const QString &entry : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
        if (QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + entry) == wanted)
            return entry.toInt();
    }
    return -1;
}

// The reserved paths this process's journal lists as under way.
QStringList journalled()
{
    // Read from disk and not from the journal object, so it shows what a later start of the
    // program would find. Without a file the list is empty.
    QFile file(DownloadJournal::instance().path());
    QStringList reserved;
    if (!file.open(QIODevice::ReadOnly))
        return reserved;
    for (const QJsonValue &entry : QJsonDocument::fromJson(file.readAll()).object().value("downloads").toArray())
        reserved << entry.toObject().value("reserved").toString();
    return reserved;
}

} // namespace

// Most tests follow one pattern: fixture, prompts, reply, manager, then a signal spy set up before
// download() so that no signal is missed.
class TestDownloadManager : public QObject
{
    Q_OBJECT

private slots:
    void cleanNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("clean");
        // Separators and control characters become underscores, while dots and spaces at the ends
        // are dropped. So "../x.mkv" loses its leading dots and its slash turns into "_", giving
        // "_x.mkv". An empty result means that the name is of no use, and the caller has to take
        // another.
        QTest::newRow("plain") << "export.mkv" << "export.mkv";
        QTest::newRow("separators") << "a/b\\c.mkv" << "a_b_c.mkv";
        QTest::newRow("parent") << ".." << "";
        QTest::newRow("parent path") << "../x.mkv" << "_x.mkv";
        QTest::newRow("hidden") << " .profile " << "profile";
        QTest::newRow("line break") << "a\nb.mkv" << "a_b.mkv";
        QTest::newRow("trailing dots") << "video..." << "video";
        QTest::newRow("blank") << "   " << "";
    }

    void cleanNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, clean);
        QCOMPARE(DownloadFileName::clean(name), clean);
    }

    void freeNames_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << QStringList() << "export.mkv" << QString() << "export.mkv";
        // Numbers are tried upwards from 1: export.mkv and export-1.mkv exist, so 2 is the first
        // one free.
        QTest::newRow("two taken") << QStringList({"export.mkv", "export-1.mkv"}) << "export.mkv"
                                   << QString() << "export-2.mkv";
        // The number follows the part before the first dot, and only the last suffix is put back:
        // "a.b.mkv" becomes "a-1.mkv".
        QTest::newRow("two dots") << QStringList({"a.b.mkv"}) << "a.b.mkv" << QString() << "a-1.mkv";
        QTest::newRow("no dot") << QStringList({"video"}) << "video" << QString() << "video-1.";
        // The extension is added before looking for the file, and the number goes into the name in
        // front of it. Only "export.mkv.zip" counts as taken here; in the next row a plain
        // "export.mkv" does not stand in the way.
        QTest::newRow("archive") << QStringList({"export.mkv.zip"}) << "export.mkv" << ".zip"
                                 << "export-1.mkv.zip";
        QTest::newRow("plain file beside its archive") << QStringList({"export.mkv"}) << "export.mkv"
                                                       << ".zip" << "export.mkv.zip";
    }

    void freeNames()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        for (const QString &file : existing) {
            QFile f(folder.filePath(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(DownloadFileName::freePath(folder.path(), name, extension),
                 QDir(folder.path()).absoluteFilePath(expected));
    }

    void estimates_data()
    {
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("fileIndex");
        QTest::addColumn<int>("fileCount");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QTime>("remaining");
        QTest::addColumn<qint64>("wholeReceived");
        QTest::addColumn<qint64>("wholeTotal");
        // Half of the bytes took 30 s, so the other half needs 30 s more. A file count of 0 stands
        // for a download that is not split.
        QTest::newRow("half of one file") << 30000LL << 50000000LL << 100000000LL << 0 << 0 << true
                                          << QTime(0, 0, 30) << 50000000LL << 100000000LL;
        // The other files are taken to be as large as the current one: 4 x 50 MB is 200 MB in all,
        // and one finished file plus 25 MB is 75 MB received. 75 MB in 30 s is 2.5 MB/s, so the
        // remaining 125 MB need 50 s.
        QTest::newRow("second of four") << 30000LL << 25000000LL << 50000000LL << 1 << 4 << true
                                        << QTime(0, 0, 50) << 75000000LL << 200000000LL;
        // Without a known total, or with no bytes received yet, there is no rate to reckon with
        // and the estimate is invalid.
        QTest::newRow("no size yet") << 1000LL << 10LL << -1LL << 0 << 0 << false << QTime()
                                     << 0LL << 0LL;
        QTest::newRow("nothing yet") << 1000LL << 0LL << 100LL << 0 << 0 << false << QTime()
                                     << 0LL << 0LL;
        // One byte of 100 in an hour leaves 99 hours, more than a QTime can hold, so the value
        // stops at the last millisecond of a day.
        QTest::newRow("a day or more") << 3600000LL << 1LL << 100LL << 0 << 0 << true
                                       << QTime(23, 59, 59, 999) << 1LL << 100LL;
    }

    void estimates()
    {
        QFETCH(qint64, elapsedMs);
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(int, fileIndex);
        QFETCH(int, fileCount);
        QFETCH(bool, valid);
        QFETCH(QTime, remaining);
        QFETCH(qint64, wholeReceived);
        QFETCH(qint64, wholeTotal);
        const DownloadManager::Estimate e =
            DownloadManager::estimate(elapsedMs, received, total, fileIndex, fileCount);
        QCOMPARE(e.valid, valid);
        // The other fields have no expected values when the estimate is invalid.
        if (!valid)
            return;
        QCOMPARE(e.remaining, remaining);
        QCOMPARE(e.received, wholeReceived);
        QCOMPARE(e.total, wholeTotal);
    }

    void singleFileUnderAFreeNameWithTheAuthentication()
    {
        DownloadFixture fixture;
        NamePrompts prompts;
        // Both files are there beforehand, so the download has to become export-2.mkv and leave
        // them as they are.
        fixture.write("export.mkv", "older");
        fixture.write("export-1.mkv", "older");
        fixture.serve("recorded video");
        DownloadManager manager;
        QSignalSpy finished(&manager, &DownloadManager::finished);
        QSignalSpy progress(&manager, &DownloadManager::progress);
        QVERIFY(manager.download(fixture.single(), fixture.folder.path()));
        // A manager runs one download at a time: a second call is refused with false and does not
        // disturb the first.
        QVERIFY(!manager.download(fixture.single(), fixture.folder.path()));
        QVERIFY(finished.wait(5000));
        QCOMPARE(fixture.read("export-2.mkv"), QByteArray("recorded video"));
        QCOMPARE(fixture.read("export.mkv"), QByteArray("older"));
        // The full listing also shows that no .part file stayed behind.
        QCOMPARE(fixture.entries(), QStringList({"export-1.mkv", "export-2.mkv", "export.mkv"}));
        QCOMPARE(fixture.last("/downloads/41").queryItem("auth"), QString("t0k"));
        QCOMPARE(prompts.asked.size(), 1);
        // The prompt proposes the name that is already free, export-2.mkv, not the one sent by the
        // server.
        QCOMPARE(prompts.asked.first(), qMakePair(QString("File Name :"), QString("export-2.mkv")));
        QVERIFY(progress.count() >= 1);
        // The second argument counts the bytes received; "recorded video" is 14 bytes long.
        QCOMPARE(progress.last().at(1).toLongLong(), 14LL);
        QVERIFY(!manager.isBusy());
    }

    void nameSources_data()
    {
        QTest::addColumn<QString>("downloadPath");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("expected");
        // The rows go down the order of preference: the header's name, then the last segment of
        // the URL, then a fixed name.
        QTest::newRow("header") << "/downloads/41" << QByteArray("export.mkv") << "export.mkv";
        QTest::newRow("url segment") << "/downloads/41" << QByteArray() << "41";
        QTest::newRow("no name at all") << "/downloads/" << QByteArray() << "omcl-video-download";
        // Dots alone clean to an empty name, so the header is passed over and the URL segment 41
        // is used.
        QTest::newRow("header of dots") << "/downloads/41" << QByteArray("..") << "41";
        // A header name with a path in it is not used at all, not even cleaned. This URL ends in a
        // slash and has no last segment, which leaves the fixed name.
        QTest::newRow("header with a path") << "/downloads/" << QByteArray("../../x.mkv") << "omcl-video-download";
    }

    void nameSources()
    {
        QFETCH(QString, downloadPath);
        QFETCH(QByteArray, header);
        QFETCH(QString, expected);
        DownloadFixture fixture;
        NamePrompts prompts;
        FakeReply reply{200, "v", {}, 0};
        if (!header.isEmpty())
            reply.headers.append({"Content-Disposition", "attachment; filename=\"" + header + "\""});
        fixture.routes.setFile(downloadPath, reply);
        DownloadManager manager;
        QSignalSpy finished(&manager, &DownloadManager::finished);
        manager.download(fixture.single(downloadPath), fixture.folder.path());
        QVERIFY(finished.wait(5000));
        QCOMPARE(fixture.entries(), QStringList({expected}));
        // Nothing may have been written beside the temporary folder either.
        QVERIFY(QDir(fixture.folder.path() + "/..").entryList({"x.mkv"}).isEmpty());
    }

    void transferForms_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<int>("pieceBytes");
        QTest::newRow("chunked") << true << 0;
        QTest::newRow("trickled") << false << 4096;
        QTest::newRow("chunked and trickled") << true << 8192;
    }

    void transferForms()
    {
        QFETCH(bool, chunked);
        QFETCH(int, pieceBytes);
        DownloadFixture fixture;
        NamePrompts prompts;
        QByteArray body(100000, 'v');
        // The alphabet repeats every 26 bytes, which does not divide the piece sizes. A piece that
        // is lost, doubled or out of place therefore shifts the letters and fails the comparison.
        for (int i = 0; i < body.size(); ++i)
            body[i] = char('a' + i % 26);
        FakeReply reply{200, body, {{"Content-Disposition", "attachment; filename=\"export.mkv\""}}, 0};
        reply.chunked = chunked;
        reply.pieceBytes = pieceBytes;
        reply.pieceMs = 1;
        fixture.routes.setFile("/downloads/41", reply);
        DownloadManager manager;
        QSignalSpy finished(&manager, &DownloadManager::finished);
        manager.download(fixture.single(), fixture.folder.path());
        QVERIFY(finished.wait(10000));
        QCOMPARE(fixture.read("export.mkv"), body);
    }

    void badAnswersAreErrorsAndLeaveNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<qint64>("closeAfter");
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<QString>("message");
        // With several errors in the reply, the message of the last one is expected.
        QTest::newRow("errors of the server") << 500 << QByteArray("{\"errors\":[{\"message\":\"a\"},{\"message\":\"b\"}]}")
                                              << false << -1LL << -1LL << "b";
        // A body that is not JSON is not shown to the user; the text names the path and the status
        // instead.
        QTest::newRow("error page") << 404 << QByteArray("<html>missing</html>") << false << -1LL
                                    << -1LL << "The server does not offer /downloads/41 (HTTP 404).";
        QTest::newRow("empty body") << 200 << QByteArray() << false << -1LL << -1LL << "empty";
        // The connection closes after 20000 of 50000 bytes. What has arrived must not pass for a
        // whole file.
        QTest::newRow("cut short") << 200 << QByteArray(50000, 'x') << false << 20000LL << -1LL << "";
        // Here the body is complete but the announced length is 1000, so the 500 bytes that came
        // count as cut short.
        QTest::newRow("announced longer") << 200 << QByteArray(500, 'x') << false << 500LL << 1000LL
                                          << "";
    }

    void badAnswersAreErrorsAndLeaveNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, chunked);
        QFETCH(qint64, closeAfter);
        QFETCH(qint64, announced);
        QFETCH(QString, message);
        DownloadFixture fixture;
        NamePrompts prompts;
        FakeReply reply{status, body, {{"Content-Disposition", "attachment; filename=\"export.mkv\""}}, 0};
        reply.chunked = chunked;
        reply.closeAfter = closeAfter;
        reply.announcedLength = announced;
        fixture.routes.setFile("/downloads/41", reply);
        DownloadManager manager;
        QSignalSpy errors(&manager, &DownloadManager::error);
        QSignalSpy finished(&manager, &DownloadManager::finished);
        manager.download(fixture.single(), fixture.folder.path());
        QVERIFY(errors.wait(5000));
        const QString text = errors.first().first().toString();
        QVERIFY(!text.isEmpty());
        QVERIFY2(text.contains(message), qPrintable(text));
        // The request carried the authentication query, and its value must not turn up in a
        // message shown to the user.
        QVERIFY2(!text.contains("t0k"), qPrintable(text));
        // Gives a finished signal that wrongly follows the error time to arrive before the count
        // is checked.
        QTest::qWait(50);
        QCOMPARE(finished.count(), 0);
        // Neither the reserved name nor the partial file remains after an error.
        QCOMPARE(fixture.entries(), QStringList());
        // The name is asked for only once a transfer has succeeded, so a failed one never troubles
        // the operator.
        QVERIFY(prompts.asked.isEmpty());
        QVERIFY(!manager.isBusy());
    }

    // Rows of the Downloads window run at once, and names often come out alike (one camera and
    // start, one URL): each download keeps a file of its own.
    void downloadsOfOneNameSideBySide_data()
    {
        QTest::addColumn<QByteArray>("disposition");
        QTest::newRow("attachment name") << QByteArray("attachment; filename=\"export.mkv\"");
        QTest::newRow("URL segment") << QByteArray();
    }

    void downloadsOfOneNameSideBySide()
    {
        QFETCH(QByteArray, disposition);
        DownloadFixture fixture;
        NamePrompts prompts;
        // The two paths differ but end in the same segment, so both downloads come out as
        // export.mkv with or without the header. The different letters show afterwards whose bytes
        // landed in which file.
        for (const QByteArray &which : {QByteArray("a"), QByteArray("b")}) {
            FakeReply reply{200, QByteArray(20000, which.at(0)), {}, 0};
            if (!disposition.isEmpty())
                reply.headers.append({"Content-Disposition", disposition});
            reply.pieceBytes = 1000;
            reply.pieceMs = 10;
            fixture.routes.setFile("/downloads/" + which + "/export.mkv", reply);
        }
        // Two managers are needed because one refuses a second download while it is busy.
        DownloadManager first;
        DownloadManager second;
        QSignalSpy firstDone(&first, &DownloadManager::finished);
        QSignalSpy secondDone(&second, &DownloadManager::finished);
        QVERIFY(first.download(fixture.single("/downloads/a/export.mkv"), fixture.folder.path()));
        QVERIFY(second.download(fixture.single("/downloads/b/export.mkv"), fixture.folder.path()));
        QTRY_VERIFY_WITH_TIMEOUT(firstDone.count() == 1 && secondDone.count() == 1, 10000);
        QCOMPARE(fixture.entries(), QStringList({"export-1.mkv", "export.mkv"}));
        // Which of the two gets the plain name depends on timing, so the contents are compared as
        // a set. Each file must be whole and from a single source.
        const QSet<QByteArray> contents{fixture.read("export.mkv"), fixture.read("export-1.mkv")};
        QCOMPARE(contents, QSet<QByteArray>({QByteArray(20000, 'a'), QByteArray(20000, 'b')}));
    }

    // A file that took the name while the download ran is never replaced.
    void aNameTakenDuringTheTransferIsKept()
    {
        DownloadFixture fixture;
        NamePrompts prompts;
        fixture.serveTrickled(10);
        DownloadManager manager;
        QSignalSpy progress(&manager, &DownloadManager::progress);
        QSignalSpy finished(&manager, &DownloadManager::finished);
        manager.download(fixture.single(), fixture.folder.path());
        QVERIFY(progress.wait(5000));
        // The name is the download's from its first bytes on.
        QVERIFY(QFileInfo::exists(fixture.folder.filePath("export.mkv")));
        // The reserved file on disk is what makes the name count as taken, so any other search for
        // a free name moves on to export-1.mkv.
        QCOMPARE(DownloadFileName::freePath(fixture.folder.path(), "export.mkv"),
                 fixture.folder.filePath("export-1.mkv"));
        // Removing the reservation and putting another file in its place is what a different
        // program could do during the transfer. The manager must notice this when it gives the
        // finished file its name.
        QFile::remove(fixture.folder.filePath("export.mkv"));
        fixture.write("export.mkv", "another program's file");
        QVERIFY(finished.wait(10000));
        QCOMPARE(fixture.read("export.mkv"), QByteArray("another program's file"));
        QCOMPARE(fixture.read("export-1.mkv"), QByteArray(20000, 'x'));
        QCOMPARE(fixture.entries(), QStringList({"export-1.mkv", "export.mkv"}));
        // The new name is already chosen when the prompt opens. value(0) gives an empty pair if
        // nothing was asked, so the test fails here instead of crashing.
        QCOMPARE(prompts.asked.value(0).second, QString("export-1.mkv"));
    }

    void destinationThatCannotBeCreatedStopsTheTransfer()
    {
        DownloadFixture fixture;
        NamePrompts prompts;
        fixture.serve(QByteArray(1 << 20, 'x'));
        DownloadManager manager;
        QSignalSpy errors(&manager, &DownloadManager::error);
        QSignalSpy finished(&manager, &DownloadManager::finished);
        // Not even the superuser can create a file there.
        manager.download(fixture.single(), QStringLiteral("/proc"));
        QVERIFY(errors.wait(5000));
        QCOMPARE(finished.count(), 0);
        QVERIFY(!manager.isBusy());

        // The same manager accepts a new download after an error. A missing folder is not refused
        // by the call itself, which returns true; it is reported later through the error signal,
        // and the folder is not created.
        QVERIFY(manager.download(fixture.single(), fixture.folder.filePath("missing")));
        QVERIFY(errors.wait(5000));
        QCOMPARE(errors.count(), 2);
    }

    void splitExportFileByFile()
    {
        DownloadFixture fixture;
        NamePrompts prompts;
        const OmVideo stale = fixture.multiple({"a.mkv", "b.mkv", "c.mkv"});
        DownloadManager manager;
        QSignalSpy finished(&manager, &DownloadManager::finished);
        QVERIFY(manager.download(stale, fixture.folder.path()));
        // Busy while the list of files is refreshed too.
        QVERIFY(!manager.download(stale, fixture.folder.path()));
        QVERIFY(finished.wait(5000));
        // The names are those of the refreshed export; old.mkv from the stale video appears
        // nowhere.
        QCOMPARE(fixture.entries(), QStringList({"a.mkv", "b.mkv", "c.mkv"}));
        QCOMPARE(fixture.read("b.mkv"), QByteArray("content of b.mkv"));
        QStringList asked;
        for (const FakeRequest &request : fixture.server.requests("/downloads/41"))
            asked << request.queryItem("fileName");
        // Each file is asked for once, in the order of the list.
        QCOMPARE(asked, QStringList({"a.mkv", "b.mkv", "c.mkv"}));
        // A split export that is not packed keeps the names given by the server, so there is
        // nothing to ask.
        QVERIFY(prompts.asked.isEmpty());
    }

    void splitExportRefreshFailures()
    {
        DownloadFixture fixture;
        NamePrompts prompts;
        DownloadManager manager;
        QSignalSpy errors(&manager, &DownloadManager::error);
        // A refresh that comes back without files is an error, even though the stale video still
        // lists one.
        const OmVideo stale = fixture.multiple({});
        manager.download(stale, fixture.folder.path());
        QVERIFY(errors.wait(5000));
        QCOMPARE(errors.last().first().toString(), QString("No record exist"));

        // Replaces the answer of the refresh, so the second attempt fails one step earlier, with
        // the server's own error text.
        fixture.routes.answer("GET", FakeExportRoutes::exportPath(41), 404, "{\"error\":\"export gone\"}");
        manager.download(stale, fixture.folder.path());
        QVERIFY(errors.wait(5000));
        QCOMPARE(errors.last().first().toString(), QString("export gone"));
        // Both attempts have to stop before any file is requested.
        QCOMPARE(fixture.server.count("/downloads/41"), 0);
    }

    void cancellingTheThirdFileRemovesTheWholeExport()
    {
        DownloadFixture fixture;
        NamePrompts prompts;
        const OmVideo stale = fixture.multiple({"a.mkv", "b.mkv", "c.mkv"});
        // Takes over the route set by multiple(): the first two files arrive at once, and the
        // third is slow enough to be cancelled halfway.
        fixture.server.route("GET", "/downloads/41", [](const FakeRequest &request) {
            const QString name = request.queryItem("fileName");
            FakeReply reply{200, name == "c.mkv" ? QByteArray(200000, 'c') : "done",
                            {{"Content-Disposition", "attachment; filename=\"" + name.toUtf8() + "\""}}, 0};
            if (name == "c.mkv") {
                reply.pieceBytes = 1000;
                reply.pieceMs = 20;
            }
            return reply;
        });
        DownloadManager manager;
        QSignalSpy cancelled(&manager, &DownloadManager::cancelled);
        QSignalSpy progress(&manager, &DownloadManager::progress);
        manager.download(stale, fixture.folder.path());
        // Progress counts the earlier files at the size of the current one. The first two are 4
        // bytes each and reach 8 at the most, while the third starts from 2 x 200000, so anything
        // above 400000 means that its bytes are arriving.
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(1).toLongLong() > 400000, 10000);
        // The third file holds its name while its bytes arrive beside it.
        QCOMPARE(fixture.entries(), QStringList({"a.mkv", "b.mkv", "c.mkv", "c.mkv.part"}));
        // The reserved name is an empty file until the transfer is complete; the bytes go to
        // c.mkv.part.
        QCOMPARE(fixture.read("c.mkv"), QByteArray());
        manager.cancel();
        // The signal may come from within cancel() or later from the event loop, and both are
        // accepted. Waiting alone would miss one already sent.
        QVERIFY(cancelled.count() == 1 || cancelled.wait(3000));
        // Files already finished go as well: a cancelled export leaves none of its parts.
        QCOMPARE(fixture.entries(), QStringList());
        QVERIFY(!manager.isBusy());
    }

    void destroyedDuringATransferLeavesNothing()
    {
        DownloadFixture fixture;
        NamePrompts prompts;
        FakeReply reply{200, QByteArray(200000, 'x'),
                        {{"Content-Disposition", "attachment; filename=\"export.mkv\""}}, 0};
        reply.pieceBytes = 1000;
        reply.pieceMs = 20;
        fixture.routes.setFile("/downloads/41", reply);
        // Created on the heap so that it can be deleted in the middle of the transfer, which at
        // 200 pieces lasts about four seconds.
        auto *manager = new DownloadManager;
        QSignalSpy progress(manager, &DownloadManager::progress);
        manager->download(fixture.single(), fixture.folder.path());
        // Waiting for progress makes sure that files exist on disk by now; otherwise an empty
        // folder would prove nothing.
        QVERIFY(progress.wait(5000));
        delete manager;
        // Lets events still queued for the deleted manager run, since one of them could create a
        // file again.
        QTest::qWait(100);
        QCOMPARE(fixture.entries(), QStringList());
    }

    void singleFilePackedWithThePassword()
    {
        DownloadFixture fixture;
        NamePrompts prompts;
        // Takes the archive's name, not the video's: the number has to appear in the archive,
        // while the entry inside stays export.mkv.
        fixture.write("export.mkv.zip", "an older archive");
        fixture.serve("recorded video");
        DownloadManager manager;
        manager.zipPassword = QStringLiteral("Secr3t!pass");
        QSignalSpy finished(&manager, &DownloadManager::finished);
        manager.download(fixture.single(), fixture.folder.path());
        QVERIFY(finished.wait(5000));
        // The unpacked video is gone once the archive holds it.
        QCOMPARE(fixture.entries(), QStringList({"export-1.mkv.zip", "export.mkv.zip"}));
        QCOMPARE(fixture.read("export.mkv.zip"), QByteArray("an older archive"));
        // The password serves one download only; the caller has to set it again for the next.
        QVERIFY(manager.zipPassword.isEmpty());

        const QString archive = fixture.folder.filePath("export-1.mkv.zip");
        bool ok = false;
        QCOMPARE(unpack(archive, "export.mkv", "Secr3t!pass", &ok), QByteArray("recorded video"));
        QVERIFY(ok);
        // Compares the content and not ok, because the point is that a wrong password does not
        // give up the video.
        QVERIFY(unpack(archive, "export.mkv", "wrong", &ok) != QByteArray("recorded video"));
        int exitCode = -1;
        QCOMPARE(unzipTool(archive, "export.mkv", "Secr3t!pass", &exitCode), QByteArray("recorded video"));
        QCOMPARE(exitCode, 0);
        unzipTool(archive, "export.mkv", "wrong", &exitCode);
        QVERIFY(exitCode != 0);
    }

    void renameNeverTakesAnotherFile()
    {
        DownloadFixture fixture;
        NamePrompts prompts;
        fixture.write("taken.mkv", "someone else's");
        fixture.serve("recorded video");
        // The first answer names a file that exists, so the prompt comes again with that name in
        // its label. The null answer then cancels it, and the download keeps the name it already
        // had.
        prompts.answers = QStringList({"taken.mkv", QString()});
        DownloadManager manager;
        manager.zipPassword = QStringLiteral("Secr3t!pass");
        QSignalSpy finished(&manager, &DownloadManager::finished);
        manager.download(fixture.single(), fixture.folder.path());
        QVERIFY(finished.wait(5000));
        QCOMPARE(prompts.asked.size(), 2);
        QVERIFY(prompts.asked.at(1).first.contains("taken.mkv"));
        QCOMPARE(fixture.read("taken.mkv"), QByteArray("someone else's"));
        // Cancelling the prompt does not cancel the packing, so the video still ends up in
        // export.mkv.zip.
        QCOMPARE(fixture.entries(), QStringList({"export.mkv.zip", "taken.mkv"}));
        bool ok = false;
        QCOMPARE(unpack(fixture.folder.filePath("export.mkv.zip"), "export.mkv", "Secr3t!pass", &ok),
                 QByteArray("recorded video"));
    }

    void typedNamesStayInTheFolder()
    {
        DownloadFixture fixture;
        NamePrompts prompts;
        fixture.serve("recorded video");
        // A typed name is cleaned like one from the server: the leading dots go and the slash
        // becomes an underscore.
        prompts.answers = QStringList({"../outside.mkv"});
        DownloadManager manager;
        QSignalSpy finished(&manager, &DownloadManager::finished);
        manager.download(fixture.single(), fixture.folder.path());
        QVERIFY(finished.wait(5000));
        QCOMPARE(fixture.entries(), QStringList({"_outside.mkv"}));
        QVERIFY(!QFile::exists(fixture.folder.path() + "/../outside.mkv"));
    }

    void splitExportPackedUnderTheTypedName()
    {
        DownloadFixture fixture;
        NamePrompts prompts;
        const OmVideo stale = fixture.multiple({"a.mkv", "b.mkv"});
        prompts.answers = QStringList({"gate.zip"});
        DownloadManager manager;
        manager.zipPassword = QStringLiteral("Secr3t!pass");
        QSignalSpy finished(&manager, &DownloadManager::finished);
        manager.download(stale, fixture.folder.path());
        QVERIFY(finished.wait(5000));
        // Only the archive's name is asked for, not one for each file. The proposal comes from the
        // last file, b.mkv.
        QCOMPARE(prompts.asked, (QList<QPair<QString, QString>>{{"Zip File Name :", "b.zip"}}));
        // Both parts have been removed after packing, and the typed name already ends in .zip, so
        // none is added.
        QCOMPARE(fixture.entries(), QStringList({"gate.zip"}));
        bool ok = false;
        QCOMPARE(unpack(fixture.folder.filePath("gate.zip"), "a.mkv", "Secr3t!pass", &ok),
                 QByteArray("content of a.mkv"));
        QVERIFY(ok);
        int exitCode = -1;
        QCOMPARE(unzipTool(fixture.folder.filePath("gate.zip"), "b.mkv", "Secr3t!pass", &exitCode),
                 QByteArray("content of b.mkv"));
        QCOMPARE(exitCode, 0);
    }

    void cancelledZipPromptKeepsTheFiles()
    {
        DownloadFixture fixture;
        NamePrompts prompts;
        const OmVideo stale = fixture.multiple({"a.mkv"});
        // A null answer cancels the prompt. The download still finishes, and the files stay
        // unpacked under their own names, since throwing them away would lose a complete transfer.
        prompts.answers = QStringList({QString()});
        DownloadManager manager;
        manager.zipPassword = QStringLiteral("Secr3t!pass");
        QSignalSpy finished(&manager, &DownloadManager::finished);
        manager.download(stale, fixture.folder.path());
        QVERIFY(finished.wait(5000));
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(fixture.entries(), QStringList({"a.mkv"}));
    }

    void packerNeverLeavesAHalfArchive()
    {
        QTemporaryDir folder;
        QFile present(folder.filePath("a.mkv"));
        QVERIFY(present.open(QIODevice::WriteOnly));
        present.write("a");
        // Closed first so that the byte is on disk before the packer reads the file.
        present.close();
        QString error;
        const QString archive = folder.filePath("out.zip");
        // The first file can be packed and the second is missing, so the failure comes with the
        // archive already begun. The packer has to remove it and leave the source file alone.
        QVERIFY(!ZipPacker::pack({present.fileName(), folder.filePath("missing.mkv")}, archive,
                                 "pw", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(archive));
        QVERIFY(QFile::exists(present.fileName()));

        QVERIFY(ZipPacker::pack({present.fileName()}, archive, "pw", &error));
        // An archive that already exists is refused, not overwritten. The check below shows that
        // the first one is still readable afterwards.
        QVERIFY(!ZipPacker::pack({present.fileName()}, archive, "pw", &error));
        bool ok = false;
        QCOMPARE(unpack(archive, "a.mkv", "pw", &ok), QByteArray("a"));
    }

    void aDownloadUnderWayIsJournalled()
    {
        DownloadFixture fixture;
        NamePrompts prompts;
        fixture.serveTrickled(20);
        DownloadManager manager;
        QSignalSpy finished(&manager, &DownloadManager::finished);
        QVERIFY(manager.download(fixture.single(), fixture.folder.path()));
        // Listed while its bytes arrive: a crash now leaves what the next start can find.
        const QString reserved = fixture.folder.filePath("export.mkv");
        // The entry is polled for because the name is reserved only once the reply has begun to
        // arrive.
        QTRY_VERIFY_WITH_TIMEOUT(journalled().contains(reserved), 5000);
        QVERIFY(finished.wait(10000));
        // The entry has to be gone by the time finished is emitted; otherwise the next start would
        // take a complete file for a leftover.
        QVERIFY(!journalled().contains(reserved));
        QCOMPARE(fixture.read("export.mkv"), QByteArray(20000, 'x'));
    }

    // A journal that cannot be written is told as a failed save of the shared files is, and
    // said again once it is written.
    void anUnwritableJournalIsTold()
    {
        QTemporaryDir folder;
        // A journal in a folder of its own, so the one shared by the downloads of this process is
        // not touched.
        DownloadJournal journal(folder.path());
        QSignalSpy failed(StoreWrites::instance(), &StoreWrites::fileWriteFailed);
        QSignalSpy written(StoreWrites::instance(), &StoreWrites::fileWritten);
        // A folder stands where the journal goes: the journal cannot take its place.
        QVERIFY(QDir(folder.path()).mkdir(QFileInfo(journal.path()).fileName()));
        // Has to be set before the call that logs the warning. It also makes the test fail if the
        // warning never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("The journal of the downloads .* could not be written"));
        QVERIFY(!journal.add(folder.filePath("first.mkv"), folder.filePath("first.mkv.part")));
        QCOMPARE(failed.size(), 1);
        // The failure signal carries the path of the file and then a reason, which must not be
        // blank.
        QCOMPARE(failed.at(0).at(0).toString(), journal.path());
        QVERIFY(!failed.at(0).at(1).toString().isEmpty());
        QVERIFY(written.isEmpty());

        QVERIFY(QDir(journal.path()).removeRecursively());
        QVERIFY(journal.add(folder.filePath("second.mkv"), folder.filePath("second.mkv.part")));
        // The count is still one, so the second add() raised no new failure, and the success is
        // told exactly once.
        QCOMPARE(failed.size(), 1);
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.at(0).at(0).toString(), journal.path());
    }

    void aFileNotOnTheDiskIsAFailedDownload()
    {
        DownloadFixture fixture;
        NamePrompts prompts;
        fixture.serveTrickled(20);
        DownloadManager manager;
        QSignalSpy finished(&manager, &DownloadManager::finished);
        QSignalSpy error(&manager, &DownloadManager::error);
        QVERIFY(manager.download(fixture.single(), fixture.folder.path()));
        // The partial file's descriptor comes to stand for a pipe, which takes the bytes as a
        // file would but can never be synced to a disk.
        const QString partial = fixture.folder.filePath("export.mkv.part");
        int descriptor = -1;
        // The assignment inside the condition is intended: the macro repeats it until the manager
        // has opened the partial file, and the number found is kept for the calls below.
        QTRY_VERIFY_WITH_TIMEOUT((descriptor = openDescriptorOf(partial)) >= 0, 5000);
        int pipe[2];
        QCOMPARE(::pipe2(pipe, O_CLOEXEC), 0);
        ::fcntl(pipe[1], F_SETPIPE_SZ, 1 << 20);
        // From here the manager's descriptor number leads to the pipe, and its file object does
        // not know. The pipe was enlarged to 1 MiB so that all 20000 bytes fit although nobody
        // reads them. The extra write end can then be closed, as the descriptor keeps the pipe
        // open.
        QVERIFY(::dup2(pipe[1], descriptor) == descriptor);
        ::close(pipe[1]);

        // The read end stays open until the error has arrived. Closed earlier, the writes
        // themselves would fail, and the test would no longer reach the sync.
        QVERIFY(error.wait(10000));
        ::close(pipe[0]);
        QCOMPARE(finished.count(), 0);
        QVERIFY2(error.first().first().toString().contains("could not be saved"),
                 qPrintable(error.first().first().toString()));
        // Never shown as finished, and nothing of it left.
        QCOMPARE(fixture.entries(), QStringList());
    }

};

// Runs before main() and stores only a factory, so the test object itself is not built until that
// factory is called.
EXPORTS_SUITE(TestDownloadManager);

#include "tst_downloadmanager.moc"
