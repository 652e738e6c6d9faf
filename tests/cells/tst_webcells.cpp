/*
 * Runs the web cells against local HTTP servers and judges them by the requests those servers
 * count, the signals the cells emit and the entries left in the profile. init() sets up the
 * profile, the page server and a server context pointing at it, and the tests connect that context
 * when they need it. Website entries are put both in the profile's list and in a FakeWebsites
 * collection on the connection, so edits have to reach the two. Page loads are asynchronous, so a
 * test waits for a counted request or a finished load before it checks what follows from it.
 */
#include "fakeentries.h"
#include "localserver/fakehttpserver.h"
#include "mosaic/grouplayout.h"
#include "mosaic/grouplayoutitem.h"
#include "mosaic/groupwidget.h"
#include "mosaicfixture.h"
#include "windows/mainwindow.h"

#include "cells/websitecell.h"
#include "cells/websiteeditcamcell.h"
#include "model/omcameraref.h"
#include "omtest.h"
#include "profiles/servers/omserverlist.h"
#include "records/recordscell.h"
#include "records/recordscells.h"
#include "session/webview.h"
#include "testshell.h"

#include <QApplication>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

namespace {

// The zoom is a whole percentage here, while the view reports a factor: 125 is checked later as
// 1.25.
OmWebsite website(int id, const QString &name, const QUrl &url, int zoom)
{
    OmWebsite entry;
    entry.id = id;
    entry.name = name;
    entry.url = url.toString();
    entry.zoomFactor = zoom;
    return entry;
}

// Only the path of the server's URL is replaced, so scheme, host and port stay those of the
// listening server.
QUrl at(const FakeHttpServer &http, const QString &path)
{
    QUrl url = http.url();
    url.setPath(path);
    return url;
}

// The body goes in unescaped, so callers pass ready markup.
FakeReply html(const QByteArray &body)
{
    FakeReply reply;
    reply.headers = {{"Content-Type", "text/html"}};
    reply.body = "<html><body style=\"margin:0\">" + body + "</body></html>";
    return reply;
}

// A page that the HTTP cache may keep for an hour: a cell that is bound again must ask the
// server anyway.
FakeReply cacheable(FakeReply reply)
{
    reply.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("max-age=3600")));
    return reply;
}

// Reads the list from the current profile at each call, so a test sees what was really stored. An
// id that is not in the list gives a default entry, which a test can recognise with isNull().
OmWebsite storedWebsite(int id)
{
    for (const OmWebsite &entry : ProfileSettings::current()->valueAs<OmWebsiteList>(ProfileSettings::Websites)) {
        if (entry.id == id)
            return entry;
    }
    return OmWebsite();
}

// The delta is the vertical angle; 120 is one notch of an ordinary wheel. sendEvent() delivers
// before it returns, so the caller can check the result on its next line.
void wheel(QWidget *target, Qt::KeyboardModifiers modifiers, int delta)
{
    const QPointF inside(5, 5);
    QWheelEvent event(inside, target->mapToGlobal(inside), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

} // namespace

// The website cells with the embedded web engine, pages served on 127.0.0.1; run under the
// suite's X server.
class TestWebCells : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void websiteLoadsAndStoresItsZoom();
    void websiteFollowsEditsOfItsEntry();
    void playerLinksBecomeShowRecord();
    void mosaicOpensThePlayerLinksOfItsWebsiteCells();
    void administrationPageGetsTheNodeSession();

private:
    // A website cell bound to entry 4 ("Intranet", the page "/site" at zoom 125) of a
    // connected server, shown.
    WebsiteCell *boundWebsiteCell();

    // Members are destroyed in reverse order, so the profile outlives the HTTP server and the
    // server context, as it does in cleanup().
    std::unique_ptr<TestProfile> m_profile;
    std::unique_ptr<FakeHttpServer> m_http;
    std::unique_ptr<TestServer> m_server;
    // Set by boundWebsiteCell() and not cleared by cleanup(), so it may be used only in a test
    // that has called that method.
    FakeWebsites *m_websites = nullptr;
};

// The HTTP server must listen before its URL is copied into the context's server. The same changed
// record is then saved in the profile, so that both agree on the address.
void TestWebCells::init()
{
    m_profile = std::make_unique<TestProfile>();
    m_http = std::make_unique<FakeHttpServer>();
    QVERIFY(m_http->listen());
    m_server = std::make_unique<TestServer>();
    OmServer saved = m_server->context->server();
    saved.setUrl(m_http->url());
    m_server->context->setServer(saved);
    // Player links are honoured for the saved servers only.
    m_profile->set(ProfileSettings::Servers, QVariant::fromValue(OmServerList{saved}));
}

