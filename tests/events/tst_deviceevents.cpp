/*
 * Drives a DeviceEventInterface against a local HTTP server and checks what it asks for and what
 * it does with the answers. Labels and categories are fetched through the connection and end up in
 * the two lists and the search dialog, while event pages are handed to the details view as web
 * requests that the tests inspect there. Each test gets a new set of objects, wired together
 * before it and torn down after it. Since answers arrive through the event loop, a plain compare
 * right after a call checks its immediate effect, and a QTRY check waits for the answer.
 */
#include "eventsuites.h"

#include "events/detailsview.h"
#include "events/deviceeventinterface.h"
#include "events/listwidget.h"
#include "events/livelistwidget.h"
#include "events/searchdialog.h"
#include "fakeconnection.h"
#include "localserver/fakehttpserver.h"
#include "testsource.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTableWidget>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

namespace {

// An empty source leaves "sourceId" out of the object altogether, so the event names no source of
// its own. An empty id is still written, as "", which the tests use for events that have no usable
// id.
Event deviceEvent(const QString &id, const QString &source = QString())
{
    // The milliseconds and the +01:00 offset matter: the "by time and type" row expects this exact
    // text back in the query, so a time that was parsed and reformatted would show up as a
    // difference.
    QJsonObject object{{"id", id}, {"type", "lpr.plate"}, {"timestamp", "2024-03-01T10:30:00.250+01:00"}};
    if (!source.isEmpty())
        object.insert(QStringLiteral("sourceId"), source);
    return Event(object);
}

// Keys keep their order in the query, and repeated ones stay in the list, so comparing the result
// checks order and duplicates as well as presence.
QStringList keysOf(const QUrl &url)
{
    QStringList keys;
    for (const auto &item : QUrlQuery(url).queryItems())
        keys.append(item.first);
    return keys;
}

} // namespace

class TestDeviceEvents : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each test function, and around each row of those with a
    // _data function, so no row inherits objects from the row before.
    void init();
    void cleanup();

    void labelsFillBothLists();
    void newerLabelsRequestReplacesTheOlder();
    void categoriesOfTheSearchDialog();
    void detailPageOfOneEvent_data();
    void detailPageOfOneEvent();
    void detailPageWithoutIdOrConnection();
    void detailPageOfSeveralEvents();
    void severalEventsWithoutIds();
    void multiEventProbe_data();
    void multiEventProbe();
    void baseUrl_data();
    void baseUrl();

private:
    std::unique_ptr<FakeHttpServer> m_http;
    std::unique_ptr<FakeConnection> m_connection;
    // Kept by value and reused across tests. It holds a plain pointer to m_connection, so init
    // must assign it again after making a new connection.
    TestSource m_source;
    std::unique_ptr<LiveListWidget> m_live;
    std::unique_ptr<ListWidget> m_history;
    std::unique_ptr<SearchDialog> m_dialog;
    std::unique_ptr<DetailsView> m_view;
    std::unique_ptr<DeviceEventInterface> m_interface;
};

void TestDeviceEvents::init()
{
    m_http = std::make_unique<FakeHttpServer>();
    QVERIFY(m_http->listen());
    OmServer server;
    server.setName(QStringLiteral("Srv"));
    // The explicit port lets the page tests tell this address from that of the local server, which
    // listens elsewhere.
    server.setUrl(QUrl(QStringLiteral("https://cams.example:8443")));
    m_connection = std::make_unique<FakeConnection>(server);
    m_connection->forwardTo(m_http->url());
    m_connection->setAuthQuery(QUrlQuery(QStringLiteral("auth=tok")));
    // Starts from default values again, because tests change fields of the source, such as
    // m_usesEventIds or a connection set to null.
    m_source = TestSource();
    m_source.m_connection = m_connection.get();
    m_source.m_server = server;
    m_live = std::make_unique<LiveListWidget>(&m_source);
    m_history = std::make_unique<ListWidget>(&m_source);
    m_dialog = std::make_unique<SearchDialog>();
    m_view = std::make_unique<DetailsView>();
    m_interface = std::make_unique<DeviceEventInterface>(&m_source);
    m_interface->setLists(m_live.get(), m_history.get());
    m_interface->setSearchDialog(m_dialog.get());
    m_interface->setDetailView(m_view.get());
}

