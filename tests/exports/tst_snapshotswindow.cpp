/*
 * Tests the snapshots window, its rows and the download of reports against two fake HTTP servers,
 * one for a master and one for its node. SnapshotsCluster builds both; a test sets the canned
 * answers first, because the window starts its first search by itself, and then waits for the
 * loaded signal or a visible change before it looks at rows, labels and recorded requests. Message
 * boxes, the folder chooser and the desktop's file opener are answered by hooks, so no test waits
 * for a person. The chooser and the opener are global and have to be reset after use.
 */
#include "exportssuites.h"
#include "modaldriver.h"
#include "profilestoretest.h"
#include "serverfixture.h"

#include "core/appstate.h"
#include "exports/folderchooser.h"
#include "exports/resultlist.h"
#include "exports/snapshotsserver.h"
#include "exports/snapshotswindow.h"
#include "exports/snapshotswindowitem.h"
#include "fakeauxroutes.h"
#include "fakecameras.h"
#include "model/v11snapshots.h"
#include "profiles/profilesettings.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// What the desktop was asked to open.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // The handler is registered for the whole process and is called by name, so the slot below
    // must stay a slot called open that takes a QUrl.
    UrlCatcher() { QDesktopServices::setUrlHandler("file", this, "open"); }
    // Gives file URLs back to the desktop's own handling for whatever runs next.
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler("file"); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

// Pads the minute to two digits: 5 gives 2024-03-01T10:05:00.000Z. Only 0 to 59 make a valid time.
QString timeAt(int minute)
{
    return QStringLiteral("2024-03-01T10:%1:00.000Z").arg(minute, 2, 10, QLatin1Char('0'));
}

// A snapshot taken at 10:minute, its id the minute.
QJsonObject snapshotAt(int minute, int cameraId = 3, const QString &report = QString())
{
    QJsonObject object = FakeAuxRoutes::snapshot(minute, cameraId, timeAt(minute));
    // Without a report the field is left out altogether instead of being sent empty.
    if (!report.isEmpty())
        object.insert("reportUrl", report);
    return object;
}

// Here count is the number of pages and current is zero-based: count 3 with current 1 is what the
// window shows as "2/3".
QByteArray page(const QJsonArray &snapshots, int count, int current)
{
    return QJsonDocument(QJsonObject{{"snapshots", snapshots},
                                     {"paging", QJsonObject{{"count", count}, {"current", current}}}})
        .toJson();
}

// A master "Main" (camera 3 "Gate") and its node "Annex" (camera 5 "Dock"), each on its own
// test server with its snapshots.
struct SnapshotsCluster : ServerFixture
{
    // The base class is built first, so its server already exists when aux takes the address.
    SnapshotsCluster() : aux(&server), nodeAux(&nodeServer)
    {
        nodeServer.listen();
        connection.setSnapshots(new V11Snapshots(&connection, &connection));
        connection.addCamera(3, "Gate");
        node = connection.addNode("Annex", 2);
        node->forwardTo(nodeServer.url());
        node->setAuthQuery(QUrlQuery("auth=t0k"));
        node->setSnapshots(new V11Snapshots(node, node));
        node->addCamera(5, "Dock");
        // Both servers start with a readable answer of one empty page, so a test that sets up one
        // of them gets no search error from the other.
        aux.setSnapshots({}, QJsonObject{{"count", 1}, {"current", 0}});
        nodeAux.setSnapshots({}, QJsonObject{{"count", 1}, {"current", 0}});
    }

    // Counts what the master was asked; searches sent to the node arrive at nodeServer and do not
    // show here.
    QList<FakeRequest> searches() const { return server.requests(FakeAuxRoutes::snapshotsPath()); }

    FakeAuxRoutes aux;
    // Must stay above nodeAux, which takes its address during construction.
    FakeHttpServer nodeServer;
    FakeAuxRoutes nodeAux;
    FakeConnection *node = nullptr;
};

