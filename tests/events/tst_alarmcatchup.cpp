#include "eventsuites.h"

#include "alarmserver.h"
#include "connection/omconnection.h"
#include "events/alarmcatchup.h"
#include "events/eventfilterproxymodel.h"
#include "events/eventlistitem.h"
#include "events/eventlistmodel.h"
#include "events/eventwidget.h"
#include "events/liveeventlistwidget.h"
#include "events/qtreeevent.h"
#include "model/omcameras.h"
#include "profiles/profilesettings.h"
#include "servertree/serverwidget.h"
#include "session/context.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <functional>

#include <memory>

namespace {

// The alarm history of a server as it keeps it: newest first, read in [from, to) page by page.
struct HistoryStore
{
    QList<QJsonObject> records;
    int delayMs = 0;

    FakeReply answer(const FakeRequest &request) const
    {
        const QDateTime from = QDateTime::fromString(request.queryItem("from"), Qt::ISODateWithMs);
        const QDateTime to = QDateTime::fromString(request.queryItem("to"), Qt::ISODateWithMs);
        QJsonArray kept;
        for (const QJsonObject &record : records) {
            const QDateTime time = QDateTime::fromString(record.value("time").toString(), Qt::ISODate);
            if ((!from.isValid() || time >= from) && (!to.isValid() || time < to))
                kept.append(record);
        }
        const int offset = request.queryItem("offset").toInt();
        const int limit = request.queryItem("limit").toInt();
        QJsonArray page;
        for (int i = offset; i < kept.size() && page.size() < limit; ++i)
            page.append(kept.at(i));
        FakeReply reply;
        reply.body = AlarmServer::page(page);
        reply.delayMs = delayMs;
        return reply;
    }
};

// A live alarm line; one that waits for its acknowledgement by hand gets a button.
QByteArray liveLine(int cameraId, const QDateTime &time, bool waits = false)
{
    return "event alarm " + QByteArray::number(cameraId) + (waits ? " 1 " : " 0 ")
         + QByteArray::number(time.toSecsSinceEpoch()) + " 1";
}

// The rows as the console shows them, top first: "camera@seconds".
QStringList shownRows(const LiveEventListWidget &list)
{
    QStringList rows;
    for (int row = 0; row < list.proxy()->rowCount(); ++row) {
        const QModelIndex source = list.proxy()->mapToSource(list.proxy()->index(row, 0));
        const QStandardItem *item = list.model()->item(source.row(), 0);
        rows.append(QStringLiteral("%1@%2")
                        .arg(list.model()->item(source.row(), 1)->text())
                        .arg(item->data(EventListItem::TimeRole).toUInt()));
    }
    return rows;
}

QString rowText(const QString &camera, const QDateTime &time)
{
    return QStringLiteral("%1@%2").arg(camera).arg(time.toSecsSinceEpoch());
}

// The acknowledge button shown over the row's acknowledgement cell, where the operator sees it.
QPushButton *buttonOverRow(const LiveEventListWidget &list, int row)
{
    const QRect cell = list.view()->visualRect(list.proxy()->index(row, 4));
    return qobject_cast<QPushButton *>(list.view()->viewport()->childAt(cell.center()));
}

// The catch-up's questions (those that bound their span with "from"), the oldest first.
QList<FakeRequest> catchUpRequests(const FakeHttpServer &server)
{
    QList<FakeRequest> asked;
    for (const FakeRequest &request : server.requests(QString::fromLatin1(AlarmServer::HistoryPath))) {
        if (!request.queryItem("from").isEmpty())
            asked.append(request);
    }
    return asked;
}

QStringList catchUpOffsets(const FakeHttpServer &server)
{
    QStringList offsets;
    for (const FakeRequest &request : catchUpRequests(server))
        offsets.append(request.queryItem("offset"));
    return offsets;
}

// The warnings written while it lives; each goes on to the handler installed before.
class WarningLog
{
public:
    WarningLog()
    {
        s_lines.clear();
        s_previous = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog() { qInstallMessageHandler(s_previous); }

    bool contains(const QString &text) const
    {
        return std::any_of(s_lines.cbegin(), s_lines.cend(),
                           [&text](const QString &line) { return line.contains(text); });
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtWarningMsg)
            s_lines.append(message);
        if (s_previous)
            s_previous(type, context, message);
    }

    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

// A history record of an alarm still going on that waits for its acknowledgement by hand.
QJsonObject waitingAlarm(int cameraId, const QDateTime &time)
{
    QJsonObject record = AlarmServer::alarm(cameraId, time);
    record.insert("state", 1);
    record.insert("acknowledgement", 1);
    record.insert("acknowledged", false);
    return record;
}

} // namespace

// Alarms that a server raises while the console cannot hear it reach the console once its
// session is back: asked from the server's history, they take their places among the rows of
// the server panel's console, each alarm once.
class TestAlarmCatchUp : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void missedAlarmsTakeTheirPlaces_data();
    void missedAlarmsTakeTheirPlaces();
    void acknowledgeButtonsStayWithTheirAlarms();
    void waitingAlarmsAreAcknowledgedAfterTheLoss_data();
    void waitingAlarmsAreAcknowledgedAfterTheLoss();
    void unreadAnswerIsAskedAgain();
    void spanNotAskedIsOwed();
    void spanOnTheServersClock();
    void alarmsBeforeTheFirstSession();
    void oversizedPageRefused();

private:
    // The history answers from the store from now on.
    void serveHistory(const std::shared_ptr<HistoryStore> &store);
    // The master accepts every login, but none while *refuse holds.
    void routeLogins(const std::shared_ptr<bool> &refuse);
    // The ways the console may lose its session with the master.
    static void addLossRows();
    // The console loses its session with the master as `loss` tells, then gets it back;
    // whileLost runs while it has none (a channel lost is replaced at once, without a moment for
    // it). Logins must be routed by routeLogins.
    void loseTheSession(const QString &loss, const std::shared_ptr<bool> &refuseLogins,
                        const std::function<void()> &whileLost = {});
    // The master's servers stop listening, and the connection says so.
    void stopTheMaster();
    void restartTheMaster();

