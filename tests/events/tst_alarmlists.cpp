/*
 * Checks the live and the history alarm list, from the control line or history record that arrives
 * to the row, button, preview or command that comes of it. The fake master and node of one server
 * object serve the whole run; before each test the history routes, recorded requests, recorded
 * commands and the cap are set back. Live lines go through a helper that sends a marker alarm
 * behind them, so a test can tell that a line was handled even when it adds no row. History tests
 * set the route before the list asks and then read the recorded queries.
 */
#include "eventsuites.h"

#include "alarmserver.h"
#include "connection/omconnection.h"
#include "events/eventfilterproxymodel.h"
#include "events/eventlistitem.h"
#include "events/eventlistmodel.h"
#include "events/liveeventlistwidget.h"
#include "events/qtreeevent.h"
#include "events/searcheventlistwidget.h"
#include "model/omcameras.h"
#include "profiles/profilesettings.h"
#include "session/context.h"
#include "settledwaits.h"
#include "testserver.h"
#include "textroom.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

QString cell(const EventListWidget &list, int row, int column)
{
    const QStandardItem *item = list.model()->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

// The roles are stored on the item of column 0, whatever column is shown or selected. The row must
// exist.
QVariant role(const EventListWidget &list, int row, int role)
{
    return list.model()->item(row, 0)->data(role);
}

// The first row of the model that holds the camera's alarm at that time, or -1.
int rowOf(const EventListWidget &list, int cameraId, uint time)
{
    // Camera and start time together identify an alarm: lines about the same alarm repeat both,
    // while its state and acknowledgement may change.
    for (int row = 0; row < list.model()->rowCount(); ++row) {
        if (role(list, row, EventListItem::CameraIdRole).toInt() == cameraId
            && role(list, row, EventListItem::TimeRole).toUInt() == time)
            return row;
    }
    return -1;
}

// The button is a widget laid over the acknowledgement cell, column 4, and the view knows it by
// the proxy's index. Gives null when the row has no button.
QPushButton *acknowledgeButton(const EventListWidget &list, int row)
{
    const QModelIndex cell = list.proxy()->mapFromSource(list.model()->index(row, 4));
    return qobject_cast<QPushButton *>(list.view()->indexWidget(cell));
}

// A history page of `count` alarms of the camera, one minute apart, from `start` on.
QByteArray historyPage(int cameraId, const QDateTime &start, int count, int step = 60)
{
    // The records run forward in time, the newest last: 20 of them a minute apart end 1140 seconds
    // after the start. A list that shows the newest first has to sort them itself.
    QJsonArray alarms;
    for (int i = 0; i < count; ++i)
        alarms.append(AlarmServer::alarm(cameraId, start.addSecs(qint64(i) * step)));
    return AlarmServer::page(alarms);
}

// An open list takes a new cap into account when the next alarm arrives, as capEvictsOldestFirst()
// relies on.
void setCapacity(int capacity)
{
    ProfileSettings::current()->setValue(ProfileSettings::CapacityAlarmesLive, capacity);
}

} // namespace

// init() and cleanup() run around each test and around each row of a data-driven one. The server
// is shared, so whatever they do not set back stays for the next test.
class TestAlarmLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void lines_data();
    void lines();
    void repeatedAlarmUpdatesItsRow();
    void alarmsOfOneMinuteTellApart();
    void acknowledgeButtonShowsItsText_data();
    void acknowledgeButtonShowsItsText();
    void acknowledgementGoesToTheReportingNode();
    void acknowledgementShowsAtOnce();
    void acknowledgementNeedsTheChannel();
    void historyRowsTellStateAndAcknowledgement_data();
    void historyRowsTellStateAndAcknowledgement();
    void historyAlarmEndingUnacknowledgedSaysSo();
    void capEvictsOldestFirst();
    void livePreviewFollowsTheLastAlarm();
    void liveModeOff();
    void liveFirstHistoryPage();
    void historyRecordsOfLiveAlarmsAreSkipped();
    void historyPaging();
    void historyFailureKeepsOffset();
    void historyOneRequestAtATime();
    void newSearchDropsLateReplies();
    void cameraCriterion_data();
    void cameraCriterion();
    void dateCriterion();
    void openingARow();
    void criteriaFields();
    // Has to stay last: it takes the node out of the shared server and does not bring it back, and
    // other tests need the node.
    void acknowledgeAfterNodeLeft();

private:
    std::unique_ptr<LiveEventListWidget> liveList();
    // Pushes a line on the master's control channel, then a marker alarm of the Garage camera,
    // and waits until the marker has its row: the line has then been handled.
    void pushAndSettle(LiveEventListWidget &list, const QByteArray &line);

    std::unique_ptr<AlarmServer> m_server;
    // Start time of the last marker. It is raised before each use and not set back between tests,
    // so no two markers share a row, and it stays far below the 1700000000 used by the test
    // alarms, which keeps markers older than those.
    uint m_marker = 1600000000;
};

void TestAlarmLists::initTestCase()
{
    m_server = std::make_unique<AlarmServer>();
    QVERIFY(m_server->start());
}

void TestAlarmLists::init()
{
    // An empty history by default: lists ask both servers, and a page left from the test before
    // would add rows.
    for (FakeHttpServer *server : {&m_server->master, &m_server->nodeServer}) {
        server->route("GET", QString::fromLatin1(AlarmServer::HistoryPath), 200, AlarmServer::page({}));
        server->clearRequests();
    }
    m_server->masterControl.clearCommands();
    m_server->nodeControl.clearCommands();
    setCapacity(1000);
}

void TestAlarmLists::cleanup()
{
    // Runs even when a failed check has ended the test early, so a small cap cannot leak.
    setCapacity(1000);
}

void TestAlarmLists::cleanupTestCase()
{
    m_server.reset();
}

// A shown live list wired to the shared connections, owned by the caller. It asks both servers for
// a first history page by itself, so a test that wants records in it sets the route before calling
// this.
std::unique_ptr<LiveEventListWidget> TestAlarmLists::liveList()
{
    auto list = std::make_unique<LiveEventListWidget>(m_server->context);
    list->resize(800, 300);
    list->show();
    // Callers push their lines after this, when the list is listening to the connections.
    list->wireConnections();
    return list;
}

void TestAlarmLists::pushAndSettle(LiveEventListWidget &list, const QByteArray &line)
{
    const uint marker = ++m_marker;
    m_server->masterControl.push(line);
    // Sent on the same channel behind the line, so its row shows that the line was handled before
    // it. Each call therefore adds one row of camera 5, which the row counts in the tests include.
    m_server->masterControl.push("event alarm 5 0 " + QByteArray::number(marker) + " 1");
    // A timeout marks the test as failed but leaves only this helper, and the caller goes on.
    QTRY_VERIFY(rowOf(list, 5, marker) >= 0);
}

