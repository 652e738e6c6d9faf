/*
 * Drives the window of protected recordings and its rows from the outside: widgets are found by
 * object name, clicked, and judged by their state and by what the fake servers received.
 * ProtectsCluster sets up a master and a node on separate HTTP servers, so the request counts tell
 * which of them was asked. A search ends with the loaded signal, on which most tests wait before
 * they look at items(). Message boxes are answered by a ModalDriver, whose actions are queued
 * before the click that opens the box. Row tests skip the window and build a single row from a
 * parsed record.
 */
#include "exportssuites.h"
#include "modaldriver.h"
#include "profilestoretest.h"
#include "serverfixture.h"

#include "core/appstate.h"
#include "exports/exportsserver.h"
#include "exports/protectswindow.h"
#include "exports/protectswindowitem.h"
#include "fakecameras.h"
#include "model/exports/v11protects.h"
#include "model/exports/v12protects.h"
#include "profiles/profilesettings.h"

#include <QDataStream>
#include <QItemSelectionModel>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QSignalSpy>
#include <QToolButton>
#include <QUuid>
#include <QtTest>

#include <memory>

namespace {

// The connection is the parent and so deletes the object; callers need not keep the pointer. As in
// the window itself, the object is afterwards reached through connection->protects().
V11Protects *makeProtects(FakeConnection *connection, int version)
{
    V11Protects *protects = version == 2 ? new V12Protects(connection, connection)
                                         : new V11Protects(connection, connection);
    connection->setProtects(protects);
    return protects;
}

// A complete recording of one hour on the given camera, of type "r" unless the extra fields
// replace it.
QJsonObject precord(int cameraId, const QJsonObject &extra = {})
{
    QJsonObject object{{"cameraId", cameraId},
                       {"type", "r"},
                       {"from", "2024-03-01T10:00:00.000Z"},
                       {"to", "2024-03-01T11:00:00.000Z"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// The periods last 2 and 5 minutes, which the drag test expects as 120 and 300 seconds. The markup
// in the first comment is there to check that it is escaped when shown.
const QJsonArray twoPeriods{
    QJsonObject{{"from", "2024-03-01T10:10:00.000Z"}, {"to", "2024-03-01T10:12:00.000Z"},
                {"comment", "broken <b>fence</b>"}},
    QJsonObject{{"from", "2024-03-01T10:40:00.000Z"}, {"to", "2024-03-01T10:45:00.000Z"},
                {"comment", "van"}}};

// A master "Main" on one test server and its node "Annex" on another, each protecting
// recordings, cameras 3 and 7 on the master and 5 on the node.
struct ProtectsCluster : ServerFixture
{
    // The node's server must listen before its url() is passed on. Both servers start with an
    // empty list, so a search gets a readable answer even in tests that protect nothing.
    // Permissions 1 and 8 are two values for which the release buttons are shown.
    explicit ProtectsCluster(int version = 1) : version(version), nodeRoutes(&nodeServer)
    {
        nodeServer.listen();
        connection.setPermissions(1);
        makeProtects(&connection, version);
        connection.addCamera(3, "Gate");
        connection.addCamera(7, "Yard");
        node = connection.addNode("Annex", 2);
        // Requests made through the node reach its own server, so they do not count as requests to
        // the master.
        node->forwardTo(nodeServer.url());
        node->setPermissions(8);
        makeProtects(node, version);
        node->addCamera(5, "Dock");
        routes.setPrecords(version, {});
        nodeRoutes.setPrecords(version, {});
    }

    QList<FakeRequest> searches(const FakeHttpServer &on) const
    {
        return on.requests(FakeExportRoutes::precordsPath(version));
    }

    // The row of a record with two commented periods, on the master.
    std::unique_ptr<ProtectsWindowItem> row(const QJsonObject &extra = {})
    {
        // The record goes through the real parser, so the row sees the same structure that a
        // search would give it.
        QJsonObject object = precord(3, extra);
        object.insert("comments", twoPeriods);
        return std::make_unique<ProtectsWindowItem>(connection.protects()->parseRecord(object));
    }

    int version = 1;
    // Must stay declared before nodeRoutes, which takes its address: members are initialised in
    // the order of declaration and destroyed in reverse.
    FakeHttpServer nodeServer;
    FakeExportRoutes nodeRoutes;
    FakeConnection *node = nullptr;
};

// Adds to the current selection without clearing it. Names are compared with the displayed text,
// such as "Main/Gate", and a name that matches no row is passed over silently.
void selectCameras(ProtectsWindow &window, const QStringList &names)
{
    auto *list = window.findChild<QListView *>("cameras");
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        if (names.contains(index.data().toString()))
            list->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// The tests rely on the order of this list: entry 0 is the whole recording and entry i + 1 is
// period i.
QList<QLabel *> dragLabels(const QWidget &row)
{
    QList<QLabel *> labels;
    for (QLabel *label : row.findChildren<QLabel *>("drag"))
        labels.append(label);
    return labels;
}

// The list is captured by pointer and must still exist when the box opens. The modal widget has to
// be a QMessageBox that holds the given button, because the cast is unchecked and button() returns
// null for one that is absent.
ModalDriver::Action press(QMessageBox::StandardButton button, QStringList *texts = nullptr)
{
    return [button, texts](QWidget *modal) {
        auto *box = static_cast<QMessageBox *>(modal);
        // Read before the click, which closes the box.
        if (texts)
            *texts << box->text();
        box->button(button)->click();
    };
}

} // namespace

class TestProtectsWindow : public ProfileStoreTest
{
    Q_OBJECT

private slots:
    void versions_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("v1.1") << 1;
        QTest::newRow("v1.2") << 2;
    }

    void searchedServersFollowTheSelection_data() { versions_data(); }
    void searchedServersFollowTheSelection()
    {
        QFETCH(int, version);
        ProtectsCluster fixture(version);
        fixture.routes.setPrecords(version, {precord(3, {{"type", "a"}}), precord(7)});
        fixture.nodeRoutes.setPrecords(version, {precord(5)});
        ProtectsWindow window(&fixture.connection, true);
        // The spy can be attached after the window is built, since answers from the servers arrive
        // only once the event loop runs.
        QSignalSpy loaded(&window, &ProtectsWindow::loaded);
        QCOMPARE(window.servers().size(), 2);
        // One signal covers the whole search: it comes after both servers have answered, with the
        // rows of both in place.
        QTRY_COMPARE(loaded.count(), 1);
        QCOMPARE(window.items().size(), 3);
        // With no camera selected, the search carries no restriction at all.
        QCOMPARE(fixture.searches(fixture.server).first().query, QByteArray());
        QCOMPARE(fixture.searches(fixture.nodeServer).size(), 1);
        // The servers answer in any order.
        QStringList texts;
        const ProtectsWindowItem *alarm = nullptr;
        for (QWidget *widget : window.items()) {
            auto *item = qobject_cast<ProtectsWindowItem *>(widget);
            // Keeps the first two lines, camera name and kind of recording, and leaves out the
            // rest.
            texts << item->infoText().section("<br/>", 0, 1);
            if (item->video().parameter("type").toChar() == 'a')
                alarm = item;
        }
        texts.sort();
        QCOMPARE(texts, QStringList({"<b>Dock</b><br/>Regular recording sequence",
                                     "<b>Gate</b><br/>Alarm recording sequence",
                                     "<b>Yard</b><br/>Regular recording sequence"}));
        QVERIFY(alarm);
        // A record without periods has no "Comments" row.
        QVERIFY(alarm->findChildren<QLabel *>().size() == 1);

        // Cameras of the master only: the node is not asked.
        selectCameras(window, {"Main/Gate", "Main/Yard"});
        QVERIFY(loaded.wait(3000));
        // Both cameras travel in one parameter, their comma encoded as %2C. The two selection
        // steps lead to a single request, which the final count of 2 for this server confirms.
        QCOMPARE(fixture.searches(fixture.server).last().query, QByteArray("cameraId=3%2C7"));
        QCOMPARE(fixture.searches(fixture.nodeServer).size(), 1);
        QCOMPARE(window.items().size(), 2);

        // The node menu searches the node alone.
        ProtectsWindow nodeWindow(fixture.node, false);
        QCOMPARE(nodeWindow.servers().size(), 1);
        // The node's count goes from 1 to 2 while the master's stays at 2.
        QTRY_COMPARE(fixture.searches(fixture.nodeServer).size(), 2);
        QCOMPARE(fixture.searches(fixture.server).size(), 2);
    }

    void answersOfAnAbortedSearchAreIgnored()
    {
        ProtectsCluster fixture;
        fixture.server.route("GET", FakeExportRoutes::precordsPath(1),
                             FakeReply{200, QJsonDocument(QJsonObject{{"precords", QJsonArray{precord(3)}}}).toJson(),
                                       {}, 200});
        ProtectsWindow window(&fixture.connection, false);
        QSignalSpy loaded(&window, &ProtectsWindow::loaded);
        // The constructor has already started a search, so these calls make three in a row. Each
        // one replaces the search before it, and only the last may report.
        window.doSearch();
        window.doSearch();
        QVERIFY(loaded.wait(3000));
        // Waits long enough for answers of the replaced searches to turn up; they must add neither
        // a second signal nor duplicate rows.
        QTest::qWait(400);
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(window.items().size(), 1);
    }

    void nothingFoundIsSaid_data() { versions_data(); }
    void nothingFoundIsSaid()
    {
        QFETCH(int, version);
        ProtectsCluster fixture(version);
        ProtectsWindow window(&fixture.connection, true);
        QSignalSpy loaded(&window, &ProtectsWindow::loaded);
        // isVisible() is true only if the ancestors are shown too, so the label cannot be checked
        // without showing the window.
        window.show();
        QTRY_COMPARE(loaded.count(), 1);
        QVERIFY(window.items().isEmpty());
        const auto *nothing = window.findChild<QLabel *>("noResults");
        QVERIFY(nothing);
        QVERIFY(nothing->isVisible());

        fixture.nodeRoutes.setPrecords(version, {precord(5)});
        window.doSearch();
        QVERIFY(loaded.wait(3000));
        QCOMPARE(window.items().size(), 1);
        // The same label is hidden again as soon as a later search finds something.
        QVERIFY(!nothing->isVisible());
    }

    void unreadableSearchAnswer_data() { versions_data(); }
    void unreadableSearchAnswer()
    {
        QFETCH(int, version);
        ProtectsCluster fixture(version);
        fixture.routes.setPrecords(version, {precord(3)});
        // Sent with status 200, so that only the content tells it from a real answer.
        fixture.nodeRoutes.answer("GET", FakeExportRoutes::precordsPath(version), 200,
                                  "<html><body>Gateway login</body></html>");
        ProtectsWindow window(&fixture.connection, true);
        QSignalSpy loaded(&window, &ProtectsWindow::loaded);
        window.show();
        // The search still counts as finished, with a single signal, although one of the two
        // servers gave an unusable answer.
        QTRY_COMPARE(loaded.count(), 1);
        // The master's record stays; the node's page is told, not taken for "nothing protected".
        QCOMPARE(window.items().size(), 1);
        auto *error = window.findChild<QLabel *>("searchError");
        QVERIFY(error);
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("The search on Annex failed: The server's answer could not be read."));
    }

    void releaseIsConfirmedAndHidesTheRow_data() { versions_data(); }
    void releaseIsConfirmedAndHidesTheRow()
    {
        QFETCH(int, version);
        ProtectsCluster fixture(version);
        const QString removePath = FakeExportRoutes::precordsPath(version) + "/0";
        fixture.routes.answer("DELETE", removePath, 500, "{\"error\":\"locked by an alarm\"}");
        fixture.routes.setPrecords(version, {precord(3, {{"comment", "kept"}})});
        ProtectsWindow window(&fixture.connection, false);
        QTRY_COMPARE(window.items().size(), 1);
        auto *row = qobject_cast<ProtectsWindowItem *>(window.items().first());
        QToolButton *release = row->findChild<QToolButton *>("deprotect");
        window.show();

        ModalDriver driver;
        // Cancelling the confirmation must leave the server untouched, which is why the count of
        // DELETE requests is checked to be 0.
        driver.then(press(QMessageBox::Cancel));
        release->click();
        QTest::qWait(100);
        QCOMPARE(fixture.server.count(removePath), 0);

        // A failure gives the row back, with the server's reason.
        QStringList texts;
        // Two boxes follow one click: the first asks for confirmation, the second reports the
        // failure, and only the second one's text is collected.
        driver.then(press(QMessageBox::Ok));
        driver.then(press(QMessageBox::Ok, &texts));
        release->click();
        QTRY_VERIFY(driver.done());
        QCOMPARE(texts, QStringList({"locked by an alarm"}));
        QVERIFY(row->isEnabled());
        QVERIFY(row->isVisible());
        // The cancelled click sent nothing, so the failed attempt is the only request so far.
        QCOMPARE(fixture.server.count(removePath), 1);

        fixture.routes.answer("DELETE", removePath, 200, "{}");
        driver.then(press(QMessageBox::Ok));
        release->click();
        // The row is disabled while the removal is under way, so it cannot be released twice; it
        // is hidden once the server has agreed.
        QVERIFY(!row->isEnabled());
        QTRY_VERIFY(row->isHidden());
        QVERIFY(row->isReleased());
        const FakeRequest sent = fixture.last(removePath);
        QCOMPARE(sent.queryItem("cameraId"), QString("3"));
        QCOMPARE(sent.queryItem("type"), QString("r"));
        // Gone until the next search, whatever the comment filter.
        auto *filter = window.findChild<QLineEdit *>("commentFilter");
        // "kept" is the comment of this very record, so the filter matches it, and clearing the
        // filter would show every ordinary row. A released row has to stay hidden in both cases.
        filter->setText("kept");
        filter->clear();
        QVERIFY(row->isHidden());
    }

    void periodRemoval_data() { versions_data(); }
    void periodRemoval()
    {
        QFETCH(int, version);
        ProtectsCluster fixture(version);
        fixture.routes.answer("DELETE", "/api/v1.2/precords/comment", 200, "{}");
        auto row = fixture.row();
        // The row has no parent and is shown as a window of its own, which the isVisible() checks
        // below need.
        row->show();
        QList<QToolButton *> releases = row->findChildren<QToolButton *>("deprotectPeriod");
        QCOMPARE(releases.size(), 2);
        QCOMPARE(row->findChildren<QToolButton *>("playPeriod").size(), 2);
        // Each button shows a glyph only: its tooltip says what it does.
        for (const QToolButton *button : row->findChildren<QToolButton *>())
            QVERIFY2(!button->toolTip().isEmpty(), qPrintable(button->objectName()));
        // Entry 0 is the whole recording, so entry 1 is the first period. Its comment must appear
        // as typed, with the tags turned into entities instead of being rendered.
        QLabel *periodLabel = dragLabels(*row).at(1);
        QVERIFY(periodLabel->text().contains("broken &lt;b&gt;fence&lt;/b&gt;"));

        QStringList texts;
        ModalDriver driver;
        driver.then(press(QMessageBox::Ok));
        // On v1.1 the confirmation is followed by a second box with the refusal, so one more
        // answer has to be queued or it would stay open.
        if (version == 1)
            driver.then(press(QMessageBox::Ok, &texts));
        releases.first()->click();
        QTRY_VERIFY(driver.done());
        // The row comes back to life after a refusal as well as after a success, since the rest of
        // the recording remains protected.
        QTRY_VERIFY(row->isEnabled());
        if (version == 1) {
            // Nothing is sent to a server that cannot do it, and the operator is told.
            QCOMPARE(texts, QStringList({"This server cannot remove a single protected period."}));
            QVERIFY(periodLabel->isVisible());
            QCOMPARE(fixture.server.requests().size(), 0);
            return;
        }
        QTRY_VERIFY(periodLabel->isHidden());
        // Only the release button and the label of the removed period go; it can still be played,
        // and the other period keeps its button.
        QVERIFY(releases.first()->isHidden());
        QVERIFY(row->findChildren<QToolButton *>("playPeriod").first()->isVisible());
        QVERIFY(releases.last()->isVisible());
        const FakeRequest sent = fixture.last("/api/v1.2/precords/comment");
        QCOMPARE(sent.method, QByteArray("DELETE"));
        QCOMPARE(sent.queryItem("from"), QString("2024-03-01T10:10:00.000Z"));
        // Removing one period does not release the recording that contains it.
        QVERIFY(!row->isReleased());
    }

    // Of the values tried, 1 and 8 each suffice on their own to show the buttons, while 0 and 4 do
    // not.
    void releaseButtonsFollowPermissions_data()
    {
        QTest::addColumn<int>("permissions");
        QTest::addColumn<bool>("shown");
        QTest::newRow("none") << 0 << false;
        QTest::newRow("administration") << 1 << true;
        QTest::newRow("live only") << 4 << false;
        QTest::newRow("sequence protection") << 8 << true;
    }

    void releaseButtonsFollowPermissions()
    {
        QFETCH(int, permissions);
        QFETCH(bool, shown);
        ProtectsCluster fixture;
        // Set before the row is built, so the test covers the permissions a row finds at its
        // creation.
        fixture.connection.setPermissions(permissions);
        auto row = fixture.row();
        const QList<QToolButton *> releases = row->findChildren<QToolButton *>("deprotect")
            + row->findChildren<QToolButton *>("deprotectPeriod");
        // One button for the whole recording and one for each of its two periods. They exist
        // whatever the permissions and are merely hidden.
        QCOMPARE(releases.size(), 3);
        // The row itself is not shown, so isVisible() would be false for all of them; isHidden()
        // tells whether a button was hidden explicitly.
        for (const QToolButton *button : releases)
            QCOMPARE(!button->isHidden(), shown);
        QCOMPARE(row->findChildren<QToolButton *>("play").size(), 1);
    }

    // Index -1 stands for the whole recording, 10:00 to 11:00 or 3600 seconds. Index 0 runs from
    // 10:10 to 10:12, which is 120 seconds, and index 1 from 10:40 to 10:45, which is 300.
    void dragPayloadCarriesTheInterval_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<int>("seconds");
        QTest::newRow("whole recording") << -1 << at(10) << 3600;
        QTest::newRow("first period") << 0 << at(10, 10) << 120;
        QTest::newRow("second period") << 1 << at(10, 40) << 300;
    }

    void dragPayloadCarriesTheInterval()
    {
        QFETCH(int, index);
        QFETCH(QDateTime, start);
        QFETCH(int, seconds);
        ProtectsCluster fixture;
        auto row = fixture.row();
        // Each label carries its index as a property, shifted by one against its place in the
        // list: label 0 holds -1.
        QCOMPARE(dragLabels(*row).at(index + 1)->property("index").toInt(), index);

        QDataStream in(row->dragPayload(index));
        QUuid rootId;
        // QDataStream stores no field names or types for these values, so the order and the
        // integer widths read here must match what dragPayload writes.
        qint32 nodeId = -1, cameraId = -1, duration = -1;
        bool hasTime = false;
        QDateTime time;
        QString extra;
        in >> rootId >> nodeId >> cameraId >> hasTime >> time >> duration >> extra;
        // A payload that is too short would set an error status, so this check comes before the
        // values are trusted.
        QCOMPARE(in.status(), QDataStream::Ok);
        QCOMPARE(cameraId, 3);
        // The recording is on the master, whose node id in the payload is 0.
        QCOMPARE(nodeId, 0);
        QVERIFY(hasTime);
        QCOMPARE(time, start);
        QCOMPARE(duration, seconds);

        // A camera the server does not list cannot be dragged.
        ProtectsWindowItem unknown(fixture.connection.protects()->parseRecord(precord(99)));
        QVERIFY(unknown.dragPayload(-1).isEmpty());
    }

    // A window shown again from the menu asks its servers again: a sequence protected meanwhile
    // is listed without Refresh.
    void shownAgainSearchesAgain()
    {
        ProtectsCluster fixture;
        ProtectsWindow::open(&fixture.connection, true);
        QPointer<ProtectsWindow> window;
        // The window is looked up among the application's top-level widgets, as the test gets no
        // pointer from open().
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<ProtectsWindow *>(widget))
                window = found;
        QVERIFY(window);
        auto *noResults = window->findChild<QLabel *>("noResults");
        // The label appears when the first search has ended with nothing, so the second open()
        // does not cut into a search still running.
        QTRY_VERIFY(noResults->isVisible());
        QCOMPARE(fixture.searches(fixture.server).size(), 1);

        fixture.routes.setPrecords(fixture.version, {precord(3)});
        ProtectsWindow::open(&fixture.connection, true);
        QTRY_COMPARE(fixture.searches(fixture.server).size(), 2);
        // The node is asked again too, not just the server whose list has changed.
        QTRY_COMPARE(fixture.searches(fixture.nodeServer).size(), 2);
        QTRY_COMPARE(window->items().size(), 1);
        QVERIFY(!noResults->isVisible());
        // Deleted before the fixture leaves scope, so the window does not outlive the connections
        // it shows.
        delete window;
    }

