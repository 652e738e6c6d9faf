/*
 * Runs SearchListWidget against a fake search server and checks both what it asks for and what it
 * shows. SearchServer answers each search from the request's JSON body and keeps that body, so a
 * test can compare the paging sent. aroundCursor() builds the list with a plate criterion, a
 * two-hour interval and the cursor in its middle; the test then starts loading with reload(),
 * fetch() or a button and waits for the table, because replies arrive through the event loop. The
 * switches in SearchServer turn its answers into reversed pages, errors or endless paging, and may
 * change between two requests.
 */
#include "eventsuites.h"

#include "events/searchlistwidget.h"
#include "fakeconnection.h"
#include "localserver/fakehttpserver.h"
#include "testsource.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

const QDateTime cursor(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC);
const QString searchPath = QStringLiteral("/api/v1.1/devices/dev-1/proxy/events/search");

// A source's events on a test server, searched as the server does: bounds, order, offset and
// limit from the request, "next" while more follow. 25 events before the cursor (one exactly
// at it) and 25 after, a minute apart.
struct SearchServer
{
    SearchServer()
    {
        // Minutes -24 to 0 make the 25 events of the before side, 1 to 25 those of the after side.
        // They run from 09:36 to 10:25, so all lie inside the interval set by aroundCursor().
        for (int minute = -24; minute <= 25; ++minute)
            times << cursor.addSecs(60 * minute);
        server.listen();
        OmServer record;
        record.setName(QStringLiteral("Srv"));
        connection = std::make_unique<FakeConnection>(record);
        connection->forwardTo(server.url());
        connection->setAuthQuery(QUrlQuery("auth=t0k"));
        // The source gets a plain pointer while the fixture keeps ownership. The source is
        // declared after the connection and so is destroyed before it.
        source.m_connection = connection.get();
        server.route("POST", searchPath, [this](const FakeRequest &request) { return answer(request); });
    }

    FakeReply answer(const FakeRequest &request)
    {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        // Kept before any of the failure branches, so a request that gets an error still counts in
        // pagingsOf().
        bodies << body;
        if (failing)
            return FakeReply{500, "{\"error\":\"index offline\"}", {}};
        if (!stuck.isEmpty()) {
            // A pager that never ends: the page asked for again and again, empty or not.
            QJsonArray repeated;
            if (stuck == "repeat")
                repeated.append(QJsonObject{{"id", "r"}, {"type", "lpr.plate"},
                                            {"timestamp", cursor.toString(Qt::ISODateWithMs)}});
            // The next page is the paging of the request itself, so a client that simply follows
            // "next" would never reach an end.
            return FakeReply{200, QJsonDocument(QJsonObject{{"events", repeated},
                                                            {"paging", QJsonObject{{"next", body.value("paging")}}},
                                                            {"total", 1000}}).toJson(), {}};
        }
        QDateTime lower, upper;
        // Criteria other than the time bounds are passed over: the plate pattern does not narrow
        // the result, and the totals stay at 50.
        for (const QJsonValue &value : body.value("criteria").toArray()) {
            const QJsonObject criterion = value.toObject();
            if (criterion.value("name") != "timestamp")
                continue;
            const QDateTime bound = QDateTime::fromString(criterion.value("value").toString(), Qt::ISODateWithMs);
            (criterion.value("comparator") == ">" ? lower : upper) = bound;
        }
        QList<QDateTime> found;
        // The lower bound is exclusive and the upper one inclusive, so the event exactly at the
        // cursor belongs to the before side alone. A bound that was not sent leaves its end open.
        for (const QDateTime &time : qAsConst(times))
            if ((!lower.isValid() || time > lower) && (!upper.isValid() || time <= upper))
                found << time;
        const bool desc = body.value("descOrder").toBool();
        if (desc)
            std::reverse(found.begin(), found.end());
        const QJsonObject paging = body.value("paging").toObject();
        const int offset = paging.value("offset").toInt();
        const int limit = paging.value("limit").toInt();
        QJsonArray events;
        // A missing offset reads as 0. With 25 found, offset 20 and limit 10, the clamp ends the
        // page at n = 24, giving five events.
        for (int n = offset; n < qMin(int(found.size()), offset + limit); ++n)
            events.append(QJsonObject{{"id", QString::number(n)}, {"type", "lpr.plate"},
                                      {"timestamp", found.at(n).toString(Qt::ISODateWithMs)}});
        // Only the page is turned round, after it was cut, so it holds the same events as it would
        // otherwise.
        if (reversed) {
            QJsonArray flipped;
            for (auto it = events.end(); it != events.begin();)
                flipped.append(*--it);
            events = flipped;
        }
        QJsonObject pages;
        // For 25 events by tens, offset 10 yields a next page at 20, and offset 20 yields none
        // because 30 is past the end.
        if (offset + limit < found.size())
            pages.insert("next", QJsonObject{{"offset", offset + limit}, {"limit", limit}});
        return FakeReply{200, QJsonDocument(QJsonObject{{"events", events}, {"paging", pages},
                                                        {"total", int(found.size())}}).toJson(), {}};
    }