// Releases in the reverse order of creation: the interface was given plain pointers to the view,
// the dialog and the lists, and the source points to the connection, so users go before what they
// use.
void TestDeviceEvents::cleanup()
{
    m_interface.reset();
    m_view.reset();
    m_dialog.reset();
    m_history.reset();
    m_live.reset();
    m_connection.reset();
    m_http.reset();
}

void TestDeviceEvents::labelsFillBothLists()
{
    m_http->route("GET", QStringLiteral("/api/v1.1/devices/dev-1/proxy/events/labels"), 200,
                  R"({"labels": {"lpr.plate": "Plate read", "pos.sale": "Sale of %1"},
                      "descriptions": {"lpr.plate": "Plate %{root/params/plate}"}})");
    // This row is there to be removed: the table must be empty straight after loadLabels, before
    // any answer can have been handled.
    m_history->addEventRow(deviceEvent(QStringLiteral("old")));
    m_interface->loadLabels();
    QCOMPARE(m_history->table()->rowCount(), 0);
    QTRY_COMPARE(m_history->typeLabel(QStringLiteral("lpr.plate")), QStringLiteral("Plate read"));
    QCOMPARE(m_live->typeLabel(QStringLiteral("pos.sale")), QStringLiteral("Sale of %1"));
    QCOMPARE(m_http->requests().first().queryItem(QStringLiteral("auth")), QStringLiteral("tok"));
    // The live list received the templates, the history list none.
    Event live(QJsonObject{{"id", "1"}, {"type", "lpr.plate"},
                           {"description", QJsonObject{{"params", QJsonObject{{"plate", "AB1"}}}}}});
    // In the template, "root" is the event's description object, so root/params/plate reads "AB1"
    // and the text becomes "Plate AB1".
    m_live->describe(live);
    QCOMPARE(live.text(), QStringLiteral("Plate AB1"));
    Event history = live;
    // The copy carries the text just built by the live list, so it is cleared to make sure the
    // next check sees what the history list sets.
    history.setText(QString());
    m_history->applyTypeLabel(history);
    QCOMPARE(history.text(), QStringLiteral("Unknown event"));
}

void TestDeviceEvents::newerLabelsRequestReplacesTheOlder()
{
    FakeReply slow;
    slow.body = R"({"labels": {"lpr.plate": "Old"}})";
    slow.delayMs = 300;
    m_http->route("GET", QStringLiteral("/api/v1.1/devices/dev-1/proxy/events/labels"), slow);
    m_interface->loadLabels();
    // The first request must have reached the server before the route changes, or it could be
    // answered with "New" too and there would be no older answer to discard.
    QTRY_COMPARE(m_http->requests().size(), 1);
    m_http->route("GET", QStringLiteral("/api/v1.1/devices/dev-1/proxy/events/labels"), 200,
                  R"({"labels": {"lpr.plate": "New"}})");
    m_interface->loadLabels();
    QTRY_COMPARE(m_live->typeLabel(QStringLiteral("lpr.plate")), QStringLiteral("New"));
    // Outlasts the 300 ms delay of the first answer, so a late "Old" would have had time to
    // overwrite the label.
    QTest::qWait(400);
    QCOMPARE(m_live->typeLabel(QStringLiteral("lpr.plate")), QStringLiteral("New"));
}

void TestDeviceEvents::categoriesOfTheSearchDialog()
{
    FakeReply reply;
    reply.body = R"({"categories": {"lpr": "Plates", "pos": "Sales"}})";
    reply.delayMs = 100;
    m_http->route("GET", QStringLiteral("/api/v1.2/devices/events/categories"), reply);
    // Gives the dialog a category beforehand, so that finding it empty after the call proves the
    // old ones were dropped at once.
    m_dialog->setCategoryLabels({{QStringLiteral("old"), QStringLiteral("Old")}});
    m_interface->loadCategories();
    QVERIFY(!m_dialog->isEnabled());
    QVERIFY(m_dialog->categoryLabels().isEmpty());
    QTRY_VERIFY(m_dialog->isEnabled());
    QCOMPARE(m_dialog->categoryLabels(),
             (QMap<QString, QString>{{"lpr", "Plates"}, {"pos", "Sales"}}));
    QCOMPARE(m_http->requests().first().queryItem(QStringLiteral("auth")), QStringLiteral("tok"));

    // A failed answer leaves the dialog enabled with no category.
    m_http->route("GET", QStringLiteral("/api/v1.2/devices/events/categories"), 500, "oops");
    m_interface->loadCategories();
    // The call disables the dialog immediately, as checked above, so this waits for the failed
    // answer. The two categories of the first answer must be gone by then.
    QTRY_VERIFY(m_dialog->isEnabled());
    QVERIFY(m_dialog->categoryLabels().isEmpty());
}

