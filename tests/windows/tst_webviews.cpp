#include "tst_windows.h"

#include "core/appstate.h"
#include "localserver/fakehttpserver.h"
#include "profiles/profilesettings.h"
#include "profiles/servers/omserverlist.h"
#include "session/webpage.h"
#include "session/webview.h"
#include "windows/aboutdialog.h"
#include "windows/helpwindow.h"
#include "windows/omwebengineview.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {

// Catches what the client asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

struct Profile
{
    ProfileSettings settings;
    Profile() { AppState::setProfileStore(&settings); }
    ~Profile() { AppState::setProfileStore(nullptr); }
};

} // namespace

void TestWindows::licenceLanguage_data()
{
    QTest::addColumn<int>("setting");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("language");
    QTest::newRow("system") << 0 << "fr_FR" << "fr";
    // Languages and locales without a licence of their own read the English one.
    QTest::newRow("german system") << 0 << "de_DE" << "en";
    QTest::newRow("C locale") << 0 << "C" << "en";
    QTest::newRow("POSIX locale") << 0 << "POSIX" << "en";
    QTest::newRow("english") << 1 << "fr_FR" << "en";
    QTest::newRow("french") << 2 << "en_GB" << "fr";
    QTest::newRow("spanish has the english one") << 3 << "es_ES" << "en";
}

void TestWindows::licenceLanguage()
{
    QFETCH(int, setting);
    QFETCH(QString, locale);
    QFETCH(QString, language);
    Profile profile;
    profile.settings.setValue(ProfileSettings::Language, setting);
    QCOMPARE(AboutDialog::licenceLanguage(locale), language);
}

void TestWindows::licenceOpensAPrivateCopy()
{
    Profile profile;
    UrlCatcher catcher;
    AboutDialog dialog;
    QStringList buttons;
    for (QAbstractButton *button : dialog.buttons())
        buttons << button->text();
    QVERIFY(buttons.contains(QStringLiteral("User licence agreement")));

    profile.settings.setValue(ProfileSettings::Language, 2);
    QVERIFY(dialog.openLicence());
    QVERIFY(dialog.openLicence());
    QCOMPARE(catcher.opened.size(), 2);
    const QString copy = catcher.opened.last().toLocalFile();
    QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("licence-ormelian-fr.pdf"));
    QVERIFY(QFileInfo(copy).path() != QDir::tempPath());
    QCOMPARE(QFileInfo(QFileInfo(copy).path()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
             QFileDevice::Permissions());
    QFile file(copy);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith("%PDF-"));

    // A licence that cannot be opened says so in a message that does not block, besides the log.
    profile.settings.setValue(ProfileSettings::Language, 1);
    QWidget window;
    AboutDialog over(&window);
    const QString blocker = AboutDialog::licenceFolder() + QStringLiteral("/licence-ormelian-en.pdf");
    QVERIFY(QDir().mkpath(blocker));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Licence: its copy cannot be written: "));
    QVERIFY(!over.openLicence());
    QDir(blocker).removeRecursively();
    QCOMPARE(catcher.opened.size(), 2);
    auto *told = window.findChild<QMessageBox *>(QStringLiteral("licenceFailure"));
    QVERIFY(told);
    QVERIFY(told->isVisible());
    QVERIFY(told->text().contains(QStringLiteral("cannot be opened")));
    QVERIFY(told->text().contains(QStringLiteral("licence-ormelian-en.pdf")));
    told->close();
}

void TestWindows::helpWindowIsOne()
{
    HelpWindow *help = HelpWindow::instance();
    QCOMPARE(HelpWindow::instance(), help);
    QCOMPARE(help->windowTitle(), QStringLiteral("Help"));
    const QString page = HelpWindow::pageHtml();
    QVERIFY(page.startsWith(QLatin1String("<!DOCTYPE html><html></head><body><div><b>I - Raccourcis globaux</b><br/>")));
    QVERIFY(page.contains(QStringLiteral("&emsp;/CODEVUECAMERA/ ==> Appel d’une caméra dans la Cellule active<br/>")));
    QVERIFY(page.endsWith(QLatin1String("de l'intervalle<br/><br/></div></body></html>")));
    QCOMPARE(page.count(QLatin1String("<br/>")), 49);
    QVERIFY(!help->view()->webPage()->authenticationPrompt());
}

