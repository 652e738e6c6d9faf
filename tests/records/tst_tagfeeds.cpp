/*
 * Tests TagFeeds, which asks a server for one camera's alarms and snapshots in an interval and
 * hands them to the tag bar of a TagTimeLine. Intervals up to a day are fetched as pages of single
 * tags, longer ones as counts per day. The Feeds fixture wires a fake HTTP server, a connection
 * and the toolbar together; a test sets its routes, calls refresh() and polls until the expected
 * result is there, since the answers arrive through the event loop. Cases that expect nothing more
 * to happen wait a fixed time before they check.
 */
#include "records/tagfeeds.h"

#include "localserver/fakehttpserver.h"
#include "model/v11snapshots.h"
#include "records/tagbar.h"
#include "records/tagtimeline.h"
#include "recordssuites.h"
#include "recordstimes.h"
#include "testprofile.h"
#include "testserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>
#include <QUrlQuery>

namespace {

const QString AlarmsPath = QStringLiteral("/api/v1.2/cameras/alarms");
const QString SnapshotsPath = QStringLiteral("/api/v1.1/snapshots");
const QString AlarmCountsPath = QStringLiteral("/api/v1.2/cameras/7/alarms/count");
const QString SnapshotCountsPath = QStringLiteral("/api/v1.2/snapshots/count");

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The alarms are one second apart, and their number is in the description and the snapshot path,
// so a tag can be traced back to its place in a page.
QJsonArray alarms(int first, int count)
{
    QJsonArray list;
    for (int i = first; i < first + count; ++i)
        list.append(QJsonObject{{"description", QStringLiteral("alarm %1").arg(i)},
                                {"time", utc(1700000000 + i).toString(Qt::ISODateWithMs)},
                                {"snapshot", QStringLiteral("/s/%1.jpg").arg(i)}});
    return list;
}

// Day-long periods that touch, with counts 1, 2, 3 and so on, so that a shifted or swapped period
// shows in the numbers.
QJsonArray periodCounts(int periods)
{
    QJsonArray list;
    for (int i = 0; i < periods; ++i)
        list.append(QJsonObject{{"from", utc(1700000000 + i * 86400).toString(Qt::ISODateWithMs)},
                                {"to", utc(1700000000 + (i + 1) * 86400).toString(Qt::ISODateWithMs)},
                                {"count", i + 1}});
    return list;
}

QStringList keys(const FakeRequest &request)
{
    QStringList names;
    for (const auto &item : QUrlQuery(QString::fromLatin1(request.query)).queryItems())
        names << item.first;
    return names;
}

// The feeds member is declared last and so destroyed first, while the toolbar it points to and the
// server are still alive.
struct Feeds
{
    Feeds()
    {
        QVERIFY(http.listen());
        // The lines below work on server.connection, so connect() has to come first. forwardTo()
        // then directs the requests to the fake server.
        server.connect();
        server.connection->forwardTo(http.url());
        server.connection->snapshotCollection = new V11Snapshots(server.connection, server.connection);
    }

    FakeHttpServer http;
    TestProfile profile;
    TestServer server;
    TagTimeLine toolbar;
    TagFeeds feeds{&toolbar, nullptr};
};

} // namespace

class TestTagFeeds : public QObject
{
    Q_OBJECT

private slots:
    void dayOrCounts_data();
    void dayOrCounts();
    void alarmPagesFollowTheOffset();
    void snapshotPagesFollowThePaging();
    void misbehavingPagersEnd();
    void failedAlarmPageHandsNothingOver();
    void serverWithoutSnapshots();
    void counts_data();
    void counts();
    void newIntervalDropsTheOldAnswers();
    void nothingWithoutAConnection();
};

void TestTagFeeds::dayOrCounts_data()
{
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QStringList>("paths");
    // The limit of one day is inclusive: 86400 s still asks for the tags themselves, 86401 s for
    // counts. The paths are in the order in which the requests must arrive.
    QTest::newRow("a day") << qint64(86400) << QStringList{SnapshotsPath, AlarmsPath};
    QTest::newRow("a second more") << qint64(86401) << QStringList{AlarmCountsPath, SnapshotCountsPath};
}