void TestDeviceEvents::detailPageOfOneEvent_data()
{
    QTest::addColumn<bool>("usesEventIds");
    QTest::addColumn<QString>("eventSource");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("keys");

    // With no source in the event, the path falls back to dev-1; the third row shows the event's
    // own source taking its place.
    QTest::newRow("by id") << true << "" << "/api/v1.1/devices/dev-1/proxy/events"
                           << QStringList{"auth", "eventid"};
    QTest::newRow("by time and type") << false << "" << "/api/v1.1/devices/dev-1/proxy/events"
                                      << QStringList{"auth", "timestamp", "type"};
    // The slash inside the id must be sent as %2F, otherwise "cam/7" would split into two path
    // segments.
    QTest::newRow("the event's source") << true << "cam/7" << "/api/v1.1/devices/cam%2F7/proxy/events"
                                        << QStringList{"auth", "eventid"};
}

void TestDeviceEvents::detailPageOfOneEvent()
{
    QFETCH(bool, usesEventIds);
    QFETCH(QString, eventSource);
    QFETCH(QString, path);
    QFETCH(QStringList, keys);

    m_source.m_usesEventIds = usesEventIds;
    m_interface->showEventDetails(deviceEvent(QStringLiteral("ev-1"), eventSource));
    const QWebEngineHttpRequest request = m_view->lastRequest();
    QCOMPARE(request.method(), QWebEngineHttpRequest::Get);
    QCOMPARE(request.url().scheme(), QStringLiteral("https"));
    QCOMPARE(request.url().host(), QStringLiteral("cams.example"));
    QCOMPARE(request.url().port(), 8443);
    // Compared in encoded form because the default decoding would turn %2F back into a slash and
    // hide the difference.
    QCOMPARE(request.url().path(QUrl::FullyEncoded), path);
    QCOMPARE(keysOf(request.url()), keys);
    const QUrlQuery query(request.url());
    if (usesEventIds) {
        QCOMPARE(query.queryItemValue(QStringLiteral("eventid")), QStringLiteral("ev-1"));
    } else {
        // The time goes as the server wrote it.
        QCOMPARE(query.queryItemValue(QStringLiteral("timestamp"), QUrl::FullyDecoded),
                 QStringLiteral("2024-03-01T10:30:00.250+01:00"));
        QCOMPARE(query.queryItemValue(QStringLiteral("type")), QStringLiteral("lpr.plate"));
    }
    QCOMPARE(request.header("Accept-Language"), QByteArray("fr"));
}

void TestDeviceEvents::detailPageWithoutIdOrConnection()
{
    m_interface->showEventDetails(Event());
    QCOMPARE(m_view->url(), QUrl(QStringLiteral("about:home")));
    // Loads a real page in between, so that the last check cannot pass on the "about:home" left by
    // the first call.
    m_interface->showEventDetails(deviceEvent(QStringLiteral("ev-1")));
    QVERIFY(m_view->url().path().endsWith(QLatin1String("/proxy/events")));
    m_source.m_connection = nullptr;
    m_interface->showEventDetails(deviceEvent(QStringLiteral("ev-2")));
    QCOMPARE(m_view->url(), QUrl(QStringLiteral("about:home")));
}