// The words of a line are: event, kind, camera, acknowledgement (0 none, 1 manual, 2 automatic),
// start time and state (1 alarm, 2 continued, 0 ended). After one more word comes the type, or for
// alarm-metadata the event id and the connector.
void TestAlarmLists::lines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("added");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<uint>("time");
    QTest::addColumn<QString>("eventId");
    QTest::addColumn<QString>("connector");

    // For lines that must be ignored: lines() returns before it looks at their texts, so the
    // remaining columns are only fillers.
    const QStringList none;
    QTest::newRow("alarm") << QByteArray("event alarm 12 1 1700000000 1") << true
                           << QStringList{"Hall", "Alarm", "Alarm", "Manual Acquitment"}
                           << 1700000000u << "" << "";
    QTest::newRow("typed alarm") << QByteArray("event alarm 12 0 1700000000 2 x Intrusion") << true
                                 << QStringList{"Hall", "Intrusion", "Alarm (continued)", "No Record"}
                                 << 1700000000u << "" << "";
    // The seventh word is not the type; without an eighth the type text stays "Alarm".
    QTest::newRow("seven words") << QByteArray("event alarm 12 2 1700000000 0 x") << true
                                 << QStringList{"Hall", "Alarm", "Alarm (ended)", "Automatic Acquitment"}
                                 << 1700000000u << "" << "";
    // Unknown codes leave their cells empty but do not drop the alarm.
    QTest::newRow("other words") << QByteArray("event alarm 12 7 1700000000 9") << true
                                 << QStringList{"Hall", "Alarm", "", ""} << 1700000000u << "" << "";
    // The fraction is cut off: 12.7 is camera 12.
    QTest::newRow("fraction of camera") << QByteArray("event alarm 12.7 0 1700000000 1") << true
                                        << QStringList{"Hall", "Alarm", "Alarm", "No Record"}
                                        << 1700000000u << "" << "";
    QTest::newRow("device alarm")
        << QByteArray("event alarm-metadata 12 0 1700000000 1 x ev-7 door-1") << true
        << QStringList{"Hall", "Alarm", "Alarm", "No Record"} << 1700000000u << "ev-7" << "door-1";
    // Above 2147483647, the largest signed 32-bit number, but still within unsigned 32 bits, so
    // the time is kept.
    QTest::newRow("time past 2038") << QByteArray("event alarm 12 0 4000000000 1") << true
                                    << QStringList{"Hall", "Alarm", "Alarm", "No Record"}
                                    << 4000000000u << "" << "";
    // One more than 4294967295, the largest unsigned 32-bit number. The time becomes 0, and the
    // alarm is still listed rather than lost.
    QTest::newRow("time out of range") << QByteArray("event alarm 12 0 4294967296 1") << true
                                       << QStringList{"Hall", "Alarm", "Alarm", "No Record"} << 0u
                                       << "" << "";
    QTest::newRow("time in letters") << QByteArray("event alarm 12 0 soon 1") << true
                                     << QStringList{"Hall", "Alarm", "Alarm", "No Record"} << 0u
                                     << "" << "";
    // A device alarm needs all nine words; without the connector the line is dropped, not shown as
    // an ordinary alarm.
    QTest::newRow("device alarm of eight words")
        << QByteArray("event alarm-metadata 12 0 1700000000 1 x ev-7") << false << none << 0u << "" << "";
    // The words are separated by exactly one space, and a doubled one makes the line unreadable.
    QTest::newRow("two spaces") << QByteArray("event  alarm 12 0 1700000000 1") << false << none
                                << 0u << "" << "";
    QTest::newRow("capital letter") << QByteArray("Event alarm 12 0 1700000000 1") << false << none
                                    << 0u << "" << "";
    QTest::newRow("other kind") << QByteArray("event state 12 0 1700000000 1") << false << none
                                << 0u << "" << "";
    QTest::newRow("unknown camera") << QByteArray("event alarm 99 0 1700000000 1") << false << none
                                    << 0u << "" << "";
    // Camera 2 is the node's. The master's channel cannot report it, while the same line on the
    // node's channel gives a row, as acknowledgementGoesToTheReportingNode() shows.
    QTest::newRow("camera of the node") << QByteArray("event alarm 2 0 1700000000 1") << false
                                        << none << 0u << "" << "";
    QTest::newRow("four words") << QByteArray("event alarm 12 0") << false << none << 0u << "" << "";
}

void TestAlarmLists::lines()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, added);
    QFETCH(QStringList, texts);
    QFETCH(uint, time);
    QFETCH(QString, eventId);
    QFETCH(QString, connector);

    const auto list = liveList();
    pushAndSettle(*list, line);
    // One row is the marker's; a line that was taken adds the second.
    QCOMPARE(list->model()->rowCount(), added ? 2 : 1);
    if (!added)
        return;
    // The other row is the marker's.
    const int row = role(*list, 0, EventListItem::CameraIdRole).toInt() == 5 ? 1 : 0;
    QCOMPARE((QStringList{cell(*list, row, 1), cell(*list, row, 2), cell(*list, row, 3),
                          cell(*list, row, 4)}),
             texts);
    QCOMPARE(cell(*list, row, 5), QStringLiteral("Srv"));
    QCOMPARE(role(*list, row, EventListItem::TimeRole).toUInt(), time);
    QCOMPARE(role(*list, row, EventListItem::CameraIdRole).toInt(), 12);
    // Node id 0 stands for the master itself; rows of the node carry AlarmServer::NodeId.
    QCOMPARE(role(*list, row, EventListItem::NodeIdRole).toInt(), 0);
    QCOMPARE(role(*list, row, EventListItem::EventIdRole).toString(), eventId);
    // A live row has no type role, although its type text is shown; rows from the history do have
    // one.
    QVERIFY(!role(*list, row, EventListItem::TypeRole).isValid());
    auto *item = static_cast<EventListItem *>(list->model()->item(row, 0));
    QCOMPARE(item->cameraRef().connectorId(), connector);
    QCOMPARE(item->cameraRef().rootId(), m_server->connection()->rootId());
    // The time is shown in the server's zone (one hour east), to the second.
    QDateTime shown;
    shown.setSecsSinceEpoch(time);
    // A time that was read as 0 therefore shows as 01/01/1970 01:00:00.
    QCOMPARE(cell(*list, row, 0),
             shown.toTimeZone(QTimeZone(3600)).toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
}

// Two alarms of one camera 45 s apart, in the live list and in the history, read as two times.
void TestAlarmLists::alarmsOfOneMinuteTellApart()
{
    // 1700000000 is 23:13:20 in the server's zone, one hour east.
    const auto list = liveList();
    pushAndSettle(*list, "event alarm 12 1 1700000000 1");
    // 45 seconds after 23:13:20 is 23:14:05.
    pushAndSettle(*list, "event alarm 12 1 1700000045 1");
    const int first = rowOf(*list, 12, 1700000000);
    const int second = rowOf(*list, 12, 1700000045);
    QVERIFY(first >= 0 && second >= 0);
    QCOMPARE(cell(*list, first, 0), QStringLiteral("14/11/2023 23:13:20"));
    QCOMPARE(cell(*list, second, 0), QStringLiteral("14/11/2023 23:14:05"));

    m_server->master.route("GET", QString::fromLatin1(AlarmServer::HistoryPath), 200,
                           historyPage(12, QDateTime::fromSecsSinceEpoch(1700000000), 2, 45));
    SearchEventListWidget history(m_server->context);
    history.show();
    history.applyCriteria({});
    QTRY_COMPARE(history.model()->rowCount(), 2);
    QStringList texts{cell(history, 0, 0), cell(history, 1, 0)};
    // The order of the rows is not the point here. Both texts start with the same date, so sorting
    // them as text puts the earlier time first.
    texts.sort();
    QCOMPARE(texts, (QStringList{"14/11/2023 23:13:20", "14/11/2023 23:14:05"}));
}

