#include "mosaic/playerlink.h"
#include "records/recordscell.h"
#include "records/recordscells.h"
#include "servertree/servertab.h"
#include "servertree/serverwidget.h"
#include "testserver.h"
#include "testshell.h"
#include "treefixture.h"
#include "treesuites.h"
#include "windows/mainwindow.h"

#include <QtTest>

namespace {

const QDateTime Now = QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);
const qint64 NowMs = Now.toMSecsSinceEpoch();
constexpr qint64 S = 1765000000000; // a moment in 2025, in milliseconds
constexpr qint64 Half = 1800000;

} // namespace

class TestPlayerLink : public QObject
{
    Q_OBJECT

private slots:
    void momentsAndPeriods_data();
    void momentsAndPeriods();
    void shapes_data();
    void shapes();
    void hostsAndNodes();
    void opensARecordsWindow();
};

void TestPlayerLink::momentsAndPeriods_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<qint64>("moment");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("stop");
    QTest::newRow("start and stop") << QString("start=%1&stop=%2").arg(S).arg(S + 60000) << S + 30000 << S << S + 60000;
    QTest::newRow("timestamp only") << QString("timestamp=%1").arg(S) << S << S - Half << S + Half;
    const qint64 t = NowMs - 3600000;
    QTest::newRow("nothing") << QString() << t << t - Half << t + Half;
    // Too short a period does not give the moment; a start before it is still kept.
    QTest::newRow("5000 ms apart") << QString("start=%1&stop=%2").arg(S).arg(S + 5000) << t << S << t + Half;
    QTest::newRow("5000 ms apart after the moment")
        << QString("start=%1&stop=%2").arg(NowMs).arg(NowMs + 5000) << t << t - Half << NowMs + 5000;
    QTest::newRow("timestamp outside the period") << QString("timestamp=%1&start=%2&stop=%3").arg(S).arg(S + 1000).arg(S + 90000)
                                                  << S << S - Half << S + 90000;
    // Page values that are not numbers or no date at all count as absent.
    QTest::newRow("not a number") << QString("timestamp=12abc") << t << t - Half << t + Half;
    QTest::newRow("beyond 64 bits") << QString("timestamp=99999999999999999999") << t << t - Half << t + Half;
    QTest::newRow("huge start and stop") << QString("start=-9223372036854775807&stop=9223372036854775807") << t
                                         << t - Half << t + Half;
}

void TestPlayerLink::momentsAndPeriods()
{
    QFETCH(QString, query);
    QFETCH(qint64, moment);
    QFETCH(qint64, start);
    QFETCH(qint64, stop);
    QUrl url(QStringLiteral("http://10.0.0.5/player/alarm/12"));
    url.setQuery(query);
    const PlayerLink link = PlayerLink::parse(url, Now);
    QVERIFY(link.isValid());
    QCOMPARE(link.cameraId(), 12);
    QCOMPARE(link.kind(), QStringLiteral("alarm"));
    QCOMPARE(link.moment(), moment);
    QCOMPARE(link.start(), start);
    QCOMPARE(link.stop(), stop);
}

void TestPlayerLink::shapes_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("port");
    QTest::newRow("http") << "http://h/player/live/3" << true << 80;
    QTest::newRow("https") << "https://h/player/live/3" << true << 443;
    QTest::newRow("own port") << "http://h:8080/player/live/3" << true << 8080;
    QTest::newRow("five parts") << "http://h/player/live/3/x" << false << 0;
    QTest::newRow("three parts") << "http://h/player/3" << false << 0;
    QTest::newRow("another path") << "http://h/viewer/live/3" << false << 0;
}

void TestPlayerLink::shapes()
{
    QFETCH(QString, url);
    QFETCH(bool, valid);
    QFETCH(int, port);
    const PlayerLink link = PlayerLink::parse(QUrl(url), Now);
    QCOMPARE(link.isValid(), valid);
    if (valid)
        QCOMPARE(link.port(), port);
}

void TestPlayerLink::hostsAndNodes()
{
    TreeServer server;
    TreeConnection *node = server.addNode(2, QStringLiteral("Far"));
    OmServer record = node->server();
    OmConnection *master = server.master;
    // Master at 127.0.0.1:1, its node at 127.0.0.1:2.
    QCOMPARE(PlayerLink::parse(QUrl("http://127.0.0.1:1/player/live/4"), Now).connectionOf(master), master);
    OmConnection *found = PlayerLink::parse(QUrl("http://127.0.0.1:2/player/live/4"), Now).connectionOf(master);
    QVERIFY(found);
    QCOMPARE(found->nodeId(), 2);
    QVERIFY(!PlayerLink::parse(QUrl("http://127.0.0.1:3/player/live/4"), Now).connectionOf(master));
    QVERIFY(!PlayerLink::parse(QUrl("http://127.0.0.2:1/player/live/4"), Now).connectionOf(master));
    QVERIFY(!PlayerLink::parse(QUrl("http://127.0.0.1:1/player/live/4"), Now).connectionOf(nullptr));
}

void TestPlayerLink::opensARecordsWindow()
{
    // The records folder shows the links, as the application has it.
    registerPlayerLinkOpener();
    TreeProfile profile;
    TestShell shell;
    TreeServer server;
    const int before = int(QApplication::topLevelWidgets().size());
    PlayerLink::open(server.context, QUrl("http://127.0.0.9:1/player/alarm/4"));
    QCOMPARE(int(QApplication::topLevelWidgets().size()), before);

    TestServer::connectSharedContext(server.context->server());
    PlayerLink::open(server.context, QUrl(QString("http://127.0.0.1:1/player/alarm/4?start=%1&stop=%2").arg(S).arg(S + 60000)));
    QCOMPARE(shell.windows.size(), 1);
    MainWindow *window = shell.windows.first();
    QCOMPARE(window->size(), QSize(640, 360));
    ServerWidget *pane = window->serverTab(0)->widget();
    QVERIFY(!pane->isTreeVisible());
    QVERIFY(!pane->isEventWidgetVisible());
    auto *cell = window->findChild<RecordsCell *>();
    QVERIFY(cell);
    QCOMPARE(cell->cameraRef().cameraId(), 4);
    QCOMPARE(cell->cameraRef().time(), QDateTime::fromMSecsSinceEpoch(S + 30000, Qt::UTC));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    delete window;
}

TREE_SUITE(TestPlayerLink);
#include "tst_playerlink.moc"
