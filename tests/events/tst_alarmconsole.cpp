#include "eventsuites.h"

#include "alarmserver.h"
#include "context.h"
#include "detailsview.h"
#include "eventfilterproxymodel.h"
#include "eventlistitem.h"
#include "eventlistmodel.h"
#include "eventwidget.h"
#include "liveeventlistwidget.h"
#include "omconnection.h"
#include "qtreeevent.h"
#include "searcheventlistwidget.h"

#include <QSignalSpy>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

namespace {

int rowOf(const EventListWidget &list, int cameraId)
{
    for (int row = 0; row < list.model()->rowCount(); ++row) {
        if (list.model()->item(row, 0)->data(EventListItem::CameraIdRole).toInt() == cameraId)
            return row;
    }
    return -1;
}

void selectRow(EventListWidget &list, int row)
{
    list.view()->selectionModel()->select(list.proxy()->mapFromSource(list.model()->index(row, 1)),
                                          QItemSelectionModel::ClearAndSelect
                                              | QItemSelectionModel::Rows);
}

QList<QPair<QString, QString>> queryItems(const QUrl &url)
{
    return QUrlQuery(url).queryItems(QUrl::FullyDecoded);
}

// The keys of the query; the authentication items change at every request (nonce, digest).
QStringList queryKeys(const QUrl &url)
{
    QStringList keys;
    for (const auto &item : queryItems(url))
        keys.append(item.first);
    return keys;
}

QStringList authKeys(const OmConnection *connection)
{
    QStringList keys;
    for (const auto &item : connection->authQuery().queryItems())
        keys.append(item.first);
    return keys;
}

} // namespace

class TestAlarmConsole : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void deviceAlarmDetails();
    void nodeAlarmDetails();
    void historyDetailsByTime();
    void connectorStaysOnePathSegment();
    void refusedDetailsAreAskedOnceMore();

private:
    std::unique_ptr<EventWidget> console();

    std::unique_ptr<AlarmServer> m_server;
};

void TestAlarmConsole::initTestCase()
{
    m_server = std::make_unique<AlarmServer>();
    QVERIFY(m_server->start());
}

void TestAlarmConsole::cleanupTestCase()
{
    m_server.reset();
}

std::unique_ptr<EventWidget> TestAlarmConsole::console()
{
    auto pane = std::make_unique<EventWidget>(m_server->context);
    pane->resize(910, 250);
    pane->show();
    pane->liveList()->setLiveMode(false);
    return pane;
}

void TestAlarmConsole::deviceAlarmDetails()
{
    const auto pane = console();
    LiveEventListWidget &list = *pane->liveList();
    QVERIFY(!pane->detailsView()->isVisible());
    m_server->masterControl.push("event alarm-metadata 12 0 1700000000 1 x ev-7 door-1");
    m_server->masterControl.push("event alarm 5 0 1700000000 1");
    QTRY_COMPARE(list.model()->rowCount(), 2);

    selectRow(list, rowOf(list, 12));
    DetailsView *details = pane->detailsView();
    QVERIFY(details->isVisible());
    QCOMPARE(details->property("hasData").toBool(), true);
    const QUrl url = details->lastRequest().url();
    QCOMPARE(url.scheme(), QStringLiteral("http"));
    QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(url.port(), int(m_server->master.port()));
    QCOMPARE(url.path(), QStringLiteral("/api/v1.1/devices/door-1/proxy/events"));
    QVERIFY(!authKeys(m_server->connection()).isEmpty());
    QCOMPARE(queryKeys(url), authKeys(m_server->connection()) << QStringLiteral("eventid"));
    QCOMPARE(queryItems(url).last().second, QStringLiteral("ev-7"));
    QCOMPARE(details->lastRequest().method(), QWebEngineHttpRequest::Get);
    QCOMPARE(details->lastRequest().header("Accept-Language"), QByteArray("fr"));

    // An ordinary alarm has no page: the view is emptied and hidden.
    selectRow(list, rowOf(list, 5));
    QCOMPARE(details->property("hasData").toBool(), false);
    QVERIFY(!details->isVisible());
    QCOMPARE(details->url(), QUrl(QStringLiteral("about:home")));
}