void TestAlarmLists::acknowledgeButtonShowsItsText_data()
{
    QTest::addColumn<double>("fontSize");
    QTest::newRow("1.0") << 1.0;
    QTest::newRow("1.5") << 1.5;
}

// The button must be wide and high enough for its text at both font sizes, even with the padding
// of the style sheet around the cells.
void TestAlarmLists::acknowledgeButtonShowsItsText()
{
    QFETCH(double, fontSize);
    ProfileSettings::current()->setValue(ProfileSettings::InterfaceFontSize, fontSize);
    const auto list = liveList();
    // The client's look pads the rows' texts, as its alarm console's style sheet does.
    list->setStyleSheet(QStringLiteral("QTreeView::item { padding-left: 5px; padding-right: 30px; }"));
    // Sizes and positions are final only once the window is on screen, and measuring earlier would
    // judge a layout nobody sees.
    QVERIFY(QTest::qWaitForWindowExposed(list.get()));
    pushAndSettle(*list, "event alarm 12 1 1700000000 1");
    QPushButton *button = acknowledgeButton(*list, rowOf(*list, 12, 1700000000));
    QVERIFY(button);
    QTRY_VERIFY(button->isVisible());
    const QStringList clipped = TextRoom::clipped(list->view());
    // The font size is set back before the check, because a failed check leaves the function at
    // once and the next tests would run with the larger font.
    ProfileSettings::current()->setValue(ProfileSettings::InterfaceFontSize, 1.0);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
}

// Follows one alarm through its lines: a repeated camera and time changes the row in place. The
// counts 2, 3 and 4 grow by the marker of each step, not by the alarm.
void TestAlarmLists::repeatedAlarmUpdatesItsRow()
{
    const auto list = liveList();
    // In live mode a new alarm would take the selection, and the check that the selected row stays
    // selected would mean nothing.
    list->setLiveMode(false);
    pushAndSettle(*list, "event alarm 12 1 1700000000 1");
    QCOMPARE(list->model()->rowCount(), 2);
    int row = rowOf(*list, 12, 1700000000);
    QVERIFY(acknowledgeButton(*list, row));
    list->view()->selectionModel()->select(list->proxy()->mapFromSource(list->model()->index(row, 0)),
                                           QItemSelectionModel::ClearAndSelect
                                               | QItemSelectionModel::Rows);

    pushAndSettle(*list, "event alarm 12 1 1700000000 2 x Intrusion");
    QCOMPARE(list->model()->rowCount(), 3);
    // Looked up again after each line, since new rows can shift the old ones.
    row = rowOf(*list, 12, 1700000000);
    QCOMPARE(cell(*list, row, 3), QStringLiteral("Alarm (continued)"));
    QCOMPARE(cell(*list, row, 2), QStringLiteral("Intrusion"));
    QCOMPARE(cell(*list, row, 4), QStringLiteral("Manual Acquitment"));
    QVERIFY(acknowledgeButton(*list, row));

    // The end of the alarm takes the button away; no row is added and the selection stays.
    pushAndSettle(*list, "event alarm 12 0 1700000000 0");
    row = rowOf(*list, 12, 1700000000);
    QCOMPARE(list->model()->rowCount(), 4);
    QCOMPARE(cell(*list, row, 3), QStringLiteral("Alarm (ended)"));
    // The ending line names no type, and that must not overwrite the type learned before.
    QCOMPARE(cell(*list, row, 2), QStringLiteral("Intrusion"));
    // The button may go only when the event loop runs again, hence the wait.
    QTRY_VERIFY(!acknowledgeButton(*list, row));
    QCOMPARE(list->selectedItem(), list->model()->item(row, 0));

    // An alarm that ends while it still waits for its acknowledgement says it was not acknowledged.
    pushAndSettle(*list, "event alarm 12 1 1700000300 1");
    // The acknowledgement word is still 1 while the state is 0: ended and still waiting. The first
    // alarm ended with 0 there.
    pushAndSettle(*list, "event alarm 12 1 1700000300 0");
    row = rowOf(*list, 12, 1700000300);
    QCOMPARE(cell(*list, row, 3), QStringLiteral("Alarm (ended)"));
    QCOMPARE(cell(*list, row, 4), QStringLiteral("Not acknowledged"));
    QTRY_VERIFY(!acknowledgeButton(*list, row));
}

// A click must send its command on the channel of the server that reported the alarm: acquit 2 to
// the node, acquit 12 to the master.
void TestAlarmLists::acknowledgementGoesToTheReportingNode()
{
    const auto list = liveList();
    pushAndSettle(*list, "event alarm 12 1 1700000000 1");
    // Not sent through pushAndSettle(): its marker comes on the master's channel and says nothing
    // about what the node's channel has delivered.
    m_server->nodeControl.push("event alarm 2 1 1700000100 1");
    QTRY_VERIFY(rowOf(*list, 2, 1700000100) >= 0);
    const int nodeRow = rowOf(*list, 2, 1700000100);
    QCOMPARE(cell(*list, nodeRow, 1), QStringLiteral("Shed"));
    QCOMPARE(cell(*list, nodeRow, 5), QStringLiteral("Node"));
    QCOMPARE(role(*list, nodeRow, EventListItem::NodeIdRole).toInt(), AlarmServer::NodeId);

    m_server->masterControl.clearCommands();
    QPushButton *button = acknowledgeButton(*list, nodeRow);
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Acknowledge alarm"));
    button->click();
    QTRY_COMPARE(m_server->nodeControl.commands("acquit"), QList<QByteArray>{"acquit 2\n"});

    acknowledgeButton(*list, rowOf(*list, 12, 1700000000))->click();
    QTRY_COMPARE(m_server->masterControl.commands("acquit"), QList<QByteArray>{"acquit 12\n"});
    // Still the one command of the first click, so the master's alarm was not sent to the node
    // too.
    QCOMPARE(m_server->nodeControl.commands("acquit").size(), 1);
}