    // The paging sent by the requests of one side (descOrder true: before the cursor).
    QList<QJsonObject> pagingsOf(bool before) const
    {
        QList<QJsonObject> pagings;
        for (const QJsonObject &body : bodies)
            if (body.value("descOrder").toBool() == before)
                pagings << body.value("paging").toObject();
        return pagings;
    }

    FakeHttpServer server;
    std::unique_ptr<FakeConnection> connection;
    TestSource source;
    QList<QDateTime> times;
    QList<QJsonObject> bodies;
    bool reversed = false;
    bool failing = false;
    QString stuck;
};

QList<QDateTime> rowTimes(const SearchListWidget &list)
{
    QList<QDateTime> rows;
    for (int row = 0; row < list.table()->rowCount(); ++row)
        rows << list.eventAt(row).time();
    return rows;
}

// The list points to the fixture's source, so the fixture has to outlive the list. Each test
// declares the fixture first for that reason.
std::unique_ptr<SearchListWidget> aroundCursor(SearchServer &fixture, int mode = 6)
{
    auto list = std::make_unique<SearchListWidget>(&fixture.source);
    list->setCriteria({SearchCriterion{"lpr.plate", "AB-12", "LIKE"}});
    list->setMode(mode);
    list->setInterval(cursor.addSecs(-3600), cursor.addSecs(3600));
    list->setCursorTime(cursor);
    return list;
}

} // namespace

// The class is declared in a .cpp file, so the moc output has to be included at the end for its
// slots to be found. A slot ending in _data feeds its rows to the test of the same name.
class TestSearchList : public QObject
{
    Q_OBJECT

private slots:
    void firstPagesAroundTheCursor_data()
    {
        QTest::addColumn<bool>("reversed");
        QTest::newRow("server in the asked order") << false;
        QTest::newRow("server in the opposite order") << true;
    }

    void firstPagesAroundTheCursor()
    {
        QFETCH(bool, reversed);
        SearchServer fixture;
        fixture.reversed = reversed;
        auto list = aroundCursor(fixture);
        QSignalSpy info(list.get(), &SearchListWidget::searchInfo);
        QSignalSpy marks(list.get(), &SearchListWidget::metadataEvents);
        list->reload();
        QTRY_COMPARE(list->table()->rowCount(), 20);
        QTRY_VERIFY(list->table()->isEnabled());

        // The after side shows its latest ten, above the ten nearest before the cursor, the
        // event at the cursor among them.
        QList<QDateTime> expected;
        // Minutes 25 down to 16 are the last ten of the after side, newest on top.
        for (int minute = 25; minute >= 16; --minute)
            expected << cursor.addSecs(60 * minute);
        for (int minute = 0; minute >= -9; --minute)
            expected << cursor.addSecs(60 * minute);
        QCOMPARE(rowTimes(*list), expected);
        // The table runs newest first but the marks are emitted oldest first, hence the sorted
        // copy.
        QList<QDateTime> oldestFirst = expected;
        std::sort(oldestFirst.begin(), oldestFirst.end());
        QCOMPARE(marks.last().first().value<QList<QDateTime>>(), oldestFirst);
        // Twenty is ten rows from each side; fifty is the sum of the two sides' totals, 25 and 25.
        QCOMPARE(info.last().first().toString(),
                 QString("You have loaded 20 results (as a reminder, there are 50 results in the interval you have chosen)."));
        // Fifteen events are left on each side, so both buttons still have something to load.
        QVERIFY(list->beforeButton()->isEnabled());
        QVERIFY(list->afterButton()->isEnabled());

        const QJsonObject sent = fixture.bodies.first();
        QCOMPARE(sent.value("criteria").toArray().first().toObject(),
                 QJsonObject({{"name", "lpr.plate"}, {"comparator", "LIKE"}, {"value", "AB-12"}}));
        QCOMPARE(fixture.server.requests(searchPath).first().queryItem("auth"), QString("t0k"));
    }

    void buttonsLoadTheSidesToTheirEnds()
    {
        SearchServer fixture;
        auto list = aroundCursor(fixture, 3);
        QSignalSpy info(list.get(), &SearchListWidget::searchInfo);
        list->reload();
        QTRY_COMPARE(list->table()->rowCount(), 20);

        // Checking a button loads its side to the end; the button then unchecks and disables
        // itself.
        list->afterButton()->setChecked(true);
        QTRY_VERIFY(!list->afterButton()->isEnabled());
        QVERIFY(!list->afterButton()->isChecked());
        // The after side is asked oldest first. The first page only tells the total of 25, then
        // offset 15 fetches the latest ten. The button goes on back towards the cursor with offset
        // 5, and the last page is cut to the five events left, so that none is loaded twice.
        QCOMPARE(fixture.pagingsOf(false),
                 QList<QJsonObject>({{{"limit", 10}}, {{"limit", 10}, {"offset", 15}},
                                     {{"offset", 5}, {"limit", 10}}, {{"limit", 5}}}));

        list->beforeButton()->setChecked(true);
        QTRY_VERIFY(!list->beforeButton()->isEnabled());
        QVERIFY(!list->beforeButton()->isChecked());
        // 25 events by tens take three pages: one from reload() and two from the button.
        QCOMPARE(fixture.pagingsOf(true).size(), 3);
        QCOMPARE(list->table()->rowCount(), 50);
        QCOMPARE(list->metadataTimes(), fixture.times);
        QCOMPARE(info.last().first().toString(),
                 QString("The search displays 50 results out of 50 total results returned."));
        QVERIFY(!list->fetchOlder());
    }

