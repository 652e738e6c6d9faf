// The client run as root: the web engine cannot start its sandbox there, and the pages that use
// it (the help window, a website cell) still open while the process lives on. Under the suite's
// X server, with the sandbox switch left to the client.
#include "app/webenginesandbox.h"
#include "cells/websitecell.h"
#include "localserver/fakehttpserver.h"
#include "model/omwebsites.h"
#include "omapptest.h"
#include "testprofile.h"
#include "testserver.h"
#include "windows/helpwindow.h"
#include "session/webview.h"

#include <QRegularExpression>
#include <QTest>
#include <QWebEnginePage>

#include <memory>

#include <unistd.h>

namespace {

// The profile's websites as the connection lists them, set by the test.
class Websites : public OmWebsites
{
public:
    void fetch() override {}
    void set(const OmWebsite &entry)
    {
        const OmWebsiteMap added{{entry.id, entry}};
        m_map = added;
        emit updated(added, OmWebsiteMap(), OmWebsiteMap());
    }
};

// The text the page's renderer shows, once it has answered.
QString bodyText(QWebEnginePage *page)
{
    auto text = std::make_shared<QString>();
    auto answered = std::make_shared<bool>(false);
    page->runJavaScript(QStringLiteral("document.body ? document.body.innerText : ''"), [=](const QVariant &value) {
        *text = value.toString();
        *answered = true;
    });
    QTest::qWaitFor([&] { return *answered; }, 5000);
    return *text;
}

} // namespace

class TestWebRoot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sandboxIsLeftOnlyAsRoot();
    void pagesOpenAndTheProcessLives();
};

void TestWebRoot::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("The web engine's sandbox refuses root only");
}

void TestWebRoot::sandboxIsLeftOnlyAsRoot()
{
    // App turned it off at its start; no web page has opened since.
    QCOMPARE(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), QByteArray("1"));
    QVERIFY(!WebEngineSandbox::prepare());

    // A sandbox the operator already turned off by the engine's own flag is left to it.
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + " --no-sandbox");
    QVERIFY(!WebEngineSandbox::prepare());
    QVERIFY(!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"));

    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Running as root: the web engine cannot use its sandbox"));
    QVERIFY(WebEngineSandbox::prepare());
    QCOMPARE(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), QByteArray("1"));
}

void TestWebRoot::pagesOpenAndTheProcessLives()
{
    HelpWindow *help = HelpWindow::instance();
    help->show();
    QTRY_VERIFY_WITH_TIMEOUT(bodyText(help->view()->page()).contains(QStringLiteral("Raccourcis globaux")), 30000);

    TestProfile profile;
    FakeHttpServer http;
    QVERIFY(http.listen());
    FakeReply page;
    page.headers = {{"Content-Type", "text/html"}};
    page.body = "<html><body><p>intranet</p></body></html>";
    http.route("GET", QStringLiteral("/site"), page);
    QUrl url = http.url();
    url.setPath(QStringLiteral("/site"));
    OmWebsite entry;
    entry.id = 4;
    entry.name = QStringLiteral("Intranet");
    entry.url = url.toString();
    entry.zoomFactor = 100;
    profile.set(ProfileSettings::Websites, QVariant::fromValue(OmWebsiteList{entry}));
    TestServer server;
    server.connect();
    auto *websites = new Websites;
    websites->set(entry);
    server.connection->setCollection<OmWebsites>(websites);

    std::unique_ptr<WebsiteCell> cell(new WebsiteCell(server.context, nullptr));
    cell->resize(400, 300);
    cell->show();
    cell->setWebsite(OmWebsiteRef(entry));
    QTRY_VERIFY_WITH_TIMEOUT(http.count(QStringLiteral("/site")) >= 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(bodyText(cell->view()->page()).contains(QStringLiteral("intranet")), 30000);
    cell.reset();
    delete help;
}

OM_APP_TEST_MAIN(TestWebRoot)
#include "tst_webroot.moc"