void TestDeviceEvents::detailPageOfSeveralEvents()
{
    QSignalSpy exportEnabled(m_interface.get(), &DeviceEventInterface::exportEnabledChanged);
    // Holds a quote and a backslash, which JSON must escape, and two characters outside ASCII,
    // which take several bytes in UTF-8.
    const QString odd = QStringLiteral("q\"uo\\te-\u00e9\u6f22");
    // The second event names the source "other", yet the path expected below stays on dev-1: a
    // selection goes to the interface's source, whatever its events say.
    m_interface->showSelectedEventsDetails(
        {deviceEvent(QString()), deviceEvent(QStringLiteral("a"), QStringLiteral("other")), deviceEvent(QString()),
         deviceEvent(odd)});
    // The spinner shows at once, the page a moment later.
    QCOMPARE(m_view->lastHtml(), eventLoadingPage);
    QCOMPARE(exportEnabled.size(), 1);
    QCOMPARE(exportEnabled.at(0).at(0).toBool(), true);
    // The view is new in this test, so its last request stays empty until the delayed page load
    // takes place.
    QTRY_VERIFY(!m_view->lastRequest().url().isEmpty());
    const QWebEngineHttpRequest request = m_view->lastRequest();
    QCOMPARE(request.method(), QWebEngineHttpRequest::Post);
    QCOMPARE(request.url().path(), QStringLiteral("/api/v1.2/devices/dev-1/proxy/events"));
    QCOMPARE(request.url().host(), QStringLiteral("cams.example"));
    QCOMPARE(keysOf(request.url()), QStringList{"auth"});
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QVERIFY(!request.hasHeader("Accept-Language"));
    // Real JSON in UTF-8, whatever the ids hold; empty ids are left out.
    QJsonParseError error;
    // The parser accepts only UTF-8, so a body in another encoding would fail here on the accented
    // letter.
    const QJsonDocument body = QJsonDocument::fromJson(request.postData(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(body.object().value(QLatin1String("ids")).toArray(), (QJsonArray{"a", odd}));
    // The body is compact, without spaces, and keeps the order of the selection.
    QCOMPARE(DeviceEventInterface::selectionBody({deviceEvent(QStringLiteral("x")), deviceEvent(QStringLiteral("y"))}),
             QByteArray(R"({"ids":["x","y"]})"));

    // An empty selection disables the export and leaves the page.
    const int loads = m_view->loadCount();
    m_interface->showSelectedEventsDetails({});
    QCOMPARE(exportEnabled.last().at(0).toBool(), false);
    QCOMPARE(m_view->loadCount(), loads);
}

void TestDeviceEvents::severalEventsWithoutIds()
{
    m_interface->showSelectedEventsDetails({deviceEvent(QString()), deviceEvent(QString())});
    QCOMPARE(m_view->url(), QUrl(QStringLiteral("about:home")));
    // Leaves time for a delayed load, like the one a selection with ids starts, to replace the
    // page if one had been scheduled.
    QTest::qWait(200);
    QCOMPARE(m_view->url(), QUrl(QStringLiteral("about:home")));
}

// Of the three answers, 404 alone asks for single selection. A 500 does not show that the page is
// missing, so it is treated like a 200.
void TestDeviceEvents::multiEventProbe_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("single");
    QTest::newRow("missing") << 404 << true;
    QTest::newRow("offered") << 200 << false;
    QTest::newRow("failing") << 500 << false;
}

void TestDeviceEvents::multiEventProbe()
{
    QFETCH(int, status);
    QFETCH(bool, single);
    m_http->route("POST", QStringLiteral("/api/v1.2/devices/dev-1/proxy/events"), status, "");
    QSignalSpy required(m_interface.get(), &DeviceEventInterface::singleSelectionRequired);
    m_interface->probeMultiEventPage();
    QTRY_COMPARE(m_http->requests().size(), 1);
    const FakeRequest request = m_http->requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    // The probe sends neither ids nor the "auth" key, unlike the request that loads the page for a
    // selection.
    QVERIFY(request.body.isEmpty());
    QVERIFY(request.query.isEmpty());
    // An expected signal can be waited for, but its absence can't: the other rows give the answer
    // 150 ms to arrive before counting zero signals.
    if (single)
        QTRY_COMPARE(required.size(), 1);
    else
        QTest::qWait(150);
    QCOMPARE(required.size(), single ? 1 : 0);
}

// The base keeps scheme, host and port and drops the path, so "/x" disappears. A missing port is
// written out from the scheme: 80 for http, 443 for https.
void TestDeviceEvents::baseUrl_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("base");
    QTest::newRow("own port") << "https://h.example:8443/x" << "https://h.example:8443";
    QTest::newRow("http default") << "http://h.example" << "http://h.example:80";
    // QUrl lowercases the scheme, so "HTTP" gets port 80 just as "http" does.
    QTest::newRow("other scheme default") << "HTTP://h.example" << "http://h.example:80";
    QTest::newRow("https default") << "https://h.example" << "https://h.example:443";
}

void TestDeviceEvents::baseUrl()
{
    QFETCH(QString, record);
    QFETCH(QString, base);
    OmServer server;
    server.setUrl(QUrl(record));
    QCOMPARE(DeviceEventInterface::baseUrl(server).toString(), base);
}

EVENT_SUITE(TestDeviceEvents);
#include "tst_deviceevents.moc"