// Takes things down in the reverse order of init(). Resetting an empty pointer does nothing, so a
// test may already have closed the profile itself.
void TestWebCells::cleanup()
{
    m_server.reset();
    m_http.reset();
    m_profile.reset();
}

// The page, the profile entry and the collection are in place before the cell is bound. The cell
// has no parent, so the caller owns it and must destroy it before cleanup() takes the server away.
WebsiteCell *TestWebCells::boundWebsiteCell()
{
    m_http->route("GET", QStringLiteral("/site"), cacheable(html("<p>intranet</p>")));
    const OmWebsite entry = website(4, QStringLiteral("Intranet"), at(*m_http, QStringLiteral("/site")), 125);
    m_profile->set(ProfileSettings::Websites, QVariant::fromValue(OmWebsiteList{entry}));
    m_server->connect();
    m_websites = new FakeWebsites;
    m_websites->set({{4, entry}});
    m_server->connection->setCollection<OmWebsites>(m_websites);

    auto *cell = new WebsiteCell(m_server->context, nullptr);
    cell->resize(400, 300);
    cell->show();
    cell->setWebsite(OmWebsiteRef(entry));
    return cell;
}

// Follows the zoom from the stored entry to the view and back through shortcuts and wheel, then
// closes cells with the profile open and closed.
void TestWebCells::websiteLoadsAndStoresItsZoom()
{
    std::unique_ptr<WebsiteCell> cell(boundWebsiteCell());
    QTRY_COMPARE_WITH_TIMEOUT(m_http->count(QStringLiteral("/site")), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(cell->view()->url(), at(*m_http, QStringLiteral("/site")), 10000);
    QCOMPARE(cell->view()->zoomFactor(), 1.25);
    QCOMPARE(cell->title(), QStringLiteral(" Intranet"));

    // The spy starts after the first load, so it counts just the writes caused by the zoom steps
    // below.
    QSignalSpy written(m_profile->settings(), &ProfileSettings::websitesChanged);
    cell->handleShortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus));
    // One step is ten points: 125 becomes 135, and the minus shortcut brings it back to 125.
    QCOMPARE(storedWebsite(4).zoomFactor, 135);
    cell->handleShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    QCOMPARE(storedWebsite(4).zoomFactor, 125);
    // The wheel turned away from the user zooms out; without Ctrl alone it does nothing.
    wheel(cell.get(), Qt::ControlModifier, 120);
    QCOMPARE(storedWebsite(4).zoomFactor, 115);
    // Three events that must change nothing: Ctrl together with Shift, no modifier, and Ctrl with
    // a zero delta.
    wheel(cell.get(), Qt::ControlModifier | Qt::ShiftModifier, 120);
    wheel(cell.get(), Qt::NoModifier, -120);
    wheel(cell.get(), Qt::ControlModifier, 0);
    QCOMPARE(storedWebsite(4).zoomFactor, 115);
    // One write for plus, one for minus and one for the wheel step that counted.
    QCOMPARE(written.size(), 3);

    // Closing the cell without a new zoom writes nothing.
    cell.reset();
    QCOMPARE(written.size(), 3);
    QCOMPARE(storedWebsite(4).zoomFactor, 115);

    // Once the profile is closed, a closing cell leaves it alone.
    std::unique_ptr<WebsiteCell> late(new WebsiteCell(m_server->context, nullptr));
    late->setWebsite(OmWebsiteRef(storedWebsite(4)));
    // The stored 115 arrives as 1.15; QCOMPARE compares floating-point values with a tolerance, so
    // the division need not be exact.
    QTRY_COMPARE_WITH_TIMEOUT(late->view()->zoomFactor(), 1.15, 5000);
    late->handleShortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus));
    m_profile->set(ProfileSettings::Websites, QVariant::fromValue(OmWebsiteList()));
    // The entry has left the list by now, and a zoom step must not bring it back.
    late->handleShortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus));
    QVERIFY(storedWebsite(4).isNull());
    // The profile goes before the cell, so the cell's destructor runs without one. Nothing is
    // compared afterwards: the test passes if the destruction does no harm.
    m_profile.reset();
    late.reset();
}