    std::unique_ptr<AlarmServer> m_server;
    quint16 m_httpPort = 0;
    quint16 m_controlPort = 0;
};

void TestAlarmCatchUp::init()
{
    m_server = std::make_unique<AlarmServer>();
    QVERIFY(m_server->start());
}

void TestAlarmCatchUp::cleanup()
{
    m_server.reset();
    ProfileSettings::current()->setValue(ProfileSettings::CapacityAlarmesLive, LiveEventListWidget::DefaultCapacity);
}

void TestAlarmCatchUp::serveHistory(const std::shared_ptr<HistoryStore> &store)
{
    m_server->master.removeRoutes("GET", QString::fromLatin1(AlarmServer::HistoryPath));
    m_server->master.route("GET", QString::fromLatin1(AlarmServer::HistoryPath),
                           [store](const FakeRequest &request) { return store->answer(request); });
}

void TestAlarmCatchUp::routeLogins(const std::shared_ptr<bool> &refuse)
{
    FakeV12Routes *routes = m_server->masterRoutes.get();
    m_server->master.route("GET", QStringLiteral("/api/v1.2/users/login"), [routes, refuse](const FakeRequest &) {
        FakeReply reply;
        reply.status = *refuse ? 401 : 200;
        reply.body = *refuse ? QByteArray("{}") : QJsonDocument(routes->loginAnswer()).toJson();
        return reply;
    });
}

void TestAlarmCatchUp::addLossRows()
{
    QTest::addColumn<QString>("loss");
    // The channel is lost and replaced at once: the connection still reads Connected.
    QTest::newRow("channel lost") << "channel";
    // The server cannot be reached for a while: the connection says so, then comes back.
    QTest::newRow("server unreachable") << "outage";
    // The operator gives the tab a wrong password, which the server refuses, then the right one:
    // each change replaces the context's connection.
    QTest::newRow("wrong password, then back") << "password";
}

void TestAlarmCatchUp::stopTheMaster()
{
    m_httpPort = m_server->master.port();
    m_controlPort = m_server->masterControl.port();
    m_server->master.close();
    m_server->masterControl.stopListening();
    m_server->masterControl.drop();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->connection()->state(), OmConnection::Disconnected, 10000);
}

void TestAlarmCatchUp::restartTheMaster()
{
    QVERIFY(m_server->master.listen(QSslCertificate(), QSslKey(), m_httpPort));
    QVERIFY(m_server->masterControl.listen(QSslCertificate(), QSslKey(), m_controlPort));
}