// Three ways out of waiting: acknowledged by a click here, acknowledged elsewhere, and ended
// without either. The two alarms of camera 12 also show that a click changes only the row it
// belongs to, although the command names just the camera.
void TestAlarmLists::acknowledgementShowsAtOnce()
{
    const auto list = liveList();
    list->setLiveMode(false);
    pushAndSettle(*list, "event alarm 12 1 1700000000 1");
    pushAndSettle(*list, "event alarm 5 1 1700000050 1");
    pushAndSettle(*list, "event alarm 12 1 1700000100 1");

    // Acknowledged here: the row says so before the server answers, and keeps its state.
    int row = rowOf(*list, 12, 1700000000);
    QPushButton *button = acknowledgeButton(*list, row);
    QVERIFY(button);
    button->click();
    // Checked directly after the click, with no wait: the row must not depend on the server's
    // answer.
    QVERIFY(!acknowledgeButton(*list, row));
    QCOMPARE(cell(*list, row, 4), QStringLiteral("Acknowledged"));
    QCOMPARE(cell(*list, row, 3), QStringLiteral("Alarm"));
    QTRY_COMPARE(m_server->masterControl.commands("acquit"), QList<QByteArray>{"acquit 12\n"});
    // A filter that hides the row and shows it again brings no button back.
    list->applyCriteria({EventCriterion{QStringLiteral("Camera"), QStringLiteral("Garage"),
                                        EventCriterion::Contains, QString()}});
    // Rows that come back from a filter need their buttons made anew, so the list has to remember
    // that this alarm no longer waits.
    list->applyCriteria({});
    QVERIFY(!acknowledgeButton(*list, rowOf(*list, 12, 1700000000)));
    // Neither the server's word that it no longer waits nor the end undo it.
    pushAndSettle(*list, "event alarm 12 0 1700000000 1");
    // The first line has acknowledgement 0 with the alarm still on, the second has 0 with the
    // alarm ended. The state moves to ended and the acknowledgement text stays.
    pushAndSettle(*list, "event alarm 12 0 1700000000 0");
    row = rowOf(*list, 12, 1700000000);
    QCOMPARE(cell(*list, row, 3), QStringLiteral("Alarm (ended)"));
    QCOMPARE(cell(*list, row, 4), QStringLiteral("Acknowledged"));
    QVERIFY(!acknowledgeButton(*list, row));

    // Acknowledged elsewhere: the server's line that the alarm no longer waits shows it too.
    pushAndSettle(*list, "event alarm 5 0 1700000050 1");
    row = rowOf(*list, 5, 1700000050);
    QTRY_VERIFY(!acknowledgeButton(*list, row));
    QCOMPARE(cell(*list, row, 4), QStringLiteral("Acknowledged"));

    // Ended without an acknowledgement: it says so.
    pushAndSettle(*list, "event alarm 12 1 1700000100 0");
    row = rowOf(*list, 12, 1700000100);
    QTRY_VERIFY(!acknowledgeButton(*list, row));
    QCOMPARE(cell(*list, row, 3), QStringLiteral("Alarm (ended)"));
    QCOMPARE(cell(*list, row, 4), QStringLiteral("Not acknowledged"));
}

// While a lost channel is being replaced the connection may still read Connected, and a line
// written then is dropped: the click sends nothing, the alarm stays to acknowledge and its button
// says why. Once the channel is back the click acknowledges it.
void TestAlarmLists::acknowledgementNeedsTheChannel()
{
    // Uses its own server with a test connection instead of the shared one: the channel can be
    // lost on demand here, and the calls to the cameras are recorded.
    TestServer server{QStringLiteral("Srv")};
    TestConnection *connection = server.connect();
    // The camera must be known first, since a line about an unknown camera is dropped.
    server.cameras->setCameras({server.cameras->camera(12, QStringLiteral("Hall"))});
    connection->setState(OmConnection::Connected);
    LiveEventListWidget list(server.context);
    list.setLiveMode(false);
    list.resize(800, 300);
    list.show();
    list.wireConnections();
    // The signal is emitted by hand and handled during the call, so the row can be looked up
    // without waiting.
    emit connection->v1eventReceived(connection, QStringLiteral("event alarm 12 1 1700000000 1"));
    const int row = rowOf(list, 12, 1700000000);
    QVERIFY(row >= 0);

    // The connection's state stays Connected, so the list cannot go by the state alone when the
    // button is clicked.
    connection->channelLost = true;
    QPushButton *button = acknowledgeButton(list, row);
    QVERIFY(button);
    button->click();
    QCOMPARE(server.cameras->calls.filter(QStringLiteral("acquit")), QStringList());
    // The same button object is still there, and it is the one clicked again below.
    QCOMPARE(acknowledgeButton(list, row), button);
    QCOMPARE(cell(list, row, 4), QStringLiteral("Manual Acquitment"));
    QVERIFY2(button->toolTip().contains(QStringLiteral("could not be reached")),
             qPrintable(button->toolTip()));

    connection->channelLost = false;
    button->click();
    QCOMPARE(server.cameras->calls.filter(QStringLiteral("acquit")), QStringList{"acquit 12"});
    QCOMPARE(cell(list, row, 4), QStringLiteral("Acknowledged"));
    QVERIFY(!acknowledgeButton(list, row));
}

// Besides the state, a record may tell the kind of acknowledgement and whether it was given. The
// row's text depends on all of them together, so the cases differ by one field where possible.
void TestAlarmLists::historyRowsTellStateAndAcknowledgement_data()
{
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("acknowledgement");

    QTest::newRow("a server that tells neither") << QJsonObject() << "Alarm" << QString();
    // "Not acknowledged" needs both: the alarm has ended and the server says that nobody
    // acknowledged it.
    QTest::newRow("ended, never acknowledged")
        << QJsonObject{{"state", 0}, {"acknowledgement", 1}, {"acknowledged", false}} << "Alarm (ended)"
        << "Not acknowledged";
    // Same fields, but the alarm goes on. It can still be acknowledged, so the row shows that it
    // waits.
    QTest::newRow("going on, waiting for its acknowledgement")
        << QJsonObject{{"state", 1}, {"acknowledgement", 1}, {"acknowledged", false}} << "Alarm"
        << "Manual Acquitment";
    // Without the acknowledged field the list cannot tell whether it was given, so it shows the
    // kind and claims nothing more.
    QTest::newRow("ended, by a server that tells no acknowledgement")
        << QJsonObject{{"state", 0}, {"acknowledgement", 1}} << "Alarm (ended)" << "Manual Acquitment";
    QTest::newRow("ended, acknowledged")
        << QJsonObject{{"state", 0}, {"acknowledgement", 1}, {"acknowledged", true}} << "Alarm (ended)"
        << "Acknowledged";
    QTest::newRow("going on, acknowledged automatically")
        << QJsonObject{{"state", 1}, {"acknowledgement", 2}} << "Alarm" << "Automatic Acquitment";
    // Numbers sent as text are read the same way as plain numbers.
    QTest::newRow("words as texts") << QJsonObject{{"state", "2"}, {"acknowledgement", "0"}}
                                    << "Alarm (continued)" << "No Record";
}

