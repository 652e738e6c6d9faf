#include "eventsuites.h"

#include "alarmserver.h"
#include "connection/omconnection.h"
#include "events/eventfilterproxymodel.h"
#include "events/eventlistitem.h"
#include "events/eventlistmodel.h"
#include "events/eventwidget.h"
#include "events/liveeventlistwidget.h"
#include "events/qtreeevent.h"
#include "servertree/serverwidget.h"
#include "session/context.h"

#include <QPushButton>
#include <QtTest>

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

QStringList historyQueries(const FakeHttpServer &server)
{
    QStringList queries;
    for (const FakeRequest &request : server.requests(QString::fromLatin1(AlarmServer::HistoryPath)))
        queries.append(QString::fromLatin1(request.query));
    return queries;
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

private:
    std::unique_ptr<AlarmServer> m_server;
};

void TestAlarmCatchUp::init()
{
    m_server = std::make_unique<AlarmServer>();
    QVERIFY(m_server->start());
}

void TestAlarmCatchUp::cleanup()
{
    m_server.reset();
}

void TestAlarmCatchUp::missedAlarmsTakeTheirPlaces_data()
{
    QTest::addColumn<QString>("loss");
    // The channel is lost and replaced at once: the connection still reads Connected.
    QTest::newRow("channel lost") << "channel";
    // The server cannot be reached for a while: the connection says so, then comes back.
    QTest::newRow("server unreachable") << "outage";
    // The operator gives the tab a wrong password, which the server refuses, then the right one.
    QTest::newRow("wrong password, then back") << "password";
}

void TestAlarmCatchUp::missedAlarmsTakeTheirPlaces()
{
    QFETCH(QString, loss);
    auto store = std::make_shared<HistoryStore>();
    m_server->master.removeRoutes("GET", QString::fromLatin1(AlarmServer::HistoryPath));
    m_server->master.route("GET", QString::fromLatin1(AlarmServer::HistoryPath),
                           [store](const FakeRequest &request) { return store->answer(request); });
    auto refuseLogins = std::make_shared<bool>(false);
    FakeV12Routes *routes = m_server->masterRoutes.get();
    m_server->master.route("GET", QStringLiteral("/api/v1.2/users/login"), [routes, refuseLogins](const FakeRequest &) {
        FakeReply reply;
        reply.status = *refuseLogins ? 401 : 200;
        reply.body = *refuseLogins ? QByteArray("{}") : QJsonDocument(routes->loginAnswer()).toJson();
        return reply;
    });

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

    const OmServer reachable = m_server->context->server();
    const int sessions = int(m_server->masterControl.commands("login").size());
    const quint16 httpPort = m_server->master.port();
    const quint16 controlPort = m_server->masterControl.port();
    const int pagesBefore = int(historyQueries(m_server->master).size());
    if (loss == "channel") {
        m_server->masterControl.drop();
    } else if (loss == "outage") {
        m_server->master.close();
        m_server->masterControl.stopListening();
        m_server->masterControl.drop();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->connection()->state(), OmConnection::Disconnected, 10000);
        QVERIFY(m_server->master.listen(QSslCertificate(), QSslKey(), httpPort));
        QVERIFY(m_server->masterControl.listen(QSslCertificate(), QSslKey(), controlPort));
    } else {
        *refuseLogins = true;
        OmServer wrong = reachable;
        QUrl url = reachable.url();
        url.setPassword(QStringLiteral("wrong"));
        wrong.setUrl(url);
        m_server->context->setServer(wrong);
        QTRY_VERIFY_WITH_TIMEOUT(m_server->connection()
                                     && m_server->connection()->error() == OmConnection::AuthenticationError,
                                 10000);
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
    m_server->master.removeRoutes("GET", QString::fromLatin1(AlarmServer::HistoryPath));
    m_server->master.route("GET", QString::fromLatin1(AlarmServer::HistoryPath),
                           [store](const FakeRequest &request) { return store->answer(request); });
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

#include "tst_alarmcatchup.moc"
EVENT_SUITE(TestAlarmCatchUp);