void TestAlarmCatchUp::loseTheSession(const QString &loss, const std::shared_ptr<bool> &refuseLogins,
                                      const std::function<void()> &whileLost)
{
    const int sessions = int(m_server->masterControl.commands("login").size());
    if (loss == "channel") {
        m_server->masterControl.drop();
    } else if (loss == "outage") {
        stopTheMaster();
        if (whileLost)
            whileLost();
        restartTheMaster();
    } else {
        const OmServer reachable = m_server->context->server();
        *refuseLogins = true;
        OmServer wrong = reachable;
        QUrl url = reachable.url();
        url.setPassword(QStringLiteral("wrong"));
        wrong.setUrl(url);
        m_server->context->setServer(wrong);
        QTRY_VERIFY_WITH_TIMEOUT(m_server->connection()
                                     && m_server->connection()->error() == OmConnection::AuthenticationError,
                                 10000);
        if (whileLost)
            whileLost();
        *refuseLogins = false;
        // The new connection lists its cameras only after its session has started.
        QJsonArray cameras;
        for (const auto &camera : {qMakePair(12, QStringLiteral("Hall")), qMakePair(5, QStringLiteral("Garage"))})
            cameras.append(QJsonObject{{"id", camera.first}, {"name", camera.second}, {"playLiveAllowed", true},
                                       {"playRecordsAllowed", true}, {"status", 1}});
        FakeReply slowCameras;
        slowCameras.body = QJsonDocument(QJsonObject{{"cameras", cameras}}).toJson(QJsonDocument::Compact);
        slowCameras.delayMs = 800;
        m_server->master.route("GET", QStringLiteral("/api/v1.2/cameras"), slowCameras);
        m_server->context->setServer(reachable);
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_server->masterControl.commands("login").size() > sessions, 15000);
}

void TestAlarmCatchUp::missedAlarmsTakeTheirPlaces_data()
{
    addLossRows();
}

void TestAlarmCatchUp::missedAlarmsTakeTheirPlaces()
{
    QFETCH(QString, loss);
    auto store = std::make_shared<HistoryStore>();
    serveHistory(store);
    auto refuseLogins = std::make_shared<bool>(false);
    routeLogins(refuseLogins);

    // Alarm times are whole seconds, each alarm a second after the one before, all after the
    // console was made.
    const QDateTime past = QDateTime::currentDateTimeUtc().addDays(-1);
    store->records = {AlarmServer::alarm(12, past)};
    ServerWidget pane(m_server->context);
    const qint64 made = QDateTime::currentSecsSinceEpoch();
    const auto at = [made](int seconds) { return QDateTime::fromSecsSinceEpoch(made + seconds, Qt::UTC); };
    const QDateTime heard = at(1);
    const QDateTime missedEarlier = at(2);
    const QDateTime missed = at(3);
    const QDateTime afterwards = at(4);
    pane.resize(1200, 800);
    pane.show();
    LiveEventListWidget &list = *pane.eventWidget()->liveList();
    // The first page gives the past alarm; the alarm heard live has its row.
    QTRY_COMPARE(shownRows(list), QStringList{rowText("Hall", past)});
    m_server->masterControl.push(liveLine(12, heard));
    QTRY_COMPARE(shownRows(list), (QStringList{rowText("Hall", heard), rowText("Hall", past)}));
    store->records.prepend(AlarmServer::alarm(12, heard));
    // Later the server raises two alarms the console cannot hear, then one more that comes
    // live once the session is back, while the console's question is still being answered.
    store->records.prepend(AlarmServer::alarm(12, missedEarlier));
    store->records.prepend(AlarmServer::alarm(5, missed));
    store->records.prepend(AlarmServer::alarm(12, afterwards));
    store->delayMs = 300;
    QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() > made + 5, 7000);

    const int pagesBefore = int(historyQueries(m_server->master).size());
    loseTheSession(loss, refuseLogins);
    m_server->masterControl.push(liveLine(12, afterwards));

    // Each alarm once, newest first, the missed ones among them.
    const QStringList expected{rowText("Hall", afterwards), rowText("Garage", missed),
                               rowText("Hall", missedEarlier), rowText("Hall", heard),
                               rowText("Hall", past)};
    QTRY_COMPARE_WITH_TIMEOUT(shownRows(list), expected, 10000);
    QTest::qWait(500);
    QCOMPARE(shownRows(list), expected);
    // The list follows the newest alarm.
    const QModelIndexList selected = list.view()->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().row(), 0);

    // The console asked what the server raised since its newest row, up to the server's now,
    // and no older page of the history on the way.
    const QStringList pages = historyQueries(m_server->master).mid(pagesBefore);
    QStringList sinceNewest;
    for (const QString &query : pages) {
        const QUrlQuery items(query);
        QVERIFY2(items.queryItemValue(QStringLiteral("offset")) == QLatin1String("0"), qPrintable(query));
        if (items.queryItemValue(QStringLiteral("from"), QUrl::FullyDecoded) == heard.toString(Qt::ISODateWithMs))
            sinceNewest.append(query);
    }
    QCOMPARE(sinceNewest.size(), 1);
    const QUrlQuery asked(sinceNewest.first());
    QCOMPARE(asked.queryItemValue(QStringLiteral("limit")), QStringLiteral("20"));
    const QDateTime to =
        QDateTime::fromString(asked.queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded), Qt::ISODateWithMs);
    QVERIFY(to > afterwards);
    QVERIFY(to <= QDateTime::currentDateTimeUtc().addSecs(5));
}