void TestAlarmLists::historyRowsTellStateAndAcknowledgement()
{
    QFETCH(QJsonObject, extra);
    QFETCH(QString, state);
    QFETCH(QString, acknowledgement);

    QJsonObject record = AlarmServer::alarm(12, QDateTime::fromSecsSinceEpoch(1700000000));
    // Adds the case's fields to a plain record; the fields a case leaves out stay absent, which is
    // a case of its own.
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        record.insert(it.key(), it.value());
    m_server->master.route("GET", QString::fromLatin1(AlarmServer::HistoryPath), 200,
                           AlarmServer::page({record}));
    // The history list, and the live list's rows of the history.
    SearchEventListWidget history(m_server->context);
    history.show();
    history.applyCriteria({});
    // Made after the route is set, so its first history page holds the record. Both lists must
    // give the same texts for it.
    const auto live = liveList();
    for (const EventListWidget *list : {static_cast<const EventListWidget *>(&history),
                                        static_cast<const EventListWidget *>(live.get())}) {
        QTRY_VERIFY(rowOf(*list, 12, 1700000000) >= 0);
        const int row = rowOf(*list, 12, 1700000000);
        QCOMPARE(cell(*list, row, 3), state);
        QCOMPARE(cell(*list, row, 4), acknowledgement);
    }
}

// An alarm of the history that still waits for its acknowledgement, then ends without it while
// the list is open, says it was not acknowledged.
void TestAlarmLists::historyAlarmEndingUnacknowledgedSaysSo()
{
    QJsonObject record = AlarmServer::alarm(12, QDateTime::fromSecsSinceEpoch(1700000000));
    record.insert("state", 1);
    record.insert("acknowledgement", 1);
    record.insert("acknowledged", false);
    m_server->master.route("GET", QString::fromLatin1(AlarmServer::HistoryPath), 200,
                           AlarmServer::page({record}));
    const auto list = liveList();
    QTRY_VERIFY(rowOf(*list, 12, 1700000000) >= 0);
    QCOMPARE(cell(*list, rowOf(*list, 12, 1700000000), 4), QStringLiteral("Manual Acquitment"));
    // A live line with the camera and time of a history record updates that record's row. That row
    // knew the alarm was waiting, so the end without an acknowledgement can be told.
    pushAndSettle(*list, "event alarm 12 1 1700000000 0");
    const int row = rowOf(*list, 12, 1700000000);
    QCOMPARE(cell(*list, row, 3), QStringLiteral("Alarm (ended)"));
    QCOMPARE(cell(*list, row, 4), QStringLiteral("Not acknowledged"));
    QVERIFY(!acknowledgeButton(*list, row));
}

// The cap limits the rows by age: once it is exceeded the oldest go, so the newest alarm is always
// kept. It also stops the list from asking for more history.
void TestAlarmLists::capEvictsOldestFirst()
{
    setCapacity(3);
    const auto list = liveList();
    // The first history page is on its way from the start.
    QTRY_VERIFY(m_server->master.count(QString::fromLatin1(AlarmServer::HistoryPath)) >= 1);
    for (uint time : {1700000001u, 1700000002u, 1700000003u})
        m_server->masterControl.push("event alarm 12 1 " + QByteArray::number(time) + " 1");
    QTRY_COMPARE(list->model()->rowCount(), 3);
    // The first page has been asked by now. Clearing here means that a request seen at the end
    // could only come from the button.
    m_server->master.clearRequests();
    // At the cap "Load More Results" asks nothing.
    list->loadMoreButton()->click();

    // A fourth alarm with a cap of 3: 1700000001 goes, and 1700000002 to 1700000004 stay.
    m_server->masterControl.push("event alarm 12 1 1700000004 1");
    QTRY_VERIFY(rowOf(*list, 12, 1700000004) == 0);
    QCOMPARE(list->model()->rowCount(), 3);
    QCOMPARE(rowOf(*list, 12, 1700000001), -1);
    QVERIFY(rowOf(*list, 12, 1700000002) >= 0);
    QCOMPARE(m_server->master.count(QString::fromLatin1(AlarmServer::HistoryPath)), 0);

    // A cap of nothing keeps only the newest alarm.
    setCapacity(-5);
    m_server->masterControl.push("event alarm 12 1 1700000005 1");
    // A negative cap works like the smallest one: the three rows and the new one shrink to one in
    // a single step.
    QTRY_VERIFY(rowOf(*list, 12, 1700000005) == 0);
    QCOMPARE(list->model()->rowCount(), 1);
}

// A burst of alarms must not start a preview for each. The preview waits for the delay after the
// last one, so three quick alarms give a single preview, of the third.
void TestAlarmLists::livePreviewFollowsTheLastAlarm()
{
    const auto list = liveList();
    list->setPreviewDelay(200);
    QSignalSpy previews(list.get(), &EventListWidget::previewAlarm);
    for (uint time : {1700000011u, 1700000012u, 1700000013u})
        m_server->masterControl.push("event alarm 12 0 " + QByteArray::number(time) + " 1");
    QTRY_COMPARE(list->model()->rowCount(), 3);
    // The newest row is selected at once, without a preview of its own.
    QCOMPARE(list->selectedItem(), list->model()->item(0, 0));
    QCOMPARE(previews.size(), 0);
    QTRY_COMPARE(previews.size(), 1);
    // The preview's arguments are the camera, the start time and the node id, where 0 is the
    // master.
    QCOMPARE(previews.at(0).at(0).toInt(), 12);
    QCOMPARE(previews.at(0).at(1).value<time_t>(), time_t(1700000013));
    QCOMPARE(previews.at(0).at(2).toInt(), 0);
    // Longer than the delay of 200 ms, so a preview still pending for an earlier alarm would have
    // shown up.
    QTest::qWait(300);
    QCOMPARE(previews.size(), 1);

    // A criteria change drops the pending preview and previews the first shown row.
    m_server->masterControl.push("event alarm 5 0 1700000014 1");
    QTRY_COMPARE(list->model()->rowCount(), 4);
    list->applyCriteria({EventCriterion{QStringLiteral("Camera"), QStringLiteral("hall"),
                                        EventCriterion::Equal, QString()}});
    // The first preview plus two at once: -1 clears the old one, then 12 is the first row that
    // passes the filter. If the pending preview of camera 5 were not dropped, a fourth would
    // follow within the wait.
    QCOMPARE(previews.size(), 3);
    QCOMPARE(previews.at(1).at(0).toInt(), -1);
    QCOMPARE(previews.at(2).at(0).toInt(), 12);
    QTest::qWait(300);
    QCOMPARE(previews.size(), 3);
}

// Without live mode a new alarm neither selects its row nor starts a preview, while a selection by
// hand previews without delay.
void TestAlarmLists::liveModeOff()
{
    const auto list = liveList();
    list->setPreviewDelay(50);
    list->setLiveMode(false);
    QSignalSpy previews(list.get(), &EventListWidget::previewAlarm);
    pushAndSettle(*list, "event alarm 12 0 1700000021 1");
    // Three times the preview delay, long enough for an unwanted preview to appear.
    QTest::qWait(150);
    QCOMPARE(previews.size(), 0);
    QVERIFY(!list->selectedItem());

    // Selecting a row by hand previews it at once.
    const QModelIndex shown =
        list->proxy()->mapFromSource(list->model()->index(rowOf(*list, 12, 1700000021), 2));
    list->view()->selectionModel()->select(shown, QItemSelectionModel::ClearAndSelect
                                                      | QItemSelectionModel::Rows);
    QCOMPARE(previews.size(), 1);
    QCOMPARE(previews.at(0).at(1).value<time_t>(), time_t(1700000021));
    // A hidden list previews nothing.
    list->hide();
    list->view()->selectionModel()->select(list->proxy()->index(0, 2),
                                           QItemSelectionModel::ClearAndSelect
                                               | QItemSelectionModel::Rows);
    QCOMPARE(previews.size(), 1);
}