void TestTagFeeds::dayOrCounts()
{
    QFETCH(qint64, length);
    QFETCH(QStringList, paths);
    Feeds f;
    f.http.route("GET", AlarmsPath, 200, json({{"alarms", QJsonArray()}}));
    // Page 0 of a count of 1 is complete at once, which keeps the total at two requests.
    f.http.route("GET", SnapshotsPath, 200, json({{"snapshots", QJsonArray()}, {"paging", QJsonObject{{"count", 1}, {"current", 0}}}}));
    f.http.route("GET", AlarmCountsPath, 200, json({{"alarms", periodCounts(2)}}));
    f.http.route("GET", SnapshotCountsPath, 200, json({{"snapshots", periodCounts(2)}}));
    f.feeds.refresh(f.server.connection, 7, utc(1700000000), utc(1700000000 + length));
    QTRY_COMPARE(f.http.requests().size(), 2);
    QStringList seen;
    for (const FakeRequest &request : f.http.requests())
        seen << request.path;
    QCOMPARE(seen, paths);

    // The parameter names are compared in the order sent. The alarm counts carry no cameraId, as
    // the camera is already in their path.
    const QHash<QString, QStringList> order{
        {AlarmsPath, {"limit", "from", "to", "offset", "cameraId"}},
        {SnapshotsPath, {"page", "cameraId", "from", "to", "limit"}},
        {AlarmCountsPath, {"from", "to", "period"}},
        {SnapshotCountsPath, {"from", "to", "period", "cameraId"}},
    };
    for (const FakeRequest &request : f.http.requests())
        QCOMPARE(keys(request), order.value(request.path));
    const FakeRequest first = f.http.requests().first();
    QCOMPARE(first.queryItem(QStringLiteral("from")), QStringLiteral("2023-11-14T22:13:20.000Z"));
    if (length > 86400)
        QCOMPARE(first.queryItem(QStringLiteral("period")), QStringLiteral("86400"));
}

void TestTagFeeds::alarmPagesFollowTheOffset()
{
    Feeds f;
    // A full page of 100 makes the feed ask again with offset 100, the number received so far. The
    // empty page that answers it ends the feed after two requests.
    f.http.route("GET", AlarmsPath, [](const FakeRequest &request) {
        const int offset = request.queryItem(QStringLiteral("offset")).toInt();
        FakeReply reply;
        reply.body = json({{"alarms", offset == 0 ? alarms(0, 100) : QJsonArray()}});
        return reply;
    });
    f.feeds.refresh(f.server.connection, 7, utc(1700000000), utc(1700003600));
    QTRY_COMPARE(f.toolbar.bar()->tags().size(), 100);
    QCOMPARE(f.http.count(AlarmsPath), 2);
    QCOMPARE(f.http.requests(AlarmsPath).last().queryItem(QStringLiteral("offset")), QStringLiteral("100"));
    const TagModel &tag = f.feeds.tags().first();
    QCOMPARE(tag.type, int(TagModel::Alarm));
    QCOMPARE(tag.text, QStringLiteral("alarm 0"));
    QCOMPARE(tag.url, QStringLiteral("/s/0.jpg"));
    QCOMPARE(tag.time, utc(1700000000));
    QCOMPARE(tag.connection(), f.server.connection);
}