// The alarms learnt after a reconnection are sorted in between rows that wait for their
// acknowledgement: each button stays over its own row and acknowledges that row's alarm, and an
// alarm that ended unheard meanwhile loses its button, which would acknowledge a later alarm of
// its camera.
void TestAlarmCatchUp::acknowledgeButtonsStayWithTheirAlarms()
{
    auto store = std::make_shared<HistoryStore>();
    serveHistory(store);
    ServerWidget pane(m_server->context);
    const qint64 made = QDateTime::currentSecsSinceEpoch();
    const auto at = [made](int seconds) { return QDateTime::fromSecsSinceEpoch(made + seconds, Qt::UTC); };
    pane.resize(1200, 800);
    pane.show();
    LiveEventListWidget &list = *pane.eventWidget()->liveList();

    // Three alarms wait for their acknowledgement: two of the master's, and the node's, newer.
    m_server->masterControl.push(liveLine(5, at(1), true));
    m_server->masterControl.push(liveLine(12, at(2), true));
    m_server->nodeControl.push(liveLine(2, at(5), true));
    QTRY_COMPARE(shownRows(list), (QStringList{rowText("Shed", at(5)), rowText("Hall", at(2)),
                                               rowText("Garage", at(1))}));
    // Unheard, the Hall alarm ends without its acknowledgement and the camera raises two more.
    QJsonObject ended = AlarmServer::alarm(12, at(2));
    ended.insert("state", 0);
    ended.insert("acknowledgement", 1);
    ended.insert("acknowledged", false);
    store->records = {AlarmServer::alarm(12, at(4)), AlarmServer::alarm(12, at(3)), ended,
                      AlarmServer::alarm(5, at(1))};
    QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() > made + 5, 7000);

    const int sessions = int(m_server->masterControl.commands("login").size());
    m_server->masterControl.drop();
    QTRY_VERIFY_WITH_TIMEOUT(m_server->masterControl.commands("login").size() > sessions, 15000);
    const QStringList expected{rowText("Shed", at(5)), rowText("Hall", at(4)), rowText("Hall", at(3)),
                               rowText("Hall", at(2)), rowText("Garage", at(1))};
    QTRY_COMPARE_WITH_TIMEOUT(shownRows(list), expected, 10000);
    QTRY_COMPARE(list.proxy()->index(3, 3).data().toString(), QStringLiteral("Alarm (ended)"));
    QCOMPARE(list.proxy()->index(3, 4).data().toString(), QStringLiteral("Not acknowledged"));
    QTest::qWait(200);

    // Only the alarms that still wait carry a button, each over its own row.
    const QList<bool> waiting{true, false, false, false, true};
    for (int row = 0; row < expected.size(); ++row) {
        QPushButton *button = buttonOverRow(list, row);
        QVERIFY2(bool(button) == waiting.at(row), qPrintable(expected.at(row)));
        QCOMPARE(list.view()->indexWidget(list.proxy()->index(row, 4)), button);
    }

    // The lowest button acknowledges the Garage alarm, on the master's channel.
    m_server->masterControl.clearCommands();
    m_server->nodeControl.clearCommands();
    buttonOverRow(list, 4)->click();
    QTRY_COMPARE(m_server->masterControl.commands("acquit"), QList<QByteArray>{"acquit 5\n"});
    QCOMPARE(list.proxy()->index(4, 4).data().toString(), QStringLiteral("Acknowledged"));
    QCOMPARE(list.proxy()->index(0, 4).data().toString(), QStringLiteral("Manual Acquitment"));
    // The top one the node's alarm, on the node's channel.
    buttonOverRow(list, 0)->click();
    QTRY_COMPARE(m_server->nodeControl.commands("acquit"), QList<QByteArray>{"acquit 2\n"});
    QCOMPARE(list.proxy()->index(0, 4).data().toString(), QStringLiteral("Acknowledged"));
    QCOMPARE(m_server->masterControl.commands("acquit").size(), 1);
}


