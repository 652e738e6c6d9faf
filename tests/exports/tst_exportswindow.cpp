/*
 * Drives the exports window and its rows against fake HTTP servers, and judges them by the
 * requests received, the rows listed and the texts shown. A test usually sets the answers on the
 * fixture's routes first, because the window searches as soon as it is made, and then waits for
 * the loaded signal or a row count before it looks. Later searches come from doSearch(), from a
 * changed camera selection or from opening the window again. The row tests build an
 * ExportsWindowItem from readVideo() with no window around it, and answer its message boxes
 * through ModalDriver.
 */
#include "exportssuites.h"
#include "modaldriver.h"
#include "profilestoretest.h"
#include "serverfixture.h"

#include "core/appstate.h"
#include "exports/exportsserver.h"
#include "exports/exportswindow.h"
#include "exports/exportswindowitem.h"
#include "exports/resultlist.h"
#include "exports/rowdrag.h"
#include "exports/searchfilters.h"
#include "fakecameras.h"
#include "model/exports/v11exports.h"
#include "model/omcameraref.h"
#include "profiles/profilesettings.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// A master "Main" on one test server and its node "Annex" on another, each with its exports,
// cameras 3 and 7 on the master and 5 on the node.
struct ClusterFixture : ServerFixture
{
    ClusterFixture() : nodeRoutes(&nodeServer)
    {
        // The node's server has to listen before its url() is handed to forwardTo() below.
        nodeServer.listen();
        connection.setPermissions(1);
        masterExports = new V11Exports(&connection, &connection);
        connection.setExports(masterExports);
        connection.addCamera(3, "Gate");
        connection.addCamera(7, "Yard");
        node = connection.addNode("Annex", 2);
        node->forwardTo(nodeServer.url());
        // With 1 on the master and 8 here, both servers are searched. A test that needs the node
        // left out changes this value later.
        node->setPermissions(8);
        nodeExports = new V11Exports(node, node);
        node->setExports(nodeExports);
        node->addCamera(5, "Dock");
        // Both servers start with an empty list, so a test that cares about requests alone needs
        // no routes of its own.
        routes.setExports({});
        nodeRoutes.setExports({});
    }

    // The requests one server got for the list of exports, oldest first: the tests take the size
    // as the number of searches so far and last() as the newest query.
    QList<FakeRequest> searches(const FakeHttpServer &on) const
    {
        return on.requests(FakeExportRoutes::exportsPath());
    }

    // nodeServer stays above nodeRoutes: members are built in the order of their declaration, and
    // the routes are given the server's address.
    FakeHttpServer nodeServer;
    FakeExportRoutes nodeRoutes;
    FakeConnection *node = nullptr;
    V11Exports *masterExports = nullptr;
    V11Exports *nodeExports = nullptr;
};

