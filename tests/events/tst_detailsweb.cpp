/*
 * Loads pages into a DetailsView from a local fake HTTP server and checks both what the view shows
 * and what the server was asked. One page answers a GET with a title, the other answers a POST
 * with a 401 challenge that must surface as a signal. The program has its own main(), which
 * prepares the home directory and the OpenGL sharing before the application object exists.
 */
#include "events/detailsview.h"
#include "localserver/fakehttpserver.h"
#include "omtest.h"
#include "session/webview.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

// The details page beside the event lists, shown by a real web engine.
class TestDetailsWeb : public QObject
{
    Q_OBJECT

private slots:
    void showsTheServerPage();
};

void TestDetailsWeb::showsTheServerPage()
{
    FakeHttpServer http;
    QVERIFY(http.listen());
    FakeReply page;
    page.body = "<html><head><title>Badge 7</title></head><body>Door 3</body></html>";
    page.headers = {{"Content-Type", "text/html"}};
    http.route("GET", QStringLiteral("/api/v1.1/devices/door-1/proxy/events"), page);
    FakeReply locked;
    locked.status = 401;
    locked.headers = {{"WWW-Authenticate", "Basic realm=\"cams\""}};
    http.route("POST", QStringLiteral("/api/v1.2/devices/door-1/proxy/events"), locked);

    DetailsView details;
    details.resize(400, 300);
    details.show();
    // Nothing to show yet: no engine started.
    details.load(QUrl(QStringLiteral("about:home")));
    QVERIFY(!details.webView());

    QUrl url = http.url();
    url.setPath(QStringLiteral("/api/v1.1/devices/door-1/proxy/events"));
    url.setQuery(QStringLiteral("eventid=7"));
    QWebEngineHttpRequest request(url);
    request.setHeader("Accept-Language", "fr");
    details.load(request);
    QVERIFY(details.webView());
    // The web view exists just after the first real load, so the spy cannot be set earlier. The
    // signal still arrives in time, as it needs the event loop that wait() runs.
    QSignalSpy loaded(details.webView(), &QWebEngineView::loadFinished);
    QVERIFY(loaded.wait(20000));
    QCOMPARE(loaded.first().first().toBool(), true);
    QTRY_COMPARE_WITH_TIMEOUT(details.webView()->title(), QStringLiteral("Badge 7"), 10000);
    const FakeRequest asked = http.requests(url.path()).first();
    QCOMPARE(asked.header("Accept-Language"), QByteArray("fr"));
    QCOMPARE(asked.queryItem(QStringLiteral("eventid")), QStringLiteral("7"));

    // A page that asks for credentials is left to the owner of the view.
    QSignalSpy asking(&details, &DetailsView::authenticationRequired);
    QUrl several = http.url();
    several.setPath(QStringLiteral("/api/v1.2/devices/door-1/proxy/events"));
    QWebEngineHttpRequest post(several, QWebEngineHttpRequest::Post);
    post.setPostData(R"({"ids":["7","8"]})");
    post.setHeader("Content-Type", "application/json");
    details.load(post);
    QTRY_VERIFY_WITH_TIMEOUT(!asking.isEmpty(), 10000);
    QCOMPARE(asking.first().first().toUrl().path(), several.path());
    QCOMPARE(http.requests(several.path()).first().body, QByteArray(R"({"ids":["7","8"]})"));
    // The challenge must not open a dialog of the engine's own.
    QVERIFY(!QApplication::activeModalWidget());
}

int main(int argc, char **argv)
{
    OmTest::useTemporaryHome();
    // Qt reads this attribute when the application object is constructed, so it has to come first.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestDetailsWeb tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return OmTest::exitCode(OmTest::exec(&tc, argc, argv));
}

#include "tst_detailsweb.moc"