    void countsWithoutCursor_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::newRow("history") << 3 << QString();
        QTest::newRow("criteria") << 4
            << "There are 50 metadata events in the selected interval (in total, there are 50 events).";
        QTest::newRow("results") << 5
            << "There are 50 results that match your search criteria. And among these 50 results, there are 50 results in the interval you selected.";
    }

    void countsWithoutCursor()
    {
        QFETCH(int, mode);
        QFETCH(QString, text);
        SearchServer fixture;
        auto list = aroundCursor(fixture, mode);
        list->setCursorTime(QDateTime());
        QSignalSpy info(list.get(), &SearchListWidget::searchInfo);
        list->reload();
        // Without a cursor only two counts are asked, one within the interval and one over all
        // times, each with a limit of 1 because just the total matters.
        QTRY_COMPARE(fixture.bodies.size(), 2);
        // The bodies are recorded before the replies reach the list, so it needs time to emit its
        // text, or to show that it emits none.
        QTest::qWait(200);
        QCOMPARE(list->table()->rowCount(), 0);
        for (const QJsonObject &body : fixture.bodies)
            QCOMPARE(body.value("paging").toObject(), QJsonObject({{"limit", 1}}));
        // The overall count has no time bounds.
        QCOMPARE(fixture.bodies.last().value("criteria").toArray().size(), 1);
        QCOMPARE(info.size(), text.isEmpty() ? 0 : 1);
        if (!text.isEmpty())
            QCOMPARE(info.first().first().toString(), text);
    }

    void failedOrAbortedPagesKeepThePaging()
    {
        SearchServer fixture;
        auto list = aroundCursor(fixture);
        QSignalSpy info(list.get(), &SearchListWidget::searchInfo);
        // The first request of the before side is superseded at once.
        list->fetch(true);
        // Only one page may arrive from the two calls: ten rows, not twenty.
        list->fetch(true);
        QTRY_COMPARE(list->table()->rowCount(), 10);
        QTest::qWait(100);
        QCOMPARE(list->table()->rowCount(), 10);
        // An aborted request must not be reported as a search that found nothing.
        for (const QList<QVariant> &text : info)
            QVERIFY(text.first().toString() != "No results.");
        QVERIFY(list->beforeButton()->isEnabled());

        fixture.failing = true;
        list->beforeButton()->setChecked(true);
        // A failed page ends the loading and unchecks the button, but leaves it enabled since the
        // side has not reached its end.
        QTRY_VERIFY(!list->beforeButton()->isChecked());
        QVERIFY(list->beforeButton()->isEnabled());
        QVERIFY(info.last().first().toString().startsWith("The search failed: index offline"));
        QCOMPARE(list->table()->rowCount(), 10);

        // The same page is asked again once the server is back.
        fixture.failing = false;
        QVERIFY(list->fetchOlder());
        QTRY_COMPARE(list->table()->rowCount(), 20);
        // The last two requests are the failed page and its retry; equal paging shows that the
        // failure did not move the position on.
        const QList<QJsonObject> pagings = fixture.pagingsOf(true);
        QCOMPARE(pagings.at(pagings.size() - 1), pagings.at(pagings.size() - 2));
    }

    void pagersThatNeverEndStop_data()
    {
        QTest::addColumn<QString>("stuck");
        QTest::newRow("empty pages") << "empty";
        QTest::newRow("the same page again") << "repeat";
    }

    void pagersThatNeverEndStop()
    {
        QFETCH(QString, stuck);
        SearchServer fixture;
        auto list = aroundCursor(fixture);
        list->reload();
        QTRY_COMPARE(list->table()->rowCount(), 20);
        const int rows = list->table()->rowCount();
        fixture.stuck = stuck;
        const int asked = int(fixture.pagingsOf(true).size());
        list->beforeButton()->setChecked(true);
        // One page that brings nothing new has to end the side, although the server still names a
        // next page.
        QTRY_VERIFY(!list->beforeButton()->isEnabled());
        QVERIFY(!list->beforeButton()->isChecked());
        QTest::qWait(200);
        QCOMPARE(int(fixture.pagingsOf(true).size()), asked + 1);
        // The repeated event may add one row at the most, the empty pages none.
        QVERIFY(list->table()->rowCount() <= rows + 1);
        QVERIFY(!list->fetchOlder());
    }

private:
};

EVENT_SUITE(TestSearchList);

#include "tst_searchlist.moc"