void TestTagFeeds::snapshotPagesFollowThePaging()
{
    Feeds f;
    f.http.route("GET", AlarmsPath, 200, json({{"alarms", alarms(0, 2)}}));
    // The paging announces 3 pages and echoes the one asked for, so pages 0, 1 and 2 are fetched.
    // One snapshot a page and two alarms make the five tags on the bar.
    f.http.route("GET", SnapshotsPath, [](const FakeRequest &request) {
        const int page = request.queryItem(QStringLiteral("page")).toInt();
        QJsonArray list{QJsonObject{{"time", utc(1700001000 + page).toString(Qt::ISODateWithMs)},
                                    {"comment", QStringLiteral("page %1").arg(page)},
                                    {"imageUrl", QStringLiteral("/i/%1").arg(page)}}};
        FakeReply reply;
        reply.body = json({{"snapshots", list}, {"paging", QJsonObject{{"count", 3}, {"current", page}}}});
        // The snapshots end after the alarms: the last hand-over holds both.
        reply.delayMs = 50;
        return reply;
    });
    f.feeds.refresh(f.server.connection, 7, utc(1700000000), utc(1700003600));
    QTRY_COMPARE(f.toolbar.bar()->tags().size(), 5);
    QCOMPARE(f.http.count(SnapshotsPath), 3);
    QCOMPARE(f.http.requests(SnapshotsPath).last().queryItem(QStringLiteral("page")), QStringLiteral("2"));
    int snapshots = 0;
    for (const TagModel &tag : f.toolbar.bar()->tags())
        snapshots += tag.type == TagModel::Snapshot ? 1 : 0;
    QCOMPARE(snapshots, 3);
}

void TestTagFeeds::misbehavingPagersEnd()
{
    Feeds f;
    // Always the same full page, whatever the offset; always page 0 of 5.
    f.http.route("GET", AlarmsPath, 200, json({{"alarms", alarms(0, 100)}}));
    f.http.route("GET", SnapshotsPath, 200,
                 json({{"snapshots", QJsonArray{QJsonObject{{"time", utc(1700000500).toString(Qt::ISODateWithMs)}}}},
                       {"paging", QJsonObject{{"count", 5}, {"current", 0}}}}));
    f.feeds.refresh(f.server.connection, 7, utc(1700000000), utc(1700003600));
    // Both feeds stop at the second request, whose answer brings no progress. The repeated pages
    // are not added again: 100 alarms and 1 snapshot make 101.
    QTRY_COMPARE(f.toolbar.bar()->tags().size(), 101);
    // Gives a pager that kept going the time to send more requests before they are counted.
    QTest::qWait(200);
    QCOMPARE(f.http.count(AlarmsPath), 2);
    QCOMPARE(f.http.count(SnapshotsPath), 2);
    QCOMPARE(f.feeds.tags().size(), 101);
}

void TestTagFeeds::failedAlarmPageHandsNothingOver()
{
    Feeds f;
    f.http.route("GET", AlarmsPath, 500, "{}");
    f.http.route("GET", SnapshotsPath, 200, "not json");
    f.feeds.refresh(f.server.connection, 7, utc(1700000000), utc(1700003600));
    QTRY_COMPARE(f.http.requests().size(), 2);
    QTest::qWait(100);
    // The unreadable snapshot page is an empty one: it ends its feed with an empty hand-over.
    QVERIFY(f.toolbar.bar()->tags().isEmpty());
    // The failed page is not asked for again during the wait.
    QCOMPARE(f.http.count(AlarmsPath), 1);
}

void TestTagFeeds::serverWithoutSnapshots()
{
    Feeds f;
    // Cleared before the refresh: the alarms must still reach the bar when there is no snapshot
    // feed to finish beside them.
    f.server.connection->snapshotCollection = nullptr;
    f.http.route("GET", AlarmsPath, 200, json({{"alarms", alarms(0, 3)}}));
    f.feeds.refresh(f.server.connection, 7, utc(1700000000), utc(1700003600));
    QTRY_COMPARE(f.toolbar.bar()->tags().size(), 3);
    QCOMPARE(f.http.count(SnapshotsPath), 0);
}