// An export of camera 3 as the server would send it, with the fields of extra laid over it.
// insert() replaces a key that is already there, so {{"p100", 40}} sets that field whatever the
// base object holds.
QJsonObject exportWith(int id, const QJsonObject &extra)
{
    QJsonObject object = FakeExportRoutes::exportObject(id, 3, 100);
    for (auto it = extra.begin(); it != extra.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// Adds the named cameras to the selection and leaves what was selected before. Names are compared
// with the text the list shows, such as "Main/Gate" in a cluster window; a name that is not listed
// is passed over silently. Two names change the selection twice, which the window is expected to
// answer with one search.
void selectCameras(ExportsWindow &window, const QStringList &names)
{
    auto *list = window.findChild<QListView *>("cameras");
    QItemSelectionModel *selection = list->selectionModel();
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        if (names.contains(index.data().toString()))
            selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// The row at this place in items(), or null when the index is out of range, since value() then
// gives a null pointer. Index 0 is the first export listed from the server's answer, which is the
// lowest row on screen.
ExportsWindowItem *item(const ExportsWindow &window, int index)
{
    return qobject_cast<ExportsWindowItem *>(window.items().value(index));
}

} // namespace

// Each test builds its own fixture and window, so request counts start from zero. What tests do
// share is the application's list of top-level widgets, so a window made by ExportsWindow::open()
// has to be deleted by the test that opened it.
class TestExportsWindow : public ProfileStoreTest
{
    Q_OBJECT

private slots:
    void searchedServersFollowRightsAndSelection()
    {
        ClusterFixture fixture;
        ExportsWindow window(&fixture.connection, true);
        QSignalSpy loaded(&window, &ExportsWindow::loaded);
        QCOMPARE(window.servers().size(), 2);
        // One loaded signal stands for the whole search: it comes once although two servers were
        // asked.
        QTRY_COMPARE(loaded.count(), 1);
        QCOMPARE(fixture.searches(fixture.server).size(), 1);
        QCOMPARE(fixture.searches(fixture.nodeServer).size(), 1);
        QCOMPARE(fixture.searches(fixture.server).first().query, QByteArray());

        // Cameras of the master only: the node is not asked.
        selectCameras(window, {"Main/Gate", "Main/Yard"});
        // No doSearch() here: the changed selection starts the search by itself.
        QVERIFY(loaded.wait(3000));
        QCOMPARE(fixture.searches(fixture.server).size(), 2);
        // The ids of both master cameras go into one parameter, joined by a comma that is sent as
        // %2C.
        QCOMPARE(fixture.searches(fixture.server).last().query, QByteArray("cameraId=3%2C7"));
        QCOMPARE(fixture.searches(fixture.nodeServer).size(), 1);

        // A user with neither administration nor protection rights on the node.
        fixture.node->setPermissions(4);
        // With no camera selected the search goes back to the servers the user may see. The
        // master's count rises from 2 to 3 while the node's stays at 1, so the rights are read at
        // the search and not just when the window is made.
        window.findChild<QListView *>("cameras")->clearSelection();
        QVERIFY(loaded.wait(3000));
        QCOMPARE(fixture.searches(fixture.server).size(), 3);
        QCOMPARE(fixture.searches(fixture.nodeServer).size(), 1);
    }

    void nodeMenuSearchesTheNodeAlone()
    {
        ClusterFixture fixture;
        ExportsWindow window(fixture.node, false);
        QCOMPARE(window.servers().size(), 1);
        QTRY_COMPARE(fixture.searches(fixture.nodeServer).size(), 1);
        // A request that should not come cannot be waited for, so a stray one to the master gets a
        // moment to arrive before the count.
        QTest::qWait(50);
        QCOMPARE(fixture.searches(fixture.server).size(), 0);
        // The master's two cameras are left out as well: the single row is the node's own.
        QCOMPARE(window.findChild<QListView *>("cameras")->model()->rowCount(), 1);
    }

    void boundsHaveNoSecondsNorMilliseconds()
    {
        ClusterFixture fixture;
        ExportsWindow window(&fixture.connection, false);
        QSignalSpy loaded(&window, &ExportsWindow::loaded);
        QTRY_COMPARE(loaded.count(), 1);
        // Seconds and milliseconds are given on purpose: 10:15:42.123 has to be sent as
        // 10:15:00.000, turned from local time into UTC.
        const QDateTime after(QDate(2024, 2, 1), QTime(10, 15, 42, 123));
        window.findChild<QCheckBox *>("afterBox")->setChecked(true);
        window.findChild<QDateTimeEdit *>("after")->setDateTime(after);
        window.doSearch();
        QTRY_COMPARE(fixture.searches(fixture.server).size(), 2);
        const FakeRequest sent = fixture.searches(fixture.server).last();
        const QDateTime expected(QDate(2024, 2, 1), QTime(10, 15));
        QCOMPARE(sent.queryItem("from"), expected.toUTC().toString(Qt::ISODateWithMs));
        // The "before" box was not ticked, so its bound is left out of the query.
        QVERIFY(sent.queryItem("to").isEmpty());
    }

    void boundsKeepTheTimeOfDayTheyStartWith()
    {
        ClusterFixture fixture;
        // The clock is read on both sides of the constructor. If the minute turns in between, the
        // window may have taken either one, and both are accepted below.
        const QDateTime opening = QDateTime::currentDateTime();
        ExportsWindow window(&fixture.connection, false);
        const QDateTime opened = QDateTime::currentDateTime();
        QSignalSpy loaded(&window, &ExportsWindow::loaded);
        QTRY_COMPARE(loaded.count(), 1);
        // The start of the minute, taken on the moment: in the stretch of the night that the
        // clocks repeat when they go back, a time of day set anew can be resolved to either pass.
        const auto minuteOf = [](const QDateTime &time) {
            // Takes off the seconds and milliseconds as a duration: at 10:15:42.123 that is 42 *
            // 1000 + 123 = 42123 ms, which leaves 10:15:00.000 of the same pass.
            return time.addMSecs(-(time.time().second() * 1000 + time.time().msec())).toUTC().toString(Qt::ISODateWithMs);
        };
        // The window's time of day, whichever minute it was made in.
        const auto madeAt = [&](int days) {
            return QStringList{minuteOf(opening.addDays(days)), minuteOf(opened.addDays(days))};
        };

        // "After" starts a day before the window, "Before" at it.
        window.findChild<QCheckBox *>("afterBox")->setChecked(true);
        window.findChild<QCheckBox *>("beforeBox")->setChecked(true);
        window.doSearch();
        QTRY_COMPARE(fixture.searches(fixture.server).size(), 2);
        FakeRequest sent = fixture.searches(fixture.server).last();
        QVERIFY2(madeAt(-1).contains(sent.queryItem("from")), qPrintable(sent.queryItem("from")));
        QVERIFY2(madeAt(0).contains(sent.queryItem("to")), qPrintable(sent.queryItem("to")));

        // The operator steps the day of "After" by one (away from the month's end): its time of
        // day stays.
        auto *after = window.findChild<QDateTimeEdit *>("after");
        const QDate day = after->date();
        after->setCurrentSection(QDateTimeEdit::DaySection);
        // The key steps the section chosen above. Up to the 27th the day goes up, from the 28th on
        // it goes down, so the step never crosses the end of a month: the 27th becomes the 28th
        // and the 31st the 30th.
        QTest::keyClick(after, day.day() < 28 ? Qt::Key_Up : Qt::Key_Down);
        QCOMPARE(after->date(), day.addDays(day.day() < 28 ? 1 : -1));
        window.doSearch();
        QTRY_COMPARE(fixture.searches(fixture.server).size(), 3);
        sent = fixture.searches(fixture.server).last();
        // Each moment of that day whose clock reads the window's time of day: two in a repeated
        // stretch, as long as the zone's change, which the offsets on either side of the day tell.
        const auto passesOf = [&](const QTime &time) {
            const QDate date = after->date();
            // The moment Qt itself picks for this date and time comes first; the loop adds the
            // passes it may not have picked.
            QStringList passes{minuteOf(QDateTime(date, time))};
            for (const QDate &side : {date.addDays(-1), date.addDays(1)}) {
                // Say the clocks go back that night from +02:00 to +01:00. 02:30 is then tried
                // with the offset of the day before and of the day after, and both moments read
                // 02:30 locally.
                const QDateTime pass(date, time, Qt::OffsetFromUTC, QDateTime(side, time).offsetFromUtc());
                // Drops an offset that does not hold at this time. If the clocks went forward
                // earlier that day, 10:00 at the old offset reads 11:00 locally and is no match.
                // On a day without a change both sides give the same moment again, which does no
                // harm in a list that is just searched.
                if (pass.toLocalTime().date() == date && pass.toLocalTime().time() == time)
                    passes << minuteOf(pass);
            }
            return passes;
        };
        const QStringList changed = passesOf(opening.time()) + passesOf(opened.time());
        QVERIFY2(changed.contains(sent.queryItem("from")),
                 qPrintable(sent.queryItem("from") + QStringLiteral(" not in ") + changed.join(QLatin1Char(' '))));
    }

    void archivedNumbersAreLeftOut()
    {
        ClusterFixture fixture;
        // A number other than zero counts as archived, like true. Of the values 1, 0, false, 2 and
        // none at all, the exports with 0, false and none remain: ids 2, 3 and 5.
        fixture.routes.setExports({exportWith(1, {{"archived", 1}}), exportWith(2, {{"archived", 0}}),
                                   exportWith(3, {{"archived", false}}), exportWith(4, {{"archived", 2}}),
                                   exportWith(5, {})});
        ExportsWindow window(&fixture.connection, false);
        QTRY_COMPARE(window.items().size(), 3);
        // The row count may pass through 3 on its way up, so it is read again after a pause to
        // catch a row that should not be listed.
        QTest::qWait(50);
        QCOMPARE(window.items().size(), 3);
        QCOMPARE(item(window, 0)->video().parameter("id").toInt(), 2);
        QCOMPARE(item(window, 1)->video().parameter("id").toInt(), 3);
        QCOMPARE(item(window, 2)->video().parameter("id").toInt(), 5);
    }

    // A search that lists nothing says so, as the other windows' searches do; rows take the
    // words' place.
    void nothingFoundIsSaid_data()
    {
        QTest::addColumn<QJsonArray>("answer");
        QTest::addColumn<bool>("said");
        QTest::newRow("no exports") << QJsonArray() << true;
        QTest::newRow("every export archived")
            << QJsonArray{exportWith(1, {{"archived", 1}}), exportWith(2, {{"archived", true}})} << true;
        // One archived export beside one that is not: the row that remains is enough to keep the
        // words away.
        QTest::newRow("one to list") << QJsonArray{exportWith(1, {{"archived", 1}}), exportWith(2, {})} << false;
    }

    void nothingFoundIsSaid()
    {
        QFETCH(QJsonArray, answer);
        QFETCH(bool, said);
        ClusterFixture fixture;
        fixture.routes.setExports(answer);
        ExportsWindow window(&fixture.connection, false);
        QSignalSpy loaded(&window, &ExportsWindow::loaded);
        // The window has to be shown, since isVisible() is false for a label whose window is
        // hidden.
        window.show();
        QTRY_COMPARE(loaded.count(), 1);
        const auto *nothing = window.findChild<QLabel *>("noResults");
        QVERIFY(nothing);
        // The text is the same in all cases; whether the label is visible is what tells the user.
        QCOMPARE(nothing->isVisible(), said);
        QCOMPARE(nothing->text(), QStringLiteral("No results."));
        QCOMPARE(window.items().isEmpty(), said);

        // While the next search runs, nothing is said; its answer decides again.
        fixture.routes.setExports(said ? QJsonArray{exportWith(3, {})} : QJsonArray());
        window.doSearch();
        // Checked before the event loop runs again, so no answer can have come in yet.
        QVERIFY(!nothing->isVisible());
        QVERIFY(loaded.wait(3000));
        QCOMPARE(nothing->isVisible(), !said);
    }

    void archivedExportsAreLeftOutAndTheLastIsOnTop()
    {
        ClusterFixture fixture;
        fixture.routes.setExports({exportWith(1, {{"comment", "gate AB"}}),
                                   exportWith(2, {{"archived", true}}),
                                   exportWith(3, {{"comment", "yard ab"}}),
                                   exportWith(4, {{"comment", "door"}})});
        ExportsWindow window(&fixture.connection, false);
        QSignalSpy loaded(&window, &ExportsWindow::loaded);
        window.show();
        QTRY_COMPARE(window.items().size(), 3);
        QCOMPARE(item(window, 0)->video().parameter("id").toInt(), 1);
        QCOMPARE(item(window, 2)->video().parameter("id").toInt(), 4);
        // Rows get their positions when the layout runs, so pending events are handled before the
        // y values are compared.
        QCoreApplication::processEvents();
        // items() keeps the server's order, but the list shows it turned round: id 4, the last,
        // stands above id 1.
        QVERIFY(item(window, 2)->y() < item(window, 0)->y());

        // Upper and lower case count as the same: "ab" keeps "gate AB" and "yard ab" and hides
        // "door". The rows are hidden at once, with no search in between, and stay in items().
        window.findChild<QLineEdit *>("commentFilter")->setText("ab");
        QVERIFY(!item(window, 0)->isHidden());
        QVERIFY(!item(window, 1)->isHidden());
        QVERIFY(item(window, 2)->isHidden());
        window.findChild<QLineEdit *>("commentFilter")->clear();
        QVERIFY(!item(window, 2)->isHidden());

        // Each search replaces the rows.
        window.doSearch();
        QVERIFY(loaded.wait(3000));
        // Rows added to the old ones would make 6 here.
        QCOMPARE(window.items().size(), 3);
    }

    // With many exports the list, not the filters, takes the window's room: several rows show
    // whole at once.
    void manyResultsFillTheWindow()
    {
        ClusterFixture fixture;
        QJsonArray exports;
        for (int id = 1; id <= 12; ++id)
            exports << exportWith(id, {{"comment", "row"}});
        fixture.routes.setExports(exports);
        ExportsWindow window(&fixture.connection, false);
        window.show();
        QTRY_COMPARE(window.items().size(), 12);
        QCoreApplication::processEvents();
        const auto *list = window.findChild<ResultList *>();
        const auto *filters = window.findChild<SearchFilters *>();
        QVERIFY(list && filters);
        int whole = 0;
        for (const QWidget *row : window.items()) {
            // The row's rectangle is moved into the viewport's coordinates and has to lie inside
            // it completely, so a row cut off at the edge is not counted.
            if (list->viewport()->rect().contains(QRect(row->mapTo(list->viewport(), QPoint()), row->size())))
                ++whole;
        }
        QVERIFY2(whole >= 3, qPrintable(QStringLiteral("%1 rows whole in a list of %2 px").arg(whole).arg(list->height())));
        QVERIFY2(filters->height() < list->height(),
                 qPrintable(QStringLiteral("filters %1 px, results %2 px").arg(filters->height()).arg(list->height())));
    }

    void answersOfAnAbortedSearchAreIgnored()
    {
        ClusterFixture fixture;
        fixture.server.route("GET", FakeExportRoutes::exportsPath(),
                             FakeReply{200, QJsonDocument(QJsonObject{{"exports", QJsonArray{exportWith(1, {})}}}).toJson(),
                                       {}, 200});
        ExportsWindow window(&fixture.connection, false);
        QSignalSpy loaded(&window, &ExportsWindow::loaded);
        QSignalSpy loading(&window, &ExportsWindow::loading);
        // The window has already started a search when it was made, so these two calls make three
        // in a row, and each takes the place of the one before.
        window.doSearch();
        window.doSearch();
        QVERIFY(loaded.wait(3000));
        // Gives late answers of the first two searches time to come in. If they were used, there
        // would be more than one loaded signal or more than one row.
        QTest::qWait(400);
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(window.items().size(), 1);
    }

    void aFailedSearchIsNamedUntilTheNextSearch_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("reason");
        // The reason shown when the status is 200 but the body is not the expected object. An
        // error status with a readable body gives the server's own "error" text instead.
        const QString unreadable = QStringLiteral("The server's answer could not be read.");
        QTest::newRow("HTTP error") << 500 << QByteArray(R"({"error":"disk offline"})") << "disk offline";
        // Answers that say nothing about the exports are no "no exports" either.
        QTest::newRow("proxy page") << 200 << QByteArray("<html><body>Gateway login</body></html>") << unreadable;
        QTest::newRow("cut body") << 200 << QByteArray("{\"exports\":[{\"id\":1,\"came") << unreadable;
        QTest::newRow("empty body") << 200 << QByteArray() << unreadable;
        // This body is valid JSON, so parsing alone does not reveal it: an array is refused
        // because an object is expected.
        QTest::newRow("not an object") << 200 << QByteArray("[]") << unreadable;
    }

    void aFailedSearchIsNamedUntilTheNextSearch()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, reason);
        ClusterFixture fixture;
        fixture.routes.setExports({exportWith(1, {})});
        // The node alone fails, while the master answers with one export, so rows and an error
        // have to stand side by side.
        fixture.nodeRoutes.answer("GET", FakeExportRoutes::exportsPath(), status, body);
        ExportsWindow window(&fixture.connection, true);
        QSignalSpy loaded(&window, &ExportsWindow::loaded);
        window.show();
        // loaded also comes when one of the servers has failed, so waiting for it does not hang.
        QTRY_COMPARE(loaded.count(), 1);
        // The master's rows stay; the node's failure is told, not taken for "no exports".
        QCOMPARE(window.items().size(), 1);
        auto *error = window.findChild<QLabel *>("searchError");
        QVERIFY(error);
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("The search on Annex failed: %1").arg(reason));

        fixture.nodeRoutes.setExports({});
        window.doSearch();
        QVERIFY(loaded.wait(3000));
        QVERIFY(!error->isVisible());
        QVERIFY(error->text().isEmpty());
    }

    // A window shown again from the menu asks its server again: an export made meanwhile is
    // listed without Refresh.
    void shownAgainSearchesAgain()
    {
        ClusterFixture fixture;
        ExportsWindow::open(&fixture.connection, false);
        QPointer<ExportsWindow> window;
        // open() hands back no window, so the test finds it among the application's top-level
        // widgets.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<ExportsWindow *>(widget))
                window = found;
        QVERIFY(window);
        auto *noResults = window->findChild<QLabel *>("noResults");
        // The words appear after an answer, so this also waits for the first search to end before
        // the window is opened again.
        QTRY_VERIFY(noResults->isVisible());
        QCOMPARE(fixture.searches(fixture.server).size(), 1);

        fixture.routes.setExports({exportWith(4, {})});
        ExportsWindow::open(&fixture.connection, false);
        QTRY_COMPARE(fixture.searches(fixture.server).size(), 2);
        // The row turns up in the window found before, so the second open() used it again instead
        // of making another.
        QTRY_COMPARE(window->items().size(), 1);
        QVERIFY(!noResults->isVisible());
        // Deleted while the fixture's connection still exists, and so that
        // oneWindowPerConnection() does not count it.
        delete window;
    }

    void oneWindowPerConnection()
    {
        ClusterFixture fixture;
        // Counts the exports windows of the whole application, hidden ones too; each match adds 1.
        const auto windows = [] {
            int n = 0;
            for (QWidget *widget : QApplication::topLevelWidgets())
                n += qobject_cast<ExportsWindow *>(widget) != nullptr;
            return n;
        };
        ExportsWindow::open(&fixture.connection, false);
        ExportsWindow::open(&fixture.connection, false);
        QCOMPARE(windows(), 1);
        QPointer<ExportsWindow> first = qobject_cast<ExportsWindow *>(QApplication::activeWindow());
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *w = qobject_cast<ExportsWindow *>(widget))
                first = w;
        QVERIFY(first);
        first->close();
        // Closing also deletes the window, but not necessarily within close(), so the pointer is
        // polled until it is null.
        QTRY_VERIFY(!first);
        ExportsWindow::open(&fixture.connection, false);
        QCOMPARE(windows(), 1);

        // A server without exports opens nothing.
        FakeConnection bare(ServerFixture::serverRecord());
        ExportsWindow::open(&bare, false);
        QCOMPARE(windows(), 1);

        // A connection that goes away takes its window with it; a new one gets its own.
        {
            auto node = std::make_unique<FakeConnection>(ServerFixture::serverRecord());
            node->setExports(new V11Exports(node.get(), node.get()));
            node->forwardTo(fixture.server.url());
            ExportsWindow::open(node.get(), false);
            // One window for the fixture's connection and one for the node, which dies at the end
            // of this block.
            QCOMPARE(windows(), 2);
        }
        QTRY_COMPARE(windows(), 1);
        // The new connection may be given the address of the one just destroyed, so a window
        // remembered under the old address must not be taken for its own.
        auto again = std::make_unique<FakeConnection>(ServerFixture::serverRecord());
        again->setExports(new V11Exports(again.get(), again.get()));
        again->forwardTo(fixture.server.url());
        ExportsWindow::open(again.get(), false);
        QCOMPARE(windows(), 2);
        again.reset();
        QTRY_COMPARE(windows(), 1);
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<ExportsWindow *>(widget))
                delete widget;
    }

    void rowLabelAndButtons_data()
    {
        // Each row gives fields to lay over the export, a piece the label must contain, and
        // whether the download, generate and show buttons are enabled.
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("download");
        QTest::addColumn<bool>("generate");
        QTest::addColumn<bool>("show");
        QTest::newRow("generating") << QJsonObject{{"p100", 40}} << "<b>Gate &lt;b&gt;</b><br/>In progress 40%"
                                    << false << true << false;
        QTest::newRow("generated, no sums") << QJsonObject{{"p100", 100}, {"p100Sum", 0}} << "<br/>Regular"
                                            << true << true << false;
        QTest::newRow("sums in progress") << QJsonObject{{"p100Sum", 50}} << "<br/>Md5 In Progess 50"
                                          << true << false << false;
        // Finished sums switch the two checksum buttons over: generating ends and showing begins.
        QTest::newRow("sums done") << QJsonObject{{"p100Sum", 100}} << "<br/>gate" << true << false << true;
        QTest::newRow("alarm") << QJsonObject{{"type", "a"}} << "<br/>Alarm" << true << true << false;
        QTest::newRow("comment escaped") << QJsonObject{{"comment", "<i>x</i>"}} << "<br/>&lt;i&gt;x&lt;/i&gt;"
                                         << true << true << false;
        // A cleaned file can be neither downloaded nor summed.
        QTest::newRow("archived") << QJsonObject{{"archived", true}} << "<br/>Cleaned file - "
                                  << false << false << false;
    }

    void rowLabelAndButtons()
    {
        QFETCH(QJsonObject, extra);
        QFETCH(QString, line);
        QFETCH(bool, download);
        QFETCH(bool, generate);
        QFETCH(bool, show);
        ServerFixture fixture;
        // The camera's name holds markup, so the label has to show it escaped, as the "generating"
        // row expects.
        fixture.connection.addCamera(3, "Gate <b>");
        V11Exports exports(&fixture.connection, nullptr);
        ExportsWindowItem row(exports.readVideo(exportWith(9, extra)));
        QVERIFY2(row.labelText().contains(line), qPrintable(row.labelText()));
        QCOMPARE(row.findChild<QToolButton *>("download")->isEnabled(), download);
        // Cleaning follows the same condition as downloading, so both are compared with one
        // column.
        QCOMPARE(row.findChild<QToolButton *>("clean")->isEnabled(), download);
        QCOMPARE(row.findChild<QToolButton *>("generateMd5")->isEnabled(), generate);
        QCOMPARE(row.findChild<QToolButton *>("showMd5")->isEnabled(), show);
        // Playing stays possible in all the cases, even for an export in progress or a cleaned
        // one.
        QVERIFY(row.findChild<QToolButton *>("play")->isEnabled());
        // Each button shows a glyph only: its tooltip says what it does.
        for (const QToolButton *button : row.findChildren<QToolButton *>())
            QVERIFY2(!button->toolTip().isEmpty(), qPrintable(button->objectName()));
        // The alarm case alone sets a type; its label must not name the regular type as well.
        if (extra.contains("type"))
            QVERIFY(!row.labelText().contains("Regular"));
    }

    void dragThresholdAndPayload()
    {
        const int distance = QApplication::startDragDistance();
        // The horizontal and vertical distances are added and the sum has to exceed the threshold.
        // With a distance of 10, moves of 10 + 0 and 9 + 1 are still clicks, while 10 + 1 starts a
        // drag.
        QVERIFY(!RowDrag::isDragStart(QPoint(10, 10), QPoint(10 + distance, 10)));
        QVERIFY(!RowDrag::isDragStart(QPoint(10, 10), QPoint(10 + distance - 1, 11)));
        QVERIFY(RowDrag::isDragStart(QPoint(10, 10), QPoint(10 + distance, 11)));

        ServerFixture fixture;
        fixture.connection.addCamera(3, "Gate");
        const OmCamera camera = fixture.connection.cameras()->get(3, -1);
        const OmCameraRef ref = OmCameraRef::fromByteArray(RowDrag::payload(camera, at(10), at(10, 5)));
        QCOMPARE(ref.cameraId(), 3);
        QVERIFY(ref.hasTime());
        QCOMPARE(ref.time(), at(10));
        // The payload holds a start and a length rather than two times: five minutes become 300
        // seconds.
        QCOMPARE(ref.duration(), 300);
    }

    void cleaningAsksFirst()
    {
        ServerFixture fixture;
        fixture.connection.addCamera(3, "Gate");
        V11Exports *exports = new V11Exports(&fixture.connection, &fixture.connection);
        fixture.connection.setExports(exports);
        fixture.routes.acceptArchive(9);
        ExportsWindowItem row(exports->readVideo(exportWith(9, {})));
        ModalDriver driver;
        // The answer is queued before the click, so that the question finds it when it opens.
        driver.then([](QWidget *box) { static_cast<QMessageBox *>(box)->button(QMessageBox::Cancel)->click(); });
        row.findChild<QToolButton *>("clean")->click();
        QTest::qWait(100);
        // No request at all has gone out: cancelling sends nothing, and neither does building the
        // row.
        QCOMPARE(fixture.server.requests().size(), 0);

        driver.then([](QWidget *box) { static_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click(); });
        row.findChild<QToolButton *>("clean")->click();
        // The label changes after the server has accepted, so it is polled.
        QTRY_VERIFY(row.labelText().contains("Cleaned file"));
        QCOMPARE(fixture.last(FakeExportRoutes::exportPath(9)).method, QByteArray("PUT"));
        QVERIFY(!row.findChild<QToolButton *>("download")->isEnabled());
        QVERIFY(!row.findChild<QToolButton *>("generateMd5")->isEnabled());
        QVERIFY(row.findChild<QToolButton *>("play")->isEnabled());
    }

    void checksumRequests()
    {
        ServerFixture fixture;
        fixture.connection.addCamera(3, "Gate");
        V11Exports *exports = new V11Exports(&fixture.connection, &fixture.connection);
        fixture.connection.setExports(exports);
        // The first attempt is refused, to see the button recover before the successful one.
        fixture.routes.answer("GET", FakeExportRoutes::exportPath(9) + "/md5sum", 500, "{\"error\":\"busy\"}");
        ExportsWindowItem row(exports->readVideo(exportWith(9, {})));
        QToolButton *generate = row.findChild<QToolButton *>("generateMd5");
        QToolButton *show = row.findChild<QToolButton *>("showMd5");
        ModalDriver driver;
        driver.then([&driver](QWidget *box) {
            // The text is copied while the box is open, because the box may be gone by the time it
            // is compared.
            driver.seen << static_cast<QMessageBox *>(box)->text();
            static_cast<QMessageBox *>(box)->accept();
        });
        generate->click();
        // The button is off while the request runs, so a second click cannot ask twice. After the
        // failure it comes back for another try.
        QVERIFY(!generate->isEnabled());
        QTRY_VERIFY(driver.done());
        QTRY_VERIFY(generate->isEnabled());
        QCOMPARE(driver.seen, QStringList({"busy"}));

        fixture.routes.acceptMd5sum(9);
        generate->click();
        QTRY_VERIFY(show->isEnabled());

        // Sums asked for but not ready: said so, never an incomplete report.
        fixture.routes.answer("GET", FakeExportRoutes::exportPath(9), 200,
                              QJsonDocument(QJsonObject{{"export", exportWith(9, {{"p100Sum", 30}})}}).toJson());
        driver.then([&driver](QWidget *box) {
            driver.seen << static_cast<QMessageBox *>(box)->text();
            static_cast<QMessageBox *>(box)->accept();
        });
        // Showing asks the server for the export again: the row was ready to show its sums, but
        // the new answer says 30, and that is what the message reports.
        show->click();
        QTRY_VERIFY(driver.done());
        QVERIFY(driver.seen.last().contains("30%"));
    }
};

// There is no main() here: the suite runs from the one that goes through exportsSuites(), and its
// failures are added to those of the other suites.
EXPORTS_SUITE(TestExportsWindow);

#include "tst_exportswindow.moc"