void TestAlarmLists::liveFirstHistoryPage()
{
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
    m_server->master.route("GET", QString::fromLatin1(AlarmServer::HistoryPath), 200,
                           historyPage(12, start, 3));
    // The node's records fall between the master's: seconds 0, 60 and 120 there, 30 and 90 here.
    // The order check below can pass only if the rows of both servers are sorted together.
    m_server->nodeServer.route("GET", QString::fromLatin1(AlarmServer::HistoryPath), 200,
                               historyPage(2, start.addSecs(30), 2));
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const auto list = liveList();
    QTRY_COMPARE(list->model()->rowCount(), 5);

    // Both servers are asked for the newest 20 alarms before the list was made, in this order.
    for (FakeHttpServer *server : {&m_server->master, &m_server->nodeServer}) {
        const QStringList queries = historyQueries(*server);
        QCOMPARE(queries.size(), 1);
        const QStringList items = queries.first().split(QLatin1Char('&'));
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0), QStringLiteral("limit=20"));
        QVERIFY(items.at(1).startsWith(QLatin1String("to=")));
        QCOMPARE(items.at(2), QStringLiteral("offset=0"));
        // mid(3) drops "to=" before the time is decoded.
        const QDateTime to = QDateTime::fromString(
            QUrl::fromPercentEncoding(items.at(1).mid(3).toLatin1()), Qt::ISODateWithMs);
        QVERIFY(to.isValid());
        // The end is the moment the list was made, so it is compared with a margin of five
        // seconds.
        QVERIFY(qAbs(to.msecsTo(before)) < 5000);
    }
    // Rows of both servers, newest first.
    for (int row = 1; row < list->model()->rowCount(); ++row)
        QVERIFY(role(*list, row - 1, EventListItem::TimeRole).toUInt()
                >= role(*list, row, EventListItem::TimeRole).toUInt());
    const int nodeRow = rowOf(*list, 2, uint(start.addSecs(30).toSecsSinceEpoch()));
    QVERIFY(nodeRow >= 0);
    QCOMPARE(cell(*list, nodeRow, 1), QStringLiteral("Shed"));
    QCOMPARE(cell(*list, nodeRow, 3), QStringLiteral("Alarm"));
    // These records tell no acknowledgement, so the cell stays empty instead of claiming one.
    QCOMPARE(cell(*list, nodeRow, 4), QString());
    QCOMPARE(role(*list, nodeRow, EventListItem::TypeRole).toString(), QStringLiteral("Alarm"));
    QCOMPARE(role(*list, nodeRow, EventListItem::EventIdRole).toString(), QStringLiteral("0"));

    // The next page starts after what each server gave.
    list->loadMoreButton()->click();
    QTRY_COMPARE(historyQueries(m_server->master).size(), 2);
    // Each server has its own offset, counted by the records it gave: 3 for the master and 2 for
    // the node, neither their sum nor the page size of 20.
    QVERIFY(historyQueries(m_server->master).at(1).endsWith(QLatin1String("&offset=3")));
    QTRY_COMPARE(historyQueries(m_server->nodeServer).size(), 2);
    QVERIFY(historyQueries(m_server->nodeServer).at(1).endsWith(QLatin1String("&offset=2")));
}

// The first history page can contain an alarm that has already arrived live. It must not be listed
// twice, and the live row wins because it knows that the alarm still waits.
void TestAlarmLists::historyRecordsOfLiveAlarmsAreSkipped()
{
    setCapacity(4);
    // The history answers only once a live alarm has arrived.
    const QDateTime alarmTime = QDateTime::fromSecsSinceEpoch(1700000000);
    FakeReply slow;
    slow.body = AlarmServer::page({AlarmServer::alarm(12, alarmTime),
                                   AlarmServer::alarm(12, alarmTime.addSecs(-60)),
                                   AlarmServer::alarm(5, alarmTime.addSecs(-120), "Motion")});
    // Long enough for the live alarm pushed below to get its row before the page comes.
    slow.delayMs = 400;
    m_server->master.route("GET", QString::fromLatin1(AlarmServer::HistoryPath), slow);
    const auto list = liveList();
    m_server->masterControl.push("event alarm 12 1 1700000000 1");
    QTRY_VERIFY(rowOf(*list, 12, 1700000000) >= 0);
    // One live row and three records, one of which is the live alarm: 1 + 3 - 1 = 3.
    QTRY_COMPARE(list->model()->rowCount(), 3);
    QTest::qWait(100);
    QCOMPARE(list->model()->rowCount(), 3);
    // The live row keeps its own texts and its button.
    const int row = rowOf(*list, 12, 1700000000);
    QCOMPARE(cell(*list, row, 4), QStringLiteral("Manual Acquitment"));
    QVERIFY(acknowledgeButton(*list, row));
    // The record is 120 seconds older than the live alarm: 1700000000 - 120 = 1699999880.
    QCOMPARE(cell(*list, rowOf(*list, 5, 1699999880), 2), QStringLiteral("Motion"));
    // Alarms that arrived while the first page was on its way did not ask it again.
    QCOMPARE(historyQueries(m_server->master).size(), 1);

    // The cap counts every alarm once: two further alarms evict the oldest history rows.
    m_server->masterControl.push("event alarm 12 1 1700000010 1");
    m_server->masterControl.push("event alarm 12 1 1700000020 1");
    QTRY_VERIFY(rowOf(*list, 12, 1700000020) >= 0);
    // Three rows and two more make five. With a cap of 4 the oldest one goes, the record at
    // 1699999880; had the duplicate been counted, one more would be missing.
    QCOMPARE(list->model()->rowCount(), 4);
    QCOMPARE(rowOf(*list, 5, 1699999880), -1);
}