// The client places the window itself, whole within the screen.
void TestWindows::helpWindowOpensWithinTheScreen()
{
    HelpWindow *help = HelpWindow::instance();
    QVERIFY2(help->testAttribute(Qt::WA_Moved), "the window's place is left to the window manager");
    help->show();
    QVERIFY(QTest::qWaitForWindowExposed(help));
    QVERIFY(help->screen()->availableGeometry().contains(help->frameGeometry()));
    help->close();
}

void TestWindows::helpPageGoesBeforeTheProfile()
{
    // The engine releases the default profile after the event loop, at the application's end;
    // a page still alive then is used after its profile.
    QPointer<HelpWindow> help = HelpWindow::instance();
    help->show();
    QPointer<QWebEnginePage> page = help->view()->page();
    QCOMPARE(page->profile(), QWebEngineProfile::defaultProfile());
    // What the end of the event loop sends, then the deletions it still carries out.
    QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!page);
    QVERIFY(!help);
    // A later opening has a window of its own.
    QVERIFY(HelpWindow::instance());
    QVERIFY(HelpWindow::instance()->view()->page());
    delete HelpWindow::instance();
}

void TestWindows::navigationRule_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("navigation");
    const int click = QWebEnginePage::NavigationTypeLinkClicked;
    const int typed = QWebEnginePage::NavigationTypeOther;
    const int load = int(WebPage::Navigation::Load);
    const int show = int(WebPage::Navigation::ShowRecord);
    const int refuse = int(WebPage::Navigation::Refuse);
    QTest::newRow("player link of a saved server") << "http://vms.example/player?cam=3" << click << show;
    QTest::newRow("player path below") << "https://VMS.example/player/live" << click << show;
    QTest::newRow("capital P loads") << "http://vms.example/Player?cam=3" << click << load;
    QTest::newRow("other page") << "http://vms.example/index.html" << click << load;
    // A page must not drive the player by itself or for a server the operator did not save.
    QTest::newRow("scripted redirect") << "http://vms.example/player?cam=3" << typed << refuse;
    QTest::newRow("another host") << "http://evil.example/player?cam=3" << click << refuse;
    QTest::newRow("encoded path") << "http://vms.example/%70layer" << click << show;
}

void TestWindows::navigationRule()
{
    QFETCH(QString, url);
    QFETCH(int, type);
    QFETCH(int, navigation);
    const QStringList hosts{QStringLiteral("vms.example")};
    QCOMPARE(int(WebPage::navigation(QUrl(url), QWebEnginePage::NavigationType(type), hosts)), navigation);
}

void TestWindows::permissionQuestions()
{
    QCOMPARE(WebPage::permissionQuestion(QWebEnginePage::Geolocation),
             QStringLiteral("Allow %1 to access your location information?"));
    QCOMPARE(WebPage::permissionQuestion(QWebEnginePage::MediaAudioVideoCapture),
             QStringLiteral("Allow %1 to access your microphone and webcam?"));
    QCOMPARE(WebPage::permissionQuestion(QWebEnginePage::DesktopAudioVideoCapture),
             QStringLiteral("Allow %1 to capture audio and video of your desktop?"));
    QVERIFY(!WebPage::permissionQuestion(QWebEnginePage::Notifications).isEmpty());
    // Anything the table does not name is denied without a question.
    QVERIFY(WebPage::permissionQuestion(QWebEnginePage::Feature(99)).isEmpty());
}

void TestWindows::loadSequence()
{
    using Step = WebLoadSequence::Step;
    WebLoadSequence sequence;
    const QUrl a(QStringLiteral("http://a/")), b(QStringLiteral("http://b/")), c(QStringLiteral("http://c/")),
        d(QStringLiteral("http://d/"));
    QCOMPARE(sequence.load(a), Step::Load);
    QCOMPARE(sequence.target(), a);
    QCOMPARE(sequence.state(), WebLoadSequence::Loading);
    // Three addresses while loading: stop once, then the blank page, then only the last.
    QCOMPARE(sequence.load(b), Step::Stop);
    QCOMPARE(sequence.load(c), Step::Nothing);
    QCOMPARE(sequence.finished(), Step::LoadBlank);
    QCOMPARE(sequence.state(), WebLoadSequence::Clearing);
    QCOMPARE(sequence.load(d), Step::Nothing);
    QCOMPARE(sequence.started(), Step::Nothing);
    QCOMPARE(sequence.finished(), Step::Load);
    QCOMPARE(sequence.target(), d);
    QCOMPARE(sequence.finished(), Step::Nothing);
    QCOMPARE(sequence.state(), WebLoadSequence::Idle);
    // A load the page starts itself, and one that hangs.
    QCOMPARE(sequence.started(), Step::Nothing);
    QCOMPARE(sequence.state(), WebLoadSequence::Loading);
    QCOMPARE(sequence.timedOut(), Step::Stop);
    QCOMPARE(sequence.finished(), Step::Nothing);
    QCOMPARE(sequence.timedOut(), Step::Nothing);
    QVERIFY(sequence.pending().isEmpty());
}