    void oneWindowPerConnection()
    {
        ProtectsCluster fixture;
        const auto windows = [] {
            QList<ProtectsWindow *> found;
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *window = qobject_cast<ProtectsWindow *>(widget))
                    found << window;
            return found;
        };
        ProtectsWindow::open(&fixture.connection, false);
        // The flag differs from the first call, yet the existing window is reused: there is one
        // window for a connection, not one for each flag.
        ProtectsWindow::open(&fixture.connection, true);
        QCOMPARE(windows().size(), 1);
        QCOMPARE(windows().first()->windowTitle(), QString("Main protects"));
        QPointer<ProtectsWindow> first = windows().first();
        first->close();
        // Closing also destroys the window, but not at once, so the test waits for the QPointer to
        // clear. Otherwise the next open() could meet the old window.
        QTRY_VERIFY(!first);
        ProtectsWindow::open(&fixture.connection, true);
        QCOMPARE(windows().size(), 1);
        // Two servers show that the new window was built with the flag of this call.
        QCOMPARE(windows().first()->servers().size(), 2);

        // A server without protected recordings opens nothing.
        FakeConnection bare(ServerFixture::serverRecord());
        // This connection was given no protects object, so the count of windows must stay at one.
        ProtectsWindow::open(&bare, false);
        QCOMPARE(windows().size(), 1);
        qDeleteAll(windows());
    }
};

EXPORTS_SUITE(TestProtectsWindow);

#include "tst_protectswindow.moc"