// The minutes of the rows as they show, from the top.
QList<int> shownMinutes(const SnapshotsWindow &window)
{
    // The order of items() proves nothing about the screen, so the rows are sorted by where the
    // layout put them. Pending layout events must have been processed before this is called.
    QList<SnapshotsWindowItem *> rows = window.items();
    std::sort(rows.begin(), rows.end(), [](const QWidget *a, const QWidget *b) {
        // Both positions are mapped to the top-level window, which makes them comparable whatever
        // widgets lie between.
        return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
    });
    QList<int> minutes;
    for (const SnapshotsWindowItem *row : rows)
        minutes << row->snapshot().time().time().minute();
    return minutes;
}

} // namespace

class TestSnapshotsWindow : public ProfileStoreTest
{
    Q_OBJECT

private slots:
    void aFailedSearchIsTold_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("reason");
        const QString unreadable = QStringLiteral("The server's answer could not be read.");
        // The body is empty, so the reason can be taken only from the HTTP status.
        QTest::newRow("HTTP error") << 500 << QByteArray() << "Internal Server Error";
        // Answers that say nothing about the snapshots are no "no snapshots" either.
        QTest::newRow("proxy page") << 200 << QByteArray("<html><body>Gateway login</body></html>") << unreadable;
        QTest::newRow("cut body") << 200 << QByteArray("{\"snapshots\":[{\"id\":1,\"came") << unreadable;
        QTest::newRow("empty body") << 200 << QByteArray() << unreadable;
        // Valid JSON, unlike the rows above, but an array where an object is expected.
        QTest::newRow("not an object") << 200 << QByteArray("[]") << unreadable;
    }

    // Goes through a failure and a recovery in the same window: the error label has to appear with
    // the reason, then disappear once a later search succeeds.
    void aFailedSearchIsTold()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, reason);
        SnapshotsCluster cluster;
        cluster.aux.answer("GET", FakeAuxRoutes::snapshotsPath(), status, body);
        SnapshotsWindow window(&cluster.connection, false);
        QSignalSpy loaded(&window, &SnapshotsWindow::loaded);
        window.show();
        // Counting accepts a signal that has already arrived during show(), which a wait() started
        // here would miss.
        QTRY_COMPARE(loaded.count(), 1);
        QVERIFY(window.items().isEmpty());
        // Children are found by object name here and in the tests below, so renaming one in the
        // window breaks the tests at run time and not at compile time.
        auto *error = window.findChild<QLabel *>("searchError");
        QVERIFY(error);
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("The search on Main failed: %1").arg(reason));
        // With no paging information to go by, the label still has to read as one page.
        QCOMPARE(window.findChild<QLabel *>("page")->text(), QStringLiteral("1/1"));

        cluster.aux.setSnapshots({snapshotAt(1)}, QJsonObject{{"count", 1}, {"current", 0}});
        window.doSearch();
        // wait() needs a new emission, so the signal of the failed search cannot satisfy it.
        QVERIFY(loaded.wait(3000));
        QCOMPARE(window.items().size(), 1);
        QVERIFY(!error->isVisible());
    }

    // QtTest calls this after each test and data row, also after a failed one. The chooser set by
    // the download test refers to locals of that test, so it must not outlive it.
    void cleanup()
    {
        FolderChooser::setChooser(nullptr);
        ProfileStoreTest::cleanup();
    }

    void rowsShowInTheServersTimeOrder_data()
    {
        QTest::addColumn<bool>("includeNodes");
        QTest::addColumn<QList<int>>("shown");
        QTest::newRow("one server") << false << QList<int>{10, 20, 30};
        // The node's 15 and 25 must fall between the master's 10, 20 and 30; one server's rows
        // simply put after the other's would give 10, 20, 30, 15, 25.
        QTest::newRow("merged cluster") << true << QList<int>{10, 15, 20, 25, 30};
    }

    void rowsShowInTheServersTimeOrder()
    {
        QFETCH(bool, includeNodes);
        QFETCH(QList<int>, shown);
        SnapshotsCluster fixture;
        fixture.aux.setSnapshots({snapshotAt(10), snapshotAt(20), snapshotAt(30)},
                                 QJsonObject{{"count", 1}, {"current", 0}});
        // The node has snapshots in both data rows, so the row without nodes also proves that they
        // are left out.
        fixture.nodeAux.setSnapshots({snapshotAt(15, 5), snapshotAt(25, 5)},
                                     QJsonObject{{"count", 1}, {"current", 0}});
        SnapshotsWindow window(&fixture.connection, includeNodes);
        QSignalSpy loaded(&window, &SnapshotsWindow::loaded);
        window.show();
        QTRY_COMPARE(loaded.count(), 1);
        // Lets the layout place the new rows, whose positions are read next.
        QCoreApplication::processEvents();
        QCOMPARE(shownMinutes(window), shown);
        QCOMPARE(window.servers().size(), includeNodes ? 2 : 1);
        // The whole query is compared: the first page is number 0 and no other parameter goes with
        // it.
        QCOMPARE(fixture.searches().first().query, QByteArray("page=0"));

        // The comment filter hides rows, the check marks still reach them.
        window.findChild<QLineEdit *>("commentFilter")->setText("nothing like it");
        QVERIFY(std::all_of(window.items().cbegin(), window.items().cend(),
                            [](const QWidget *row) { return row->isHidden(); }));
        window.selectAll();
        QVERIFY(window.items().first()->isChecked());
    }

    // The window grows to its first rows, whole, and stays on the screen.
    void rowsShowWholeWithinTheScreen()
    {
        SnapshotsCluster fixture;
        fixture.aux.setSnapshots({snapshotAt(10), snapshotAt(20), snapshotAt(30)},
                                 QJsonObject{{"count", 1}, {"current", 0}});
        SnapshotsWindow window(&fixture.connection, false);
        QSignalSpy loaded(&window, &SnapshotsWindow::loaded);
        window.show();
        QTRY_COMPARE(loaded.count(), 1);
        QCoreApplication::processEvents();
        // frameGeometry() includes the title bar and borders, and availableGeometry() leaves out
        // the space kept for task bars, so the whole frame has to fit.
        QVERIFY(window.screen()->availableGeometry().contains(window.frameGeometry()));
        const auto *list = window.findChild<ResultList *>();
        QVERIFY(list);
        QCOMPARE(window.items().size(), 3);
        for (const SnapshotsWindowItem *row : window.items()) {
            // The row's rectangle in the coordinates of the visible part of the list; a row cut
            // off at the top or bottom by a single pixel fails.
            const QRect shown(row->mapTo(list->viewport(), QPoint()), row->size());
            QVERIFY2(list->viewport()->rect().contains(shown),
                     qPrintable(QString("row at %1 of %2 px in a list of %3 px")
                                    .arg(shown.y()).arg(shown.height()).arg(list->viewport()->height())));
        }

        // A window the operator has sized keeps his size through later searches.
        window.resize(window.width() - 40, window.height() - 60);
        // Read back instead of computed, because a minimum size may have limited the resize.
        const QSize chosen = window.size();
        window.doSearch();
        // The first signal belongs to the window's opening search, the second to the one just
        // started.
        QTRY_COMPARE(loaded.count(), 2);
        QCOMPARE(window.size(), chosen);
    }

    void pagesStopAtTheEnds()
    {
        SnapshotsCluster fixture;
        const QString path = FakeAuxRoutes::snapshotsPath();
        // One route for each page, told apart by the query. Page n holds a snapshot with id 10 +
        // n, so id 12 further down identifies the last page.
        for (int number = 0; number < 3; ++number)
            fixture.server.route("GET", path, 200, page({snapshotAt(10 + number)}, 3, number),
                                 "page=" + QByteArray::number(number));
        SnapshotsWindow window(&fixture.connection, false);
        QSignalSpy loaded(&window, &SnapshotsWindow::loaded);
        auto *label = window.findChild<QLabel *>("page");
        // The window is not shown in this test: its first search starts without show().
        QTRY_COMPARE(label->text(), QString("1/3"));
        window.previousPage();
        // A request that must not happen cannot be waited for, so a short fixed time passes before
        // the count.
        QTest::qWait(50);
        QCOMPARE(fixture.searches().size(), 1);

        window.nextPage();
        QTRY_COMPARE(label->text(), QString("2/3"));
        window.nextPage();
        QTRY_COMPARE(label->text(), QString("3/3"));
        QCOMPARE(window.items().first()->snapshot().id(), 12);
        window.nextPage();
        QTest::qWait(50);
        // One search for each of pages 0, 1 and 2; asking for a page beyond the last added none.
        QCOMPARE(fixture.searches().size(), 3);
        window.previousPage();
        QTRY_COMPARE(label->text(), QString("2/3"));
        // The label counts from 1 and the query from 0, so "2/3" goes with page=1.
        QCOMPARE(fixture.searches().last().query, QByteArray("page=1"));

        // Pages asked for before any answer are not undone by the aborted answers.
        window.nextPage();
        // Called before the event loop runs again, so no answer to the step forward can have come.
        // The page goes from 1 to 2 and back to 1.
        window.previousPage();
        QVERIFY(loaded.wait(3000));
        // Gives a late answer to the replaced search the chance to change the page before it is
        // checked.
        QTest::qWait(100);
        QCOMPARE(window.page(), 1);
        QCOMPARE(label->text(), QString("2/3"));

        // No count announced reads as one page.
        fixture.server.route("GET", path, 200, page({}, 0, 0), "page=0");
        // The window stands on page=1, whose route still announces 3 pages. Reading "1/1"
        // therefore also shows that Refresh went back to page=0.
        window.findChild<QPushButton *>("refresh")->click();
        QTRY_COMPARE(label->text(), QString("1/1"));
    }

    // The limit is 42 characters: 42 are shown whole, 43 lose the last one and gain "...".
    void rowTexts_data()
    {
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("shown");
        const QString fortyTwo(42, QLatin1Char('x'));
        QTest::newRow("none") << "" << "<i>No comment.</i>";
        QTest::newRow("42 characters") << fortyTwo << fortyTwo;
        QTest::newRow("43 characters") << fortyTwo + "y" << fortyTwo + "...";
        // 40 letters and "<b>" make 43 characters. The cut keeps 42, ending in "<b", and escaping
        // then gives "&lt;b". Escaping first could cut an entity in the middle.
        QTest::newRow("markup, cut before escaped") << QString(40, 'x') + "<b>" << QString(40, 'x') + "&lt;b...";
    }

    void rowTexts()
    {
        QFETCH(QString, comment);
        QFETCH(QString, shown);
        SnapshotsCluster fixture;
        // Gives camera 3 a name with markup in it; the label must show it escaped, between bold
        // tags of its own.
        fixture.connection.addCamera(3, "Gate <i>");
        OmSnapshot snapshot(&fixture.connection);
        snapshot.fromJson(snapshotAt(10));
        snapshot.setComment(comment);
        SnapshotsWindowItem row(snapshot);
        QCOMPARE(row.labelText(), "<b>Gate &lt;i&gt;</b><br/>01/03/2024 10:10<br>" + shown);
        // Each button shows a glyph only: its tooltip says what it does.
        for (const QToolButton *button : row.findChildren<QToolButton *>())
            QVERIFY2(!button->toolTip().isEmpty(), qPrintable(button->objectName()));
    }

    void thumbnailKeepsThePicturesShape_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("thumbnail");
        QTest::addColumn<QSize>("shown");
        // The row's 50 px are the height; the width follows the picture, at most twice the height.
        QTest::newRow("16:9") << QSize(320, 180) << QSize(88, 50) << QSize(88, 50);
        QTest::newRow("4:3") << QSize(320, 240) << QSize(66, 50) << QSize(66, 50);
        QTest::newRow("square") << QSize(64, 64) << QSize(50, 50) << QSize(50, 50);
        QTest::newRow("upright") << QSize(180, 320) << QSize(28, 50) << QSize(28, 50);
        // 800 * 50 / 200 would be 200 wide, so the width stops at 100 and the picture shrinks to
        // 25 high inside a label that keeps its 50.
        QTest::newRow("panorama") << QSize(800, 200) << QSize(100, 50) << QSize(100, 25);
    }

    void thumbnailKeepsThePicturesShape()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, thumbnail);
        QFETCH(QSize, shown);
        SnapshotsCluster fixture;
        QImage image(picture, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "PNG"));
        // Set before the row is built, as the row fetches its picture without being shown. The id
        // 10 of the snapshot gives the file name.
        fixture.server.route("GET", "/snapshots/10.jpg", 200, png);
        OmSnapshot snapshot(&fixture.connection);
        snapshot.fromJson(snapshotAt(10));
        SnapshotsWindowItem row(snapshot);
        QTRY_VERIFY(row.isImageShown());
        const auto *label = row.findChild<QLabel *>("image");
        QVERIFY(label);
        // The label and the pixmap in it are compared separately, because they differ when the
        // width limit applies.
        QCOMPARE(label->size(), thumbnail);
        QCOMPARE(label->pixmap().size(), shown);
    }

    // An empty warning means that the report is expected to open; otherwise the text is a part of
    // the warning to look for. The launcher row downloads with status 200 and must still not be
    // opened.
    void reports_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("desktopOpens");
        QTest::addColumn<QString>("warning");
        QTest::newRow("pdf") << "/reports/a.pdf" << 200 << true << "";
        QTest::newRow("error page") << "/reports/a.pdf" << 404 << true << "does not offer /reports/a.pdf (HTTP 404)";
        QTest::newRow("launcher") << "/reports/a.desktop" << 200 << true << "not opened: desktop";
        QTest::newRow("no application for it") << "/reports/a.pdf" << 200 << false
                                               << "No application of this desktop opens PDF files";
    }

    // Clicks the report button of a single row and follows the file: downloaded once, stored under
    // a readable name, then either handed to the desktop or explained in a warning, and removed
    // together with the row.
    void reports()
    {
        QFETCH(QString, report);
        QFETCH(int, status);
        QFETCH(bool, desktopOpens);
        QFETCH(QString, warning);
        const bool opened = warning.isEmpty();
        SnapshotsCluster fixture;
        fixture.server.route("GET", report, status, status == 200 ? "%PDF-1.4 report" : "<html>missing</html>");
        OmSnapshot snapshot(&fixture.connection);
        snapshot.fromJson(snapshotAt(10, 3, report));
        UrlCatcher desktop;
        // Stands for a desktop that refuses the file. In the other rows the opener is left alone
        // and an opened file ends up in UrlCatcher.
        if (!desktopOpens)
            SnapshotsWindowItem::setReportOpener([](const QUrl &) { return false; });
        // The opener is static, so it is reset even when a failing check returns early. The guard
        // needs a name: a temporary would run its reset at once.
        const auto restore = qScopeGuard([] { SnapshotsWindowItem::setReportOpener({}); });
        QStringList warnings;
        ModalDriver driver;
        if (!opened)
            driver.then([&warnings](QWidget *modal) {
                warnings << static_cast<QMessageBox *>(modal)->text();
                static_cast<QMessageBox *>(modal)->accept();
            });
        QString temporary;
        {
            // The row lives in this inner block so that its end can be observed; the path is kept
            // outside for the check after it.
            SnapshotsWindowItem row(snapshot);
            QSignalSpy downloaded(&row, &SnapshotsWindowItem::downloaded);
            row.findChild<QToolButton *>("showReport")->click();
            // The signal is expected for a failed download too, as the 404 row passes through
            // here.
            QVERIFY(downloaded.wait(3000));
            QTRY_VERIFY(opened ? desktop.opened.size() == 1 : driver.done());
            QCOMPARE(fixture.server.count(report), 1);
            // Server, camera, time as plain digits and the original file name: a snapshot of
            // 10:10:00 gives Main_Gate_20240301101000_a.pdf.
            QCOMPARE(row.reportFileName(), "Main_Gate_20240301101000_" + QFileInfo(report).fileName());
            temporary = row.reportPath();
            // An error page must not be kept as if it were the report, so there is no path in that
            // case.
            if (status != 200) {
                QVERIFY(temporary.isEmpty());
            } else {
                QFile copy(temporary);
                QVERIFY(copy.open(QIODevice::ReadOnly));
                QCOMPARE(copy.readAll(), QByteArray("%PDF-1.4 report"));
                // Kept apart from other users' files.
                QCOMPARE(QFileInfo(QFileInfo(temporary).path()).permissions() & (QFile::ReadOther | QFile::WriteOther),
                         QFile::Permissions());
            }
            if (opened)
                QCOMPARE(desktop.opened.first(), QUrl::fromLocalFile(temporary));
            else
                QVERIFY2(warnings.value(0).contains(warning), qPrintable(warnings.value(0)));
            // A button the warning names is one of the window's, under the name it reads.
            const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
            // Takes the first text in double quotes. When the report opened, value(0) is an empty
            // string, nothing matches and the check is skipped.
            const QRegularExpressionMatch named = quoted.match(warnings.value(0));
            if (named.hasMatch()) {
                SnapshotsWindow window(&fixture.connection, false);
                QStringList buttons;
                for (const QPushButton *button : window.findChildren<QPushButton *>())
                    buttons << button->text();
                QVERIFY2(buttons.contains(named.captured(1)), qPrintable(named.captured(1)));
            }
        }
        // The temporary copy goes with its row.
        if (!temporary.isEmpty())
            QVERIFY(!QFile::exists(temporary));
    }

    // Three reports, one for each outcome: good.pdf is copied, broken.pdf fails and there.pdf is
    // already in the folder. A second run then shows what is fetched again.
    void downloadOfTheCheckedReports()
    {
        SnapshotsCluster fixture;
        fixture.aux.setSnapshots({snapshotAt(10, 3, "/reports/good.pdf"),
                                  snapshotAt(20, 3, "/reports/broken.pdf"),
                                  snapshotAt(30, 3, "/reports/there.pdf")},
                                 QJsonObject{{"count", 1}, {"current", 0}});
        fixture.server.route("GET", "/reports/good.pdf", FakeReply{200, "good", {}, 150});
        fixture.server.route("GET", "/reports/broken.pdf", 500, "{\"error\":\"gone\"}");
        fixture.server.route("GET", "/reports/there.pdf", 200, "new");
        QTemporaryDir folder;
        // Has to be the very name the download would choose for the 10:30 snapshot, or the report
        // would not count as already there.
        QFile existing(folder.filePath("Main_Gate_20240301103000_there.pdf"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("old");
        existing.close();
        int asked = 0;
        // Answers with the temporary folder in place of a dialog and counts how often it was
        // asked.
        FolderChooser::setChooser([&](QWidget *) {
            ++asked;
            return folder.path();
        });
        SnapshotsWindow window(&fixture.connection, false);
        QSignalSpy loaded(&window, &SnapshotsWindow::loaded);
        window.show();
        QTRY_COMPARE(window.items().size(), 3);

        QStringList texts;
        ModalDriver driver;
        // Kept in a variable because one queued handler answers one box: it is queued again before
        // each download.
        const auto answer = [&texts](QWidget *modal) {
            texts << static_cast<QMessageBox *>(modal)->text();
            static_cast<QMessageBox *>(modal)->accept();
        };
        driver.then(answer);
        window.downloadSelected();
        QTRY_VERIFY(driver.done());
        QCOMPARE(texts, QStringList({"No selected report !"}));
        // With nothing checked the message comes first and the folder is not asked for.
        QCOMPARE(asked, 0);

        window.selectAll();
        driver.then(answer);
        window.downloadSelected();
        // Checked right after the call, before the event loop has run: the downloads are still
        // under way, and the progress bar has taken the place of the actions.
        QVERIFY(window.findChild<QProgressBar *>("progress")->isVisible());
        QVERIFY(!window.findChild<QWidget *>("actions")->isVisible());
        QTRY_VERIFY(driver.done());
        QCOMPARE(texts.last(), QString("Reports copied: 1, already in the folder and left as they were: 1, failed: 1."));
        QVERIFY(window.findChild<QWidget *>("actions")->isVisible());
        QVERIFY(!window.findChild<QProgressBar *>("progress")->isVisible());
        // The failed download must leave no file behind, not even an empty one, so two names are
        // expected for three reports.
        QStringList files = QDir(folder.path()).entryList(QDir::Files);
        files.sort();
        QCOMPARE(files, QStringList({"Main_Gate_20240301101000_good.pdf",
                                     "Main_Gate_20240301103000_there.pdf"}));
        // The server offers "new" for this report, so "old" proves that the existing file was not
        // overwritten.
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("old"));

        // The failed one is fetched again next time; the others are not.
        fixture.server.route("GET", "/reports/broken.pdf", 200, "fixed");
        driver.then(answer);
        window.downloadSelected();
        QTRY_VERIFY(driver.done());
        // Now good.pdf and there.pdf are both in the folder, which makes 2 left as they were, and
        // broken.pdf is the 1 copied.
        QCOMPARE(texts.last(), QString("Reports copied: 1, already in the folder and left as they were: 2, failed: 0."));
        QCOMPARE(fixture.server.count("/reports/good.pdf"), 1);
        // One failed request from the first run and the successful one from the second.
        QCOMPARE(fixture.server.count("/reports/broken.pdf"), 2);
    }

    // A window shown again from the menu asks its server again: a snapshot taken meanwhile is
    // listed without Refresh, where "No results." stood.
    void shownAgainSearchesAgain()
    {
        SnapshotsCluster fixture;
        SnapshotsWindow::open(&fixture.connection, false);
        // open() hands back no window here, so it is looked up among the top-level widgets. The
        // QPointer would turn null if hiding the window deleted it.
        QPointer<SnapshotsWindow> window;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<SnapshotsWindow *>(widget))
                window = found;
        QVERIFY(window);
        auto *noResults = window->findChild<QLabel *>("noResults");
        QTRY_VERIFY(noResults->isVisible());
        // The search of the first showing; the second open() has to raise this to 2.
        QCOMPARE(fixture.searches().size(), 1);

        fixture.aux.setSnapshots({snapshotAt(12)}, QJsonObject{{"count", 1}, {"current", 0}});
        window->hide();
        SnapshotsWindow::open(&fixture.connection, false);
        QTRY_COMPARE(fixture.searches().size(), 2);
        QTRY_COMPARE(window->items().size(), 1);
        QVERIFY(window->isVisible());
        QVERIFY(!noResults->isVisible());
        // A window made by open() does not end with this function, so it is deleted while the
        // connection it uses still exists.
        delete window;
    }

    void oneWindowPerConnectionAndFlag()
    {
        SnapshotsCluster fixture;
        // Looks the windows up afresh at each call, so every count reflects what is open at that
        // moment.
        const auto windows = [] {
            QList<SnapshotsWindow *> found;
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *window = qobject_cast<SnapshotsWindow *>(widget))
                    found << window;
            return found;
        };
        SnapshotsWindow::open(&fixture.connection, false);
        SnapshotsWindow::open(&fixture.connection, false);
        QCOMPARE(windows().size(), 1);
        // The same connection with the other flag gets a window of its own, next to the one the
        // first two calls share.
        SnapshotsWindow::open(&fixture.connection, true);
        QCOMPARE(windows().size(), 2);
        // This connection was given no snapshot service, so open() must not add a window for it
        // and the count stays at 2.
        FakeConnection bare(ServerFixture::serverRecord());
        SnapshotsWindow::open(&bare, true);
        QCOMPARE(windows().size(), 2);
        QCOMPARE(windows().first()->windowTitle(), QString("Main snapshots"));
        // Done before the fixture and its connection go out of scope.
        qDeleteAll(windows());
    }
};

EXPORTS_SUITE(TestSnapshotsWindow);

#include "tst_snapshotswindow.moc"