void TestWindows::pageSettingsAndWindows()
{
    WebView *view = WebView::create(1);
    WebPage *page = view->webPage();
    QCOMPARE(page->parent(), view);
    QCOMPARE(page->authenticationPrompt(), 1);
    QVERIFY(!page->settings()->testAttribute(QWebEngineSettings::PluginsEnabled));
    QVERIFY(!page->settings()->testAttribute(QWebEngineSettings::DnsPrefetchEnabled));
    QVERIFY(page->settings()->testAttribute(QWebEngineSettings::JavascriptCanOpenWindows));

    // The protected member is reached through a pointer to it, called on the view itself: the
    // view is no object of a class derived from it.
    struct Opener : WebView
    {
        using WebView::createWindow;
    };
    QWebEngineView *(WebView::*const createWindow)(QWebEnginePage::WebWindowType) = &Opener::createWindow;
    QVERIFY(!(view->*createWindow)(QWebEnginePage::WebBrowserWindow));
    QVERIFY(!(view->*createWindow)(QWebEnginePage::WebBrowserTab));
    QWebEngineView *popup = (view->*createWindow)(QWebEnginePage::WebDialog);
    QVERIFY(popup);
    QVERIFY(qobject_cast<WebView *>(popup));
    popup->window()->close();
    delete view;

    // A view that goes while it loads does not wait for the load.
    auto *loading = new OmWebEngineView;
    loading->load(QUrl(QStringLiteral("http://127.0.0.1:9/")));
    QElapsedTimer elapsed;
    elapsed.start();
    delete loading;
    QVERIFY(elapsed.elapsed() < 1000);
}

void TestWindows::engineLinksAndCredentials()
{
    FakeHttpServer http;
    QVERIFY(http.listen());
    Profile profile;
    OmServer saved;
    saved.setName(QStringLiteral("vms"));
    saved.setUrl(http.url());
    profile.settings.setValue(ProfileSettings::Servers, QVariant::fromValue(OmServerList{saved}));
    QUrl player = http.url();
    player.setPath(QStringLiteral("/player"));
    player.setQuery(QStringLiteral("cam=3"));
    FakeReply html;
    html.headers = {{"Content-Type", "text/html"}};
    html.body = "<html><body style=\"margin:0\"><a id=\"l\" style=\"display:block;width:100%;height:300px\" href=\""
                + player.toEncoded() + "\">play</a></body></html>";
    http.route("GET", QStringLiteral("/page"), html);
    FakeReply locked;
    locked.status = 401;
    locked.headers = {{"WWW-Authenticate", "Basic realm=\"cams\""}};
    http.route("GET", QStringLiteral("/locked"), locked);

    // The operator's click on a player link of a saved server opens the recording, not the page.
    WebView *view = WebView::create(0);
    view->resize(400, 300);
    view->show();
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    QSignalSpy records(view, &WebView::showRecord);
    QUrl page = http.url();
    page.setPath(QStringLiteral("/page"));
    view->load(page);
    QVERIFY(loaded.wait(20000));
    // The player of a server the operator did not save is refused; a click on the saved
    // server's link shows the recording.
    QUrl stranger = player;
    stranger.setHost(QStringLiteral("localhost"));
    view->page()->runJavaScript(QStringLiteral("window.location.href = '%1';").arg(stranger.toString()));
    QTest::qWait(500);
    QCOMPARE(records.size(), 0);
    QCOMPARE(view->url(), page);
    view->page()->runJavaScript(QStringLiteral("document.getElementById('l').click();"));
    QTRY_COMPARE_WITH_TIMEOUT(records.size(), 1, 10000);
    QCOMPARE(records.first().first().toUrl(), player);
    QCOMPARE(view->url(), page);
    QVERIFY(http.requests(QStringLiteral("/player")).isEmpty());

    // A view whose owner answers credentials asks nothing itself.
    QSignalSpy asked(view, &WebView::authenticationRequired);
    QUrl protectedPage = http.url();
    protectedPage.setPath(QStringLiteral("/locked"));
    view->load(protectedPage);
    QTRY_VERIFY_WITH_TIMEOUT(!asked.isEmpty(), 10000);
    QVERIFY(!QApplication::activeModalWidget());
    delete view;
}