void TestWebCells::websiteFollowsEditsOfItsEntry()
{
    std::unique_ptr<WebsiteCell> cell(boundWebsiteCell());
    QTRY_COMPARE_WITH_TIMEOUT(m_http->count(QStringLiteral("/site")), 1, 20000);
    // Binding again leaves one follower.
    cell->setWebsite(cell->websiteRef());
    QCOMPARE(m_websites->followers(), 1);
    // The page was served as cacheable, so a second counted request shows that binding again went
    // past the cache.
    QTRY_COMPARE_WITH_TIMEOUT(m_http->count(QStringLiteral("/site")), 2, 20000);

    m_http->route("GET", QStringLiteral("/other"), html("<p>other</p>"));
    // The edit starts from the stored entry, so its zoom of 125 is kept and the view must still
    // show 1.25 on the new page.
    OmWebsite edited = storedWebsite(4);
    edited.name = QStringLiteral("Wiki");
    edited.url = at(*m_http, QStringLiteral("/other")).toString();
    m_profile->settings()->updateWebsite(edited);
    m_websites->set({{4, edited}});
    QTRY_COMPARE_WITH_TIMEOUT(m_http->count(QStringLiteral("/other")), 1, 20000);
    QCOMPARE(cell->title(), QStringLiteral(" Wiki"));
    QCOMPARE(cell->view()->zoomFactor(), 1.25);

    // Removed from the list: the page stays.
    m_profile->set(ProfileSettings::Websites, QVariant::fromValue(OmWebsiteList()));
    m_websites->set({});
    QTRY_COMPARE_WITH_TIMEOUT(cell->view()->url(), at(*m_http, QStringLiteral("/other")), 10000);
    // Loads start after a delay. Waiting twice that long gives an unwanted reload time to show up
    // in the checks below.
    QTest::qWait(WebsiteCell::LoadDelayMs * 2);
    QCOMPARE(cell->view()->url(), at(*m_http, QStringLiteral("/other")));
    QCOMPARE(m_http->count(QStringLiteral("/other")), 1);
}

// Clicks three links in a real page: two must come out as showRecord with their full URL, and the
// third must load as a page.
void TestWebCells::playerLinksBecomeShowRecord()
{
    QUrl player = at(*m_http, QStringLiteral("/player"));
    player.setQuery(QStringLiteral("cam=3&timestamp=1700000000000"));
    const QUrl players = at(*m_http, QStringLiteral("/players/x"));
    const QUrl otherCase = at(*m_http, QStringLiteral("/Player"));
    m_http->route("GET", QStringLiteral("/site"),
                  html("<a id=\"p\" href=\"" + player.toEncoded() + "\">p</a><a id=\"s\" href=\"" + players.toEncoded()
                       + "\">s</a><a id=\"c\" href=\"" + otherCase.toEncoded() + "\">c</a>"));
    m_http->route("GET", QStringLiteral("/Player"), html("<p>followed</p>"));
    const OmWebsite entry = website(4, QStringLiteral("Links"), at(*m_http, QStringLiteral("/site")), 100);
    m_profile->set(ProfileSettings::Websites, QVariant::fromValue(OmWebsiteList{entry}));
    m_server->connect();
    auto *websites = new FakeWebsites;
    websites->set({{4, entry}});
    m_server->connection->setCollection<OmWebsites>(websites);

    WebsiteCell cell(m_server->context, nullptr);
    cell.resize(400, 300);
    cell.show();
    cell.setWebsite(OmWebsiteRef(entry));
    QSignalSpy records(&cell, &WebsiteCell::showRecord);
    QSignalSpy loaded(cell.view(), &QWebEngineView::loadFinished);
    // The clicks need the finished document, since the scripts look the links up by id.
    QVERIFY(loaded.wait(20000));

    cell.view()->page()->runJavaScript(QStringLiteral("document.getElementById('p').click();"));
    QTRY_COMPARE_WITH_TIMEOUT(records.size(), 1, 10000);
    QCOMPARE(records.at(0).at(0).toUrl(), player);
    cell.view()->page()->runJavaScript(QStringLiteral("document.getElementById('s').click();"));
    QTRY_COMPARE_WITH_TIMEOUT(records.size(), 2, 10000);
    // "/players/x" counts as a player link too, so the match is on the beginning of the path and
    // not on a whole segment.
    QCOMPARE(records.at(1).at(0).toUrl(), players);
    // The link was taken over before any request for it was sent.
    QCOMPARE(m_http->count(QStringLiteral("/player")), 0);

    // The path is compared with its case: "/Player" is an ordinary link.
    cell.view()->page()->runJavaScript(QStringLiteral("document.getElementById('c').click();"));
    QTRY_COMPARE_WITH_TIMEOUT(m_http->count(QStringLiteral("/Player")), 1, 10000);
    QCOMPARE(records.size(), 2);
}