void TestAlarmCatchUp::waitingAlarmsAreAcknowledgedAfterTheLoss_data()
{
    addLossRows();
}

// An alarm that waits across the loss keeps a button that acknowledges it on the connection the
// console has for its node when it is clicked, and an alarm the server raised meanwhile that
// still waits gets the button a live one has. A click while there is no session says why
// nothing is sent.
void TestAlarmCatchUp::waitingAlarmsAreAcknowledgedAfterTheLoss()
{
    QFETCH(QString, loss);
    auto store = std::make_shared<HistoryStore>();
    serveHistory(store);
    auto refuseLogins = std::make_shared<bool>(false);
    routeLogins(refuseLogins);
    ServerWidget pane(m_server->context);
    const qint64 made = QDateTime::currentSecsSinceEpoch();
    const auto at = [made](int seconds) { return QDateTime::fromSecsSinceEpoch(made + seconds, Qt::UTC); };
    pane.resize(1200, 800);
    pane.show();
    LiveEventListWidget &list = *pane.eventWidget()->liveList();
    m_server->masterControl.push(liveLine(12, at(1), true));
    QTRY_COMPARE(shownRows(list), QStringList{rowText("Hall", at(1))});
    QTRY_VERIFY(buttonOverRow(list, 0));
    // Unheard, the Garage raises an alarm that still waits when the console is back.
    store->records = {waitingAlarm(5, at(2)), waitingAlarm(12, at(1))};
    QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() > made + 3, 5000);

    QString saidWhileLost;
    loseTheSession(loss, refuseLogins, [&] {
        QPushButton *button = buttonOverRow(list, 0);
        if (!button)
            return;
        button->click();
        saidWhileLost = button->toolTip();
    });
    if (loss != "channel")
        QVERIFY2(saidWhileLost.contains(QStringLiteral("could not be reached")), qPrintable(saidWhileLost));
    const QStringList expected{rowText("Garage", at(2)), rowText("Hall", at(1))};
    QTRY_COMPARE_WITH_TIMEOUT(shownRows(list), expected, 10000);
    QCOMPARE(m_server->masterControl.commands("acquit").size(), 0);

    // Each row's button acknowledges its own alarm on the session the console has now.
    QTRY_VERIFY(buttonOverRow(list, 0) && buttonOverRow(list, 1));
    buttonOverRow(list, 1)->click();
    QTRY_COMPARE(m_server->masterControl.commands("acquit"), QList<QByteArray>{"acquit 12\n"});
    QCOMPARE(list.proxy()->index(1, 4).data().toString(), QStringLiteral("Acknowledged"));
    QCOMPARE(list.proxy()->index(0, 4).data().toString(), QStringLiteral("Manual Acquitment"));
    buttonOverRow(list, 0)->click();
    QTRY_COMPARE(m_server->masterControl.commands("acquit"), (QList<QByteArray>{"acquit 12\n", "acquit 5\n"}));
    QCOMPARE(list.proxy()->index(0, 4).data().toString(), QStringLiteral("Acknowledged"));
    QVERIFY(!buttonOverRow(list, 0) && !buttonOverRow(list, 1));
}