namespace {

// A window holding a cell that holds a web view, as a mosaic shows a website.
struct CellWindow
{
    QWidget window;
    QPointer<QWidget> cell = new QWidget(&window);
    WebView *view = WebView::create(1, cell);

    CellWindow()
    {
        window.resize(400, 300);
        cell->resize(400, 300);
        view->resize(400, 300);
        window.show();
    }
};

template<class Dialog>
Dialog *visibleDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<Dialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Rejects every dialog still open after the delay, so that a question asked in a nested event
// loop ends the test instead of hanging it.
struct DialogWatchdog
{
    QTimer timer;
    explicit DialogWatchdog(int ms)
    {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [] {
            while (QDialog *dialog = visibleDialog<QDialog>())
                dialog->reject();
        });
        timer.start(ms);
    }
};

} // namespace

namespace {

// Every message of the process while it lives, with the source the log line would carry.
struct MessageCatcher
{
    static inline QStringList lines;
    static inline QtMessageHandler previous = nullptr;

    MessageCatcher()
    {
        lines.clear();
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            lines.append(QStringLiteral("%1:%2\t%3").arg(QString::fromUtf8(context.file ? context.file : ""))
                             .arg(context.line)
                             .arg(text));
            if (previous)
                previous(type, context, text);
        });
    }
    ~MessageCatcher() { qInstallMessageHandler(previous); }
};

} // namespace

void TestWindows::consoleLinesKeepNoCredentials()
{
    FakeHttpServer http;
    QVERIFY(http.listen());
    FakeReply html;
    html.headers = {{"Content-Type", "text/html"}};
    // The script names the page's own address too, as the engine's messages do.
    html.body = "<html><body><script>console.error('detail failed at line one');\n"
                "console.warn('loaded ' + location.href);\n"
                "console.warn('asked ' + location.pathname + location.search);"
                "</script></body></html>";
    http.route("GET", QStringLiteral("/events"), html);
    MessageCatcher catcher;
    CellWindow shown;
    // An event's detail page, as the event lists load it.
    QUrl page = http.url();
    page.setPath(QStringLiteral("/events"));
    page.setQuery(QStringLiteral("_username=operator&_password=s3cret&eventid=7"));
    page.setUserInfo(QStringLiteral("operator:pa55"));
    shown.view->load(page);
    const auto consoleLine = [](const QString &text) {
        for (const QString &line : std::as_const(MessageCatcher::lines)) {
            if (line.contains(text))
                return line;
        }
        return QString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!consoleLine(QStringLiteral("\tasked")).isEmpty(), 15000);
    const QString source = QStringLiteral("http://127.0.0.1:%1/events").arg(http.port());
    const QStringList lines{consoleLine(QStringLiteral("detail failed at")), consoleLine(QStringLiteral("\tloaded")),
                            consoleLine(QStringLiteral("\tasked"))};
    for (const QString &line : lines) {
        QVERIFY2(!line.contains(QStringLiteral("s3cret")) && !line.contains(QStringLiteral("pa55"))
                     && !line.contains(QStringLiteral("_username")) && !line.contains(QStringLiteral("operator")),
                 qPrintable(line));
        // The page is still named, and where the line was written.
        QVERIFY2(line.startsWith(source + QLatin1Char(':')), qPrintable(line));
    }
    QVERIFY2(lines.at(0).startsWith(source + QStringLiteral(":1\t")), qPrintable(lines.at(0)));
    // The addresses in the text, as the log shows addresses.
    QVERIFY2(lines.at(1).endsWith(QStringLiteral("\tloaded ") + source), qPrintable(lines.at(1)));
    QVERIFY2(lines.at(2).endsWith(QStringLiteral("\tasked /events")), qPrintable(lines.at(2)));
}