// Master and node serve the same path, so the two request counts tell which server the cell asked.
void TestWebCells::administrationPageGetsTheNodeSession()
{
    FakeHttpServer nodeHttp;
    QVERIFY(nodeHttp.listen());
    const QString page = QStringLiteral("/admin/cameras/modify.php");
    m_http->route("GET", page, cacheable(html("<p>master camera</p>")));
    nodeHttp.route("GET", page, cacheable(html("<p>node camera</p>")));

    // Before the connection the cell waits; the camera's node is not listed yet.
    const OmCameraRef nodeCamera(m_server->context->server().id(), 3, 12);
    WebsiteEditCamCell cell(m_server->context, nullptr);
    cell.resize(400, 300);
    cell.show();
    cell.setCamera(nodeCamera);
    QVERIFY(cell.isWaiting());
    TestConnection *master = m_server->connect();
    master->cookie = QStringLiteral("PHPSESSID=mastersession");
    // Connecting the master is not enough while node 3 is missing from its list.
    QVERIFY(cell.isWaiting());

    OmServer nodeRecord = master->server();
    nodeRecord.setName(QStringLiteral("Node 3"));
    nodeRecord.setUrl(nodeHttp.url());
    // The number 3 must match the node of nodeCamera, or the cell would go on waiting.
    auto *node = new TestConnection(nodeRecord, 3, master);
    node->cookie = QStringLiteral("PHPSESSID=nodesession");
    master->mergeNodes({node});
    QVERIFY(!cell.isWaiting());
    QTRY_COMPARE_WITH_TIMEOUT(nodeHttp.count(page), 1, 20000);
    const FakeRequest asked = nodeHttp.requests(page).first();
    QCOMPARE(asked.queryItem(QStringLiteral("id_cam")), QStringLiteral("12"));
    QVERIFY2(asked.header("Cookie").contains("PHPSESSID=nodesession"), asked.header("Cookie").constData());
    // The master's session must not reach the node's server.
    QVERIFY(!asked.header("Cookie").contains("mastersession"));
    QCOMPARE(m_http->count(page), 0);

    // A camera of the master gets the master's session; the saved state names the camera.
    cell.setCamera(OmCameraRef(m_server->context->server().id(), 0, 5));
    QTRY_COMPARE_WITH_TIMEOUT(m_http->count(page), 1, 20000);
    QCOMPARE(m_http->requests(page).first().queryItem(QStringLiteral("id_cam")), QStringLiteral("5"));
    QVERIFY(m_http->requests(page).first().header("Cookie").contains("PHPSESSID=mastersession"));
    // Bound again, the cell asks the server again, with the session still.
    cell.setCamera(OmCameraRef(m_server->context->server().id(), 0, 5));
    QTRY_COMPARE_WITH_TIMEOUT(m_http->count(page), 2, 20000);
    QVERIFY(m_http->requests(page).last().header("Cookie").contains("PHPSESSID=mastersession"));
    WebsiteEditCamCell restored(m_server->context, nullptr);
    restored.restoreState(cell.saveState());
    QCOMPARE(restored.cameraRef(), cell.cameraRef());
}

void TestWebCells::mosaicOpensThePlayerLinksOfItsWebsiteCells()
{
    // The records folder shows the links, as the application has it.
    registerPlayerLinkOpener();
    TestShell shell;
    m_server->connect();
    GroupWidget group(m_server->context);
    // One row with the items 0 and 1; the website cell goes into item 1.
    group.setContent(GroupContent::fromLayout(Layout(QList<QList<int>>{{0, 1}})));
    auto *site = new WebsiteCell(m_server->context, &group);
    group.groupLayout()->item(1)->setWidget(site, true);
    // Placed again, the cell is still heard once.
    group.groupLayout()->item(1)->setWidget(site, true);

    QUrl link = m_http->url();
    link.setPath(QStringLiteral("/player/alarm/4"));
    TestServer::connectSharedContext(m_server->context->server());
    // The signal is emitted by hand, so no page has to load. A cell connected twice would open two
    // windows and fail the next check.
    emit site->showRecord(link);
    QCOMPARE(shell.windows.size(), 1);
    std::unique_ptr<MainWindow> window(shell.windows.first());
    // The unique_ptr owns the window, so closing it must not delete it as well.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto *cell = window->findChild<RecordsCell *>();
    QVERIFY(cell);
    // The last part of "/player/alarm/4" is the camera id.
    QCOMPARE(cell->cameraRef().cameraId(), 4);
}

// The temporary home comes first so that nothing touches the user's own, and the OpenGL attribute
// has to be set before QApplication is built.
int main(int argc, char **argv)
{
    OmTest::useTemporaryHome();
    // As the client starts: the web views share OpenGL contexts with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestWebCells test;
    return OmTest::exitCode(OmTest::exec(&test, argc, argv));
}

#include "tst_webcells.moc"