void TestAlarmLists::historyPaging()
{
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1700000000);
    m_server->master.route("GET", QString::fromLatin1(AlarmServer::HistoryPath), 200,
                           historyPage(12, start, 20));
    SearchEventListWidget list(m_server->context);
    list.show();
    list.applyCriteria({});
    QTRY_COMPARE(list.model()->rowCount(), 20);
    // Without a "Date" criterion no end is sent.
    QCOMPARE(historyQueries(m_server->master), QStringList{"limit=20&offset=0"});
    QTRY_COMPARE(historyQueries(m_server->nodeServer), QStringList{"limit=20&offset=0"});
    // The node's answer must be in before the next page: one request per connection at a time.
    QTRY_VERIFY(SettledWaits::answersHandled(m_server->node()));
    // The page came oldest first, and its last record, 19 minutes after the start, must be on top.
    QCOMPARE(list.model()->item(0, 0)->data(EventListItem::TimeRole).toUInt(),
             uint(start.addSecs(19 * 60).toSecsSinceEpoch()));

    // A day older and of another camera, so none of these records matches a row that is already
    // there and all 20 are added.
    m_server->master.route("GET", QString::fromLatin1(AlarmServer::HistoryPath), 200,
                           historyPage(5, start.addDays(-1), 20));
    list.loadMoreButton()->click();
    QTRY_COMPARE(list.model()->rowCount(), 40);
    QCOMPARE(historyQueries(m_server->master).last(), QStringLiteral("limit=20&offset=20"));
    QTRY_COMPARE(historyQueries(m_server->nodeServer).size(), 2);
    // A page of nothing leaves the node's offset where it was.
    QCOMPARE(historyQueries(m_server->nodeServer).last(), QStringLiteral("limit=20&offset=0"));
    // A record of a camera the server does not list still gives a row, without a name.
    m_server->master.route("GET", QString::fromLatin1(AlarmServer::HistoryPath), 200,
                           AlarmServer::page({AlarmServer::alarm(77, start.addYears(-1))}));
    list.loadMoreButton()->click();
    QTRY_COMPARE(list.model()->rowCount(), 41);
    // The record is a year older than the rest, so it is the last of 41 rows.
    QCOMPARE(cell(list, 40, 1), QString());
}

// The offset may move only by records that were really received. Otherwise a failed page would be
// skipped and its alarms never shown.
void TestAlarmLists::historyFailureKeepsOffset()
{
    m_server->master.route("GET", QString::fromLatin1(AlarmServer::HistoryPath), 500, "{}");
    SearchEventListWidget list(m_server->context);
    // Has to be announced before the request; Qt Test also fails the test if the message never
    // comes.
    QTest::ignoreMessage(QtDebugMsg, "error loadHistory");
    list.applyCriteria({});
    QTRY_COMPARE(historyQueries(m_server->master).size(), 1);
    QTRY_COMPARE(historyQueries(m_server->nodeServer).size(), 1);
    // The server has counted the request before the list has handled its answer. Until then the
    // list ignores the button, so the click below has to wait.
    QTest::qWait(100);
    m_server->master.route("GET", QString::fromLatin1(AlarmServer::HistoryPath), 200,
                           historyPage(12, QDateTime::fromSecsSinceEpoch(1700000000), 2));
    list.loadMoreButton()->click();
    QTRY_COMPARE(list.model()->rowCount(), 2);
    // The failed page is asked again, not the one after it.
    QCOMPARE(historyQueries(m_server->master).last(), QStringLiteral("limit=20&offset=0"));
    // A body that is no JSON adds nothing and leaves the offset.
    m_server->master.route("GET", QString::fromLatin1(AlarmServer::HistoryPath), 200, "<html>");
    list.loadMoreButton()->click();
    QTRY_COMPARE(historyQueries(m_server->master).size(), 3);
    QTest::qWait(100);
    list.loadMoreButton()->click();
    QTRY_COMPARE(historyQueries(m_server->master).size(), 4);
    // Offset 2 comes from the two records of the good page alone; the broken body has moved
    // nothing.
    QCOMPARE(historyQueries(m_server->master).last(), QStringLiteral("limit=20&offset=2"));
    QCOMPARE(list.model()->rowCount(), 2);
}

void TestAlarmLists::historyOneRequestAtATime()
{
    FakeReply slow;
    slow.body = historyPage(12, QDateTime::fromSecsSinceEpoch(1700000000), 20);
    // Leaves time for the clicks below while the first page is still on its way.
    slow.delayMs = 300;
    m_server->master.route("GET", QString::fromLatin1(AlarmServer::HistoryPath), slow);
    SearchEventListWidget list(m_server->context);
    list.applyCriteria({});
    QTRY_COMPARE(historyQueries(m_server->master).size(), 1);
    // Clicks while the page is on its way would ask it twice.
    list.loadMoreButton()->click();
    list.loadMoreButton()->click();
    QTRY_COMPARE(list.model()->rowCount(), 20);
    QTest::qWait(100);
    QCOMPARE(historyQueries(m_server->master).size(), 1);
    // Now that the answer is in, the button works again and goes on behind the 20 records
    // received.
    list.loadMoreButton()->click();
    QTRY_COMPARE(historyQueries(m_server->master).size(), 2);
    QCOMPARE(historyQueries(m_server->master).last(), QStringLiteral("limit=20&offset=20"));
}

// A reply to an earlier search may arrive after a new one has started. Its rows must not mix with
// the new results, and its count must not move the new offset.
void TestAlarmLists::newSearchDropsLateReplies()
{
    FakeReply slow;
    slow.body = historyPage(12, QDateTime::fromSecsSinceEpoch(1600000000), 20);
    slow.delayMs = 300;
    m_server->master.route("GET", QString::fromLatin1(AlarmServer::HistoryPath), slow);
    SearchEventListWidget list(m_server->context);
    list.applyCriteria({});
    QTRY_COMPARE(historyQueries(m_server->master).size(), 1);

    // Only requests from now on get this page; the slow reply to the first search is still to
    // come.
    m_server->master.route("GET", QString::fromLatin1(AlarmServer::HistoryPath), 200,
                           historyPage(12, QDateTime::fromSecsSinceEpoch(1700000000), 2));
    list.applyCriteria({EventCriterion{QStringLiteral("Camera"), QStringLiteral("hall"),
                                       EventCriterion::Equal, QString()}});
    QTRY_COMPARE(list.model()->rowCount(), 2);
    // Longer than the slow reply's 300 ms, so the old page has arrived and its 20 rows would show.
    QTest::qWait(500);
    QCOMPARE(list.model()->rowCount(), 2);
    QCOMPARE(list.model()->item(1, 0)->data(EventListItem::TimeRole).toUInt(), 1700000000u);
    list.loadMoreButton()->click();
    QTRY_COMPARE(historyQueries(m_server->master).size(), 3);
    // The two records of the new search count and the 20 of the old one do not. The camera filter
    // is repeated for the next page.
    QCOMPARE(historyQueries(m_server->master).last(),
             QStringLiteral("limit=20&offset=2&cameraId=12"));
}

// The master has the cameras Hall (12) and Garage (5), the node has Shed (2). The criterion is
// turned into camera ids per server, and an empty column means that this server must not be asked
// at all.
void TestAlarmLists::cameraCriterion_data()
{
    QTest::addColumn<int>("operatorCode");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("masterIds");
    QTest::addColumn<QString>("nodeIds");

    QTest::newRow("contains") << int(EventCriterion::Contains) << "ha" << "12" << "";
    QTest::newRow("equal ignores case") << int(EventCriterion::Equal) << "HALL" << "12" << "";
    QTest::newRow("different") << int(EventCriterion::Different) << "hall" << "5" << "2";
    // Hall and Garage both contain an "a", so only Shed is left and the master is not asked.
    QTest::newRow("not contains") << int(EventCriterion::NotContains) << "a" << "" << "2";
    QTest::newRow("no camera") << int(EventCriterion::Equal) << "Lobby" << "" << "";
    // An operator that makes no sense for a name matches no camera, rather than being ignored and
    // matching all.
    QTest::newRow("other operator") << int(EventCriterion::Greater) << "Hall" << "" << "";
    // Several ids go into one parameter, in ascending order and separated by a comma.
    QTest::newRow("all but the node") << int(EventCriterion::NotContains) << "shed" << "5,12" << "";
}