void TestWindows::permissionAskedWithoutWaiting()
{
    CellWindow shown;
    QPointer<WebPage> page = shown.view->webPage();
    DialogWatchdog watchdog(3000);
    // Told as the page's last remains go, after its own destructor: the question must have
    // ended by then, or its answer would reach a page that no longer exists.
    bool askedOfRemains = false;
    QObject::connect(page, &QObject::destroyed, [&askedOfRemains] {
        askedOfRemains = visibleDialog<QMessageBox>() != nullptr;
    });
    // The question is open once the request has been handled: nothing waits for the operator.
    emit page->featurePermissionRequested(QUrl(QStringLiteral("http://cams.example/")), QWebEnginePage::Geolocation);
    const QPointer<QMessageBox> box = visibleDialog<QMessageBox>();
    QVERIFY(box);
    QVERIFY(box->text().contains(QStringLiteral("cams.example")));
    // The cell goes, with its page, before the operator answers: the question goes too.
    delete shown.cell;
    QVERIFY(!page);
    QVERIFY(!askedOfRemains);
    QTRY_VERIFY(!box);
}

void TestWindows::permissionAnswerReachesThePage_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("permission");
    QTest::newRow("granted") << int(QMessageBox::Yes) << "granted";
    QTest::newRow("refused") << int(QMessageBox::No) << "denied";
}

void TestWindows::permissionAnswerReachesThePage()
{
    QFETCH(int, answer);
    QFETCH(QString, permission);
    FakeHttpServer http;
    QVERIFY(http.listen());
    FakeReply html;
    html.headers = {{"Content-Type", "text/html"}};
    html.body = "<html><body><script>Notification.requestPermission().then("
                "function (p) { document.title = p; });</script></body></html>";
    http.route("GET", QStringLiteral("/notify"), html);
    CellWindow shown;
    DialogWatchdog watchdog(20000);
    QUrl page = http.url();
    page.setPath(QStringLiteral("/notify"));
    shown.view->load(page);
    QTRY_VERIFY_WITH_TIMEOUT(visibleDialog<QMessageBox>(), 15000);
    visibleDialog<QMessageBox>()->button(QMessageBox::StandardButton(answer))->click();
    QTRY_COMPARE_WITH_TIMEOUT(shown.view->title(), permission, 10000);
}

void TestWindows::credentialsQuestionEndsWithItsPage_data()
{
    QTest::addColumn<bool>("inCell");
    // A cell replaced while its page asks; a view that is a window of its own, closed.
    QTest::newRow("cell replaced") << true;
    QTest::newRow("view window deleted") << false;
}

void TestWindows::credentialsQuestionEndsWithItsPage()
{
    QFETCH(bool, inCell);
    FakeHttpServer http;
    QVERIFY(http.listen());
    FakeReply locked;
    locked.status = 401;
    locked.headers = {{"WWW-Authenticate", "Basic realm=\"cams\""}};
    http.route("GET", QStringLiteral("/locked"), locked);
    CellWindow shown;
    QPointer<WebView> view = shown.view;
    if (!inCell) {
        view->setParent(nullptr);
        view->resize(400, 300);
        view->show();
    }
    DialogWatchdog watchdog(20000);
    // The question runs a nested event loop: the test acts from a timer while it waits.
    QPointer<QDialog> asked;
    bool seen = false;
    bool ended = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        if (!seen) {
            asked = visibleDialog<QDialog>();
            if (!asked)
                return;
            seen = true;
            if (inCell)
                delete shown.cell;
            else
                delete view;
            // Left open, the question is answered by the watchdog only, long after.
            watchdog.timer.start(3000);
            return;
        }
        // Ended by itself, before the watchdog had to answer it.
        if (watchdog.timer.isActive() && (!asked || !asked->isVisible()))
            ended = true;
    });
    poll.start(20);
    QUrl page = http.url();
    page.setPath(QStringLiteral("/locked"));
    view->load(page);
    QTRY_VERIFY_WITH_TIMEOUT(seen, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(ended || !watchdog.timer.isActive(), 10000);
    poll.stop();
    QVERIFY(!view);
    QVERIFY(ended);
    QTRY_VERIFY(!asked);
}

#include "tst_webviews.moc"