// A catch-up answer that cannot be read (a proxy's page) is no empty list: the log says so, and
// the span is asked again at the next session, even after a newer alarm came live meanwhile.
void TestAlarmCatchUp::unreadAnswerIsAskedAgain()
{
    auto store = std::make_shared<HistoryStore>();
    auto unread = std::make_shared<int>(1);
    m_server->master.removeRoutes("GET", QString::fromLatin1(AlarmServer::HistoryPath));
    m_server->master.route("GET", QString::fromLatin1(AlarmServer::HistoryPath), [store, unread](const FakeRequest &request) {
        if (request.queryItem("from").isEmpty() || *unread == 0)
            return store->answer(request);
        --*unread;
        FakeReply proxyPage;
        proxyPage.headers = {{"Content-Type", "text/html"}};
        proxyPage.body = "<html><body>Gateway timeout</body></html>";
        return proxyPage;
    });
    ServerWidget pane(m_server->context);
    const qint64 made = QDateTime::currentSecsSinceEpoch();
    const auto at = [made](int seconds) { return QDateTime::fromSecsSinceEpoch(made + seconds, Qt::UTC); };
    pane.resize(1200, 800);
    pane.show();
    LiveEventListWidget &list = *pane.eventWidget()->liveList();
    m_server->masterControl.push(liveLine(12, at(1)));
    QTRY_COMPARE(shownRows(list), QStringList{rowText("Hall", at(1))});
    store->records = {AlarmServer::alarm(5, at(2)), AlarmServer::alarm(12, at(1))};
    QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() > made + 4, 6000);

    WarningLog log;
    int sessions = int(m_server->masterControl.commands("login").size());
    m_server->masterControl.drop();
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("were not read")), 15000);
    QVERIFY(log.contains(QStringLiteral("could not be read")));
    QVERIFY(m_server->masterControl.commands("login").size() > sessions);
    QCOMPARE(shownRows(list), QStringList{rowText("Hall", at(1))});
    m_server->masterControl.push(liveLine(12, at(3)));
    QTRY_COMPARE(shownRows(list), (QStringList{rowText("Hall", at(3)), rowText("Hall", at(1))}));

    sessions = int(m_server->masterControl.commands("login").size());
    m_server->masterControl.drop();
    QTRY_VERIFY_WITH_TIMEOUT(m_server->masterControl.commands("login").size() > sessions, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(shownRows(list),
                              (QStringList{rowText("Hall", at(3)), rowText("Garage", at(2)), rowText("Hall", at(1))}),
                              10000);
}

// A span asked while the server cannot be reached is owed: the next span of the node starts
// where it started.
void TestAlarmCatchUp::spanNotAskedIsOwed()
{
    OmConnection *connection = m_server->connection();
    stopTheMaster();
    AlarmCatchUp catchUp;
    QSignalSpy received(&catchUp, &AlarmCatchUp::received);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    catchUp.ask(connection, now.addSecs(-60), now, 100);
    restartTheMaster();
    QTRY_COMPARE_WITH_TIMEOUT(connection->state(), OmConnection::Connected, 15000);
    const qsizetype before = catchUpRequests(m_server->master).size();

    catchUp.ask(connection, now.addSecs(-10), now.addSecs(5), 100);
    QTRY_COMPARE(received.size(), 1);
    const QList<FakeRequest> asked = catchUpRequests(m_server->master).mid(before);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(QDateTime::fromString(asked.first().queryItem("from"), Qt::ISODateWithMs), now.addSecs(-60));
    QCOMPARE(QDateTime::fromString(asked.first().queryItem("to"), Qt::ISODateWithMs), now.addSecs(5));
}

// The server's clock runs ten minutes behind the client's: the alarm it raised while the
// console had no session is asked for with both ends of the span on its clock.
void TestAlarmCatchUp::spanOnTheServersClock()
{
    constexpr qint64 behind = 600;
    auto store = std::make_shared<HistoryStore>();
    serveHistory(store);
    routeLogins(std::make_shared<bool>(false));
    m_server->master.route("GET", QStringLiteral("/api/v1.2/getservertime"), [](const FakeRequest &) {
        const qint64 now = QDateTime::currentSecsSinceEpoch() - behind;
        FakeReply reply;
        reply.body = QJsonDocument(QJsonObject{{"serverTime", QJsonObject{{"timestamp", now}}}}).toJson();
        return reply;
    });
    // Another password: the new connection reads the server's clock before its session.
    OmServer other = m_server->context->server();
    QUrl url = other.url();
    url.setPassword(QStringLiteral("another"));
    other.setUrl(url);
    m_server->context->setServer(other);
    QTRY_VERIFY_WITH_TIMEOUT(m_server->connection() && m_server->connection()->serverTimeOffset() > 0
                                 && m_server->connection()->state() == OmConnection::Connected
                                 && m_server->connection()->cameras()
                                 && m_server->connection()->cameras()->count() > 0,
                             15000);
    QVERIFY(std::abs(m_server->connection()->serverTimeOffset() - behind * 1000) < 3000);

    ServerWidget pane(m_server->context);
    const qint64 made = QDateTime::currentSecsSinceEpoch();
    pane.resize(1200, 800);
    pane.show();
    LiveEventListWidget &list = *pane.eventWidget()->liveList();
    QTRY_VERIFY(!historyQueries(m_server->master).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() > made + 2, 4000);
    // Raised a second ago on the server's clock, unheard.
    const QDateTime raised = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - behind - 1, Qt::UTC);
    store->records = {AlarmServer::alarm(5, raised)};
    const int sessions = int(m_server->masterControl.commands("login").size());
    m_server->masterControl.drop();
    QTRY_VERIFY_WITH_TIMEOUT(m_server->masterControl.commands("login").size() > sessions, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(shownRows(list), QStringList{rowText("Garage", raised)}, 10000);
}