void TestAlarmLists::cameraCriterion()
{
    QFETCH(int, operatorCode);
    QFETCH(QString, value);
    QFETCH(QString, masterIds);
    QFETCH(QString, nodeIds);

    SearchEventListWidget list(m_server->context);
    list.applyCriteria({EventCriterion{QStringLiteral("Camera"), value, operatorCode, QString()}});
    // No matching camera means no request. A request without cameraId would return the alarms of
    // all cameras.
    const auto expected = [](const QString &ids) {
        return ids.isEmpty() ? QStringList() : QStringList{"limit=20&offset=0&cameraId=" + ids};
    };
    // Waits for as many requests as there are servers to ask. When that is none it passes at once,
    // so the pause below gives an unwanted request time to show.
    QTRY_COMPARE(historyQueries(m_server->master).size() + historyQueries(m_server->nodeServer).size(),
                 int(!masterIds.isEmpty()) + int(!nodeIds.isEmpty()));
    QTest::qWait(100);
    QCOMPARE(historyQueries(m_server->master), expected(masterIds));
    QCOMPARE(historyQueries(m_server->nodeServer), expected(nodeIds));
    // When no camera matches anywhere, "Load More Results" asks nothing either.
    if (masterIds.isEmpty() && nodeIds.isEmpty()) {
        list.loadMoreButton()->click();
        QTest::qWait(100);
        QCOMPARE(historyQueries(m_server->master).size(), 0);
        QCOMPARE(historyQueries(m_server->nodeServer).size(), 0);
    }
}

// Of the date range only the end goes to the server, as "to". The history is read backwards from
// there in pages.
void TestAlarmLists::dateCriterion()
{
    SearchEventListWidget list(m_server->context);
    const QDateTime end(QDate(2024, 3, 1), QTime(18, 30, 0));
    // The range holds start and end as local times without separators. The end, 18:30 local time,
    // is sent in UTC.
    list.applyCriteria({EventCriterion{QStringLiteral("Date"),
                                       QStringList{"20240301080000", "20240301183000"},
                                       EventCriterion::DateRange, QString()}});
    QTRY_COMPARE(historyQueries(m_server->master).size(), 1);
    const QString to = end.toUTC().toString(Qt::ISODateWithMs);
    // Decoded first, so the check does not depend on how the characters of the time are escaped.
    QCOMPARE(QUrl::fromPercentEncoding(historyQueries(m_server->master).first().toLatin1()),
             "limit=20&to=" + to + "&offset=0");

    // A range of one entry sets no end.
    list.applyCriteria({EventCriterion{QStringLiteral("Date"), QStringList{"20240301080000"},
                                       EventCriterion::DateRange, QString()}});
    QTRY_COMPARE(historyQueries(m_server->master).size(), 2);
    QCOMPARE(historyQueries(m_server->master).last(), QStringLiteral("limit=20&offset=0"));
}

// Opening a row from any cell must ask for the camera of that row; column 3, the state, is used
// here.
void TestAlarmLists::openingARow()
{
    const auto list = liveList();
    pushAndSettle(*list, "event alarm 12 0 1700000000 1");
    QSignalSpy opened(list.get(), &EventListWidget::openRequested);
    emit list->view()->activated(
        list->proxy()->mapFromSource(list->model()->index(rowOf(*list, 12, 1700000000), 3)));
    // Emitted by hand and handled during the call, so the request is there without waiting.
    QCOMPARE(opened.size(), 1);
    const GroupContent content = opened.at(0).at(0).value<GroupContent>();
    QCOMPARE(content.cameraRef().cameraId(), 12);
    QCOMPARE(content.name(), QStringLiteral("Hall"));
    QCOMPARE(content.levels().size(), 1);
    QCOMPARE(opened.at(0).at(1).toBool(), false);
}

// The criteria depend on what the servers can do: Date needs alarm filtering, and Server makes
// sense only with more than one server.
void TestAlarmLists::criteriaFields()
{
    const auto list = liveList();
    QStringList names;
    for (const SearchField &field : list->criterias())
        names.append(field.name + QLatin1Char(':') + QString::number(field.type));
    QCOMPARE(names, (QStringList{"Camera:0", "Date:4", "Server:0"}));

    // A server without alarm filtering offers no date, a lone server no server field.
    AlarmServer lone;
    QVERIFY(lone.master.listen() && lone.masterControl.listen());
    FakeV12Routes routes(&lone.master);
    routes.setServices(lone.masterControl.port(), 1);
    // The login answer has to be scripted before the context gets the server, which starts the
    // connection.
    lone.masterControl.script("login", {"server 20000 3600 a b t t t t"});
    OmServer record;
    record.setName(QStringLiteral("Lone"));
    record.setUrl(lone.master.url(QStringLiteral("u"), QStringLiteral("p")));
    lone.context = QSharedPointer<Context>(new Context);
    lone.context->setServer(record);
    LiveEventListWidget other(lone.context);
    other.wireConnections();
    // Watches from before the connection is up, so the signal that announces the fields cannot be
    // missed.
    QSignalSpy created(&other, &EventListWidget::criteriasCreated);
    QTRY_VERIFY(lone.connection() && lone.connection()->state() == OmConnection::Connected);
    QTRY_VERIFY(!created.isEmpty());
    QCOMPARE(other.criterias().size(), 1);
    QCOMPARE(other.criterias().first().name, QStringLiteral("Camera"));
    QCOMPARE(other.criterias().first().description, QStringLiteral("Camera"));
}

// A row can outlive the connection that reported it. Its button must then notice that the
// connection is gone and neither use it nor fall back to another.
void TestAlarmLists::acknowledgeAfterNodeLeft()
{
    const auto list = liveList();
    m_server->nodeControl.push("event alarm 2 1 1700000100 1");
    QTRY_VERIFY(rowOf(*list, 2, 1700000100) >= 0);
    QPushButton *button = acknowledgeButton(*list, rowOf(*list, 2, 1700000100));
    QVERIFY(button);
    // The node leaves the cluster; its connection goes with it.
    const QPointer<OmConnection> node = m_server->node();
    m_server->connection()->mergeNodes({});
    QTRY_VERIFY(!node);
    // Nothing is sent, and the button says why.
    button->click();
    QVERIFY2(button->toolTip().contains(QStringLiteral("could not be reached")), qPrintable(button->toolTip()));
    QTest::qWait(100);
    QCOMPARE(m_server->nodeControl.commands("acquit").size(), 0);
    // The master must not get the command in the node's place, because camera 2 is not one of its
    // cameras.
    QCOMPARE(m_server->masterControl.commands("acquit").size(), 0);
}

EVENT_SUITE(TestAlarmLists);
#include "tst_alarmlists.moc"