void TestAlarmConsole::nodeAlarmDetails()
{
    const auto pane = console();
    LiveEventListWidget &list = *pane->liveList();
    m_server->nodeControl.push("event alarm-metadata 2 0 1700000050 1 x ev-9 gate-4");
    QTRY_COMPARE(list.model()->rowCount(), 1);
    selectRow(list, 0);
    const QUrl url = pane->detailsView()->lastRequest().url();
    QCOMPARE(url.port(), int(m_server->nodeServer.port()));
    QCOMPARE(url.path(), QStringLiteral("/api/v1.1/devices/gate-4/proxy/events"));
    QCOMPARE(queryKeys(url), authKeys(m_server->node()) << QStringLiteral("eventid"));
    QCOMPARE(queryItems(url).last().second, QStringLiteral("ev-9"));
}

void TestAlarmConsole::historyDetailsByTime()
{
    const QDateTime time = QDateTime::fromSecsSinceEpoch(1700000000);
    QJsonObject record = AlarmServer::alarm(12, time, QStringLiteral("Badge"));
    record.insert(QStringLiteral("connectorId"), QStringLiteral("door-2"));
    record.insert(QStringLiteral("eventid"), QString());
    m_server->master.route("GET", QString::fromLatin1(AlarmServer::HistoryPath), 200,
                           AlarmServer::page({record}));
    const auto pane = console();
    SearchEventListWidget &list = *pane->searchList();
    list.show();
    list.applyCriteria({});
    QTRY_COMPARE(list.model()->rowCount(), 1);
    selectRow(list, 0);
    const QUrl url = pane->detailsView()->lastRequest().url();
    QCOMPARE(url.path(), QStringLiteral("/api/v1.1/devices/door-2/proxy/events"));
    const auto items = queryItems(url);
    QCOMPARE(items.size(), m_server->connection()->authQuery().queryItems().size() + 2);
    QCOMPARE(items.at(items.size() - 2),
             qMakePair(QStringLiteral("timestamp"), time.toLocalTime().toString(Qt::ISODateWithMs)));
    QCOMPARE(items.last(), qMakePair(QStringLiteral("type"), QStringLiteral("Badge")));
    m_server->master.route("GET", QString::fromLatin1(AlarmServer::HistoryPath), 200,
                           AlarmServer::page({}));
}

void TestAlarmConsole::connectorStaysOnePathSegment()
{
    const auto pane = console();
    LiveEventListWidget &list = *pane->liveList();
    m_server->masterControl.push("event alarm-metadata 12 0 1700000000 1 x ev-1 ../x?y#z");
    QTRY_COMPARE(list.model()->rowCount(), 1);
    selectRow(list, 0);
    const QUrl url = pane->detailsView()->lastRequest().url();
    QCOMPARE(url.path(QUrl::FullyEncoded), QStringLiteral("/api/v1.1/devices/..%2Fx%3Fy%23z/proxy/events"));
    QCOMPARE(url.fragment(), QString());
    QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("eventid")), QStringLiteral("ev-1"));
}

void TestAlarmConsole::refusedDetailsAreAskedOnceMore()
{
    const auto pane = console();
    LiveEventListWidget &list = *pane->liveList();
    m_server->masterControl.push("event alarm-metadata 12 0 1700000000 1 x ev-7 door-1");
    QTRY_COMPARE(list.model()->rowCount(), 1);
    selectRow(list, 0);
    DetailsView *details = pane->detailsView();
    const int loads = details->loadCount();
    const QUrl asked = details->url();

    QAuthenticator auth;
    emit details->authenticationRequired(asked, &auth);
    QCOMPARE(details->loadCount(), loads + 1);
    QCOMPARE(details->url().path(), asked.path());
    // Refused again: the page stays as it is, and the credentials request is cancelled.
    QTest::ignoreMessage(QtWarningMsg,
                         "The alarm details page /api/v1.1/devices/door-1/proxy/events still asks "
                         "for credentials");
    auth.setUser(QStringLiteral("someone"));
    emit details->authenticationRequired(asked, &auth);
    QCOMPARE(details->loadCount(), loads + 1);
    QVERIFY(auth.user().isEmpty());

    // Another selection may be asked once more again.
    selectRow(list, 0);
    list.view()->selectionModel()->clearSelection();
    selectRow(list, 0);
    const int again = details->loadCount();
    emit details->authenticationRequired(asked, &auth);
    QCOMPARE(details->loadCount(), again + 1);
}

EVENT_SUITE(TestAlarmConsole);
#include "tst_alarmconsole.moc"