void TestTagFeeds::counts_data()
{
    QTest::addColumn<int>("snapshotStatus");
    QTest::addColumn<int>("snapshotPeriods");
    QTest::addColumn<QList<int>>("snapshotCounts");
    // Snapshot counts join the alarm counts when the numbers of periods agree. Six against seven,
    // or a failed request, gives zeros for all seven days instead of filling the first six.
    QTest::newRow("matching") << 200 << 7 << QList<int>{1, 2, 3, 4, 5, 6, 7};
    // The alarm counts are shown alone rather than the previous interval's.
    QTest::newRow("one period short") << 200 << 6 << QList<int>{0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("failed") << 500 << 0 << QList<int>{0, 0, 0, 0, 0, 0, 0};
}

void TestTagFeeds::counts()
{
    QFETCH(int, snapshotStatus);
    QFETCH(int, snapshotPeriods);
    QFETCH(QList<int>, snapshotCounts);
    Feeds f;
    f.http.route("GET", AlarmCountsPath, 200, json({{"alarms", periodCounts(7)}}));
    f.http.route("GET", SnapshotCountsPath, snapshotStatus, json({{"snapshots", periodCounts(snapshotPeriods)}}));
    f.feeds.refresh(f.server.connection, 7, utc(1700000000), utc(1700000000 + 7 * 86400));
    QTRY_COMPARE(f.toolbar.bar()->counts().size(), 7);
    QList<int> alarmsSeen;
    QList<int> snapshotsSeen;
    for (const TagCount &count : f.toolbar.bar()->counts()) {
        // value() gives 0 for a type without an entry, so days without snapshot counts read as
        // zeros.
        alarmsSeen << count.counts.value(TagModel::Alarm);
        snapshotsSeen << count.counts.value(TagModel::Snapshot);
    }
    QCOMPARE(alarmsSeen, (QList<int>{1, 2, 3, 4, 5, 6, 7}));
    QCOMPARE(snapshotsSeen, snapshotCounts);
    QCOMPARE(f.toolbar.bar()->counts().first().from, utc(1700000000));
}

void TestTagFeeds::newIntervalDropsTheOldAnswers()
{
    Feeds f;
    FakeReply slow;
    slow.body = json({{"alarms", periodCounts(7)}});
    // The delay keeps the first answer under way while the second refresh starts, and the 500 ms
    // wait further down outlasts it.
    slow.delayMs = 300;
    f.http.route("GET", AlarmCountsPath, slow);
    f.http.route("GET", SnapshotCountsPath, 200, json({{"snapshots", periodCounts(7)}}));
    f.http.route("GET", AlarmsPath, 200, json({{"alarms", alarms(0, 1)}}));
    f.http.route("GET", SnapshotsPath, 200, json({{"snapshots", QJsonArray()}}));
    f.feeds.refresh(f.server.connection, 7, utc(1700000000), utc(1700000000 + 7 * 86400));
    // Waits until the old request has reached the server, so that a late answer really is on its
    // way when the interval changes.
    QTRY_COMPARE(f.http.count(AlarmCountsPath), 1);
    f.feeds.refresh(f.server.connection, 7, utc(1700000000), utc(1700003600));
    QTRY_COMPARE(f.toolbar.bar()->tags().size(), 1);
    QTest::qWait(500);
    // The snapshot counts are asked for once the alarm counts have been answered. No such request
    // shows that the old answer was dropped and did not carry its run on.
    QCOMPARE(f.http.count(SnapshotCountsPath), 0);
    QVERIFY(f.toolbar.bar()->counts().isEmpty());
    QVERIFY(f.feeds.tagCounts().isEmpty());
}

void TestTagFeeds::nothingWithoutAConnection()
{
    Feeds f;
    f.feeds.refresh(nullptr, 7, utc(1700000000), utc(1700003600));
    // A null connection must lead to no request at all; the short wait lets one that was queued
    // show up.
    QTest::qWait(50);
    QVERIFY(f.http.requests().isEmpty());
    QCOMPARE(f.toolbar.bar()->tags().size(), 0);
}

RECORDS_SUITE(TestTagFeeds);
#include "tst_tagfeeds.moc"