// The console is made while the server cannot be reached: what the server raised from then until
// the console's first session is asked for too.
void TestAlarmCatchUp::alarmsBeforeTheFirstSession()
{
    auto store = std::make_shared<HistoryStore>();
    serveHistory(store);
    stopTheMaster();
    ServerWidget pane(m_server->context);
    const qint64 made = QDateTime::currentSecsSinceEpoch();
    pane.resize(1200, 800);
    pane.show();
    LiveEventListWidget &list = *pane.eventWidget()->liveList();
    QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() > made + 1, 3000);
    const QDateTime raised = QDateTime::fromSecsSinceEpoch(made + 1, Qt::UTC);
    store->records = {AlarmServer::alarm(5, raised)};
    restartTheMaster();
    QTRY_COMPARE_WITH_TIMEOUT(shownRows(list), QStringList{rowText("Garage", raised)}, 20000);
}

// A broken or hostile server answers each page of the catch-up with 100,000 alarms: the console
// takes the page it asked for, keeps to its capacity and evicts the oldest rows in one step.
// A page past the bound of the alarms it asked is refused before it is read, and told: a server
// that sent 100,000 alarms for each page of twenty held the window as each page was read whole,
// page after page. The rows heard stay; the span is owed to the next session, not asked page by
// page again.
void TestAlarmCatchUp::oversizedPageRefused()
{
    constexpr int sent = 100000;
    const qint64 made = QDateTime::currentSecsSinceEpoch();
    // Newest first, all newer than the alarms heard.
    const auto hostileTime = [made](int i) { return QDateTime::fromSecsSinceEpoch(made + sent - i, Qt::UTC); };
    m_server->master.removeRoutes("GET", QString::fromLatin1(AlarmServer::HistoryPath));
    m_server->master.route("GET", QString::fromLatin1(AlarmServer::HistoryPath), [hostileTime](const FakeRequest &request) {
        FakeReply reply;
        if (request.queryItem("from").isEmpty()) {
            reply.body = AlarmServer::page({});
            return reply;
        }
        QJsonArray alarms;
        for (int i = request.queryItem("offset").toInt(); i < sent; ++i)
            alarms.append(AlarmServer::alarm(12, hostileTime(i)));
        reply.body = AlarmServer::page(alarms);
        return reply;
    });
    ServerWidget pane(m_server->context);
    pane.resize(1200, 800);
    pane.show();
    LiveEventListWidget &list = *pane.eventWidget()->liveList();
    constexpr int heard = 25;
    for (int i = 0; i < heard; ++i)
        m_server->masterControl.push(liveLine(5, QDateTime::fromSecsSinceEpoch(made - 100 + i, Qt::UTC)));
    QTRY_COMPARE(list.model()->rowCount(), heard);

    WarningLog log;
    const int sessions = int(m_server->masterControl.commands("login").size());
    m_server->masterControl.drop();
    QTRY_VERIFY_WITH_TIMEOUT(m_server->masterControl.commands("login").size() > sessions, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("were not read")), 15000);
    QVERIFY(log.contains(QStringLiteral("The server's answer is larger than")));
    QCOMPARE(catchUpOffsets(m_server->master), QStringList{"0"});
    QCOMPARE(list.model()->rowCount(), heard);
}

#include "tst_alarmcatchup.moc"
EVENT_SUITE(TestAlarmCatchUp);
