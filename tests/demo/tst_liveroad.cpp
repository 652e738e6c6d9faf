// The live road end to end through the real client: omclient opens its saved window on the demo
// server's 2 x 2 mosaic and every cell shows pictures; the server drops, the cells lose their
// pictures and say why, the client's log tells the loss without a line per attempt, the server
// comes back and the pictures come back; the client ends cleanly when its window is closed. The operator saves a wrong password in the tab's connection settings and then
// the right one again: the cells take up their cameras on the new connection, and so does a
// camera in player mode, where it was.
#include "democatalogue.h"
#include "demoroad.h"
#include "omtest.h"
#include "screentext.h"
#include "xdisplay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QColor>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int GroupId = 1;
// The window takes 70 % of the screen's width.
const QSize ScreenSize(1280, 800);
constexpr int ClientMs = 20000;
// The viewers retry their streams every few seconds, the control channel reconnects within ten.
constexpr int PicturesMs = 30000;
// The test patterns are made of vivid colours, the client's own surfaces of greys: a cell plays
// when a good part of its middle is vivid.
constexpr int VividSaturation = 100;
constexpr double PlayingShare = 0.1;
// The server's tab, right of the application's menu at the top of the window.
const QPoint TabPoint(200, 10);
// How long the road keeps the server down to count the client's log lines: the viewers try their
// streams again every half second, the connection its channel every five seconds.
constexpr int OutageMs = 15000;

} // namespace

class TestLiveRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void liveRoad();
    void newPasswordRoad();

private:
    bool waitForMainWindow(XDisplay::Window &window);
    void saveScreen(const QString &name);
    int cellsWithPictures(const QRect &window) const;
    bool waitForCellsWithPictures(const QRect &window, int count);
    // The cells of the 2 x 2 mosaic whose picture reads each of those words; what each cell reads
    // goes into `read`.
    int cellsSaying(const QRect &window, const QStringList &words, QStringList *read) const;
    // The lines of the client's log that tell a server not reached.
    int unreachableLines() const;
    // Saves that password in the connection settings of the window's tab, as an operator does:
    // the tab's menu, its last entry, the password field (the fifth after the name), Return.
    bool savePassword(const XDisplay::Window &window, const QString &password);

    QTemporaryDir m_home;
    XDisplay m_display;
    QProcess m_client;
    DemoRoad::ServerProcess m_server;
};

void TestLiveRoad::initTestCase()
{
    QVERIFY2(m_display.isOpen(), "The test's X server cannot be reached.");
    QVERIFY(QFile::exists(DemoRoad::binary(QStringLiteral("omclient"))));
    QVERIFY(m_home.isValid());
}

void TestLiveRoad::cleanup()
{
    DemoRoad::stopClient(m_client);
    m_server.stop();
}

bool TestLiveRoad::waitForMainWindow(XDisplay::Window &window)
{
    return DemoRoad::waitForWindow(m_display, m_client, DemoCatalogue::ServerName, ClientMs, &window);
}

void TestLiveRoad::saveScreen(const QString &name)
{
    DemoRoad::saveScreen(QStringLiteral("liveroad"), name, m_server, m_home.path());
}

// The 2 x 2 mosaic fills the window under its title rows: each quarter of that is a cell.
static QRect cellArea(const QRect &window, int row, int column)
{
    const int top = window.top() + window.height() / 8;
    const QSize cell(window.width() / 2, (window.bottom() - top) / 2);
    return QRect(QPoint(window.left() + column * cell.width(), top + row * cell.height()), cell);
}

// The middle of each quarter is the middle of a cell's picture.
int TestLiveRoad::cellsWithPictures(const QRect &window) const
{
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    int playing = 0;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            const QRect cell = cellArea(window, row, column);
            const QRect middle(cell.left() + cell.width() / 4, cell.top() + cell.height() / 3, cell.width() / 2,
                               cell.height() / 2);
            int vivid = 0;
            int sampled = 0;
            for (int y = middle.top(); y <= middle.bottom(); y += 2) {
                for (int x = middle.left(); x <= middle.right(); x += 2, ++sampled) {
                    const QColor colour = screen.pixelColor(x, y);
                    if (colour.hsvSaturation() >= VividSaturation && colour.value() >= 64)
                        ++vivid;
                }
            }
            if (sampled > 0 && vivid >= sampled * PlayingShare)
                ++playing;
        }
    }
    return playing;
}

bool TestLiveRoad::waitForCellsWithPictures(const QRect &window, int count)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < PicturesMs && m_client.state() == QProcess::Running) {
        if (cellsWithPictures(window) == count)
            return true;
        QTest::qWait(500);
    }
    return false;
}

int TestLiveRoad::cellsSaying(const QRect &window, const QStringList &words, QStringList *read) const
{
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    int saying = 0;
    read->clear();
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            const QImage cell = screen.copy(cellArea(window, row, column));
            read->append(ScreenText::text(ScreenText::words(cell, ScreenText::Ink::Widgets)));
            bool says = true;
            for (const QString &word : words)
                says = says && read->last().contains(word, Qt::CaseInsensitive);
            saying += says ? 1 : 0;
        }
    }
    return saying;
}

int TestLiveRoad::unreachableLines() const
{
    QFile log(QDir(m_home.path()).filePath(QStringLiteral(".config/omclient/logs/log")));
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray lines = log.readAll();
    return int(lines.count("unable to connect to server") + lines.count("Control channel error"));
}

bool TestLiveRoad::savePassword(const XDisplay::Window &window, const QString &password)
{
    if (!m_display.focus(window.id) || !m_display.click(window.id, TabPoint, false, XDisplay::Button::Right))
        return false;
    QTest::qWait(800);
    XDisplay::Window menu;
    for (const XDisplay::Window &shown : m_display.windowsOf(m_client.processId())) {
        if (shown.id != window.id)
            menu = shown;
    }
    if (!menu.id || !m_display.typeKey(menu.id, XDisplay::Key::Up) || !m_display.typeKey(menu.id, XDisplay::Key::Return))
        return false;
    XDisplay::Window dialog;
    if (!DemoRoad::waitForWindow(m_display, m_client, QStringLiteral("Edit server"), ClientMs, &dialog))
        return false;
    QTest::qWait(500);
    for (int field = 0; field < 5; ++field) {
        if (!m_display.typeKey(dialog.id, XDisplay::Key::Tab))
            return false;
    }
    return m_display.typeText(dialog.id, password) && m_display.typeKey(dialog.id, XDisplay::Key::Return);
}

void TestLiveRoad::liveRoad()
{
    // A first start on ports of the server's own choice makes the clips; the run itself needs
    // ports the server gets back when it comes back, probed free just before a start that no
    // longer has clips to make.
    QString url;
    QString error;
    QVERIFY2(m_server.start(0, &url, &error), qPrintable(error));
    m_server.stop();
    const quint16 port = DemoRoad::freePorts();
    QVERIFY(port != 0);
    QVERIFY2(m_server.start(port, &url, &error), qPrintable(error));

    // A profile whose saved window shows the server's 2 x 2 mosaic alone.
    QVERIFY2(DemoRoad::writeProfile(m_home.path(), url, GroupId, &error), qPrintable(error));
    QVERIFY(DemoRoad::startClient(m_client, m_home.path()));

    XDisplay::Window window;
    if (!waitForMainWindow(window)) {
        saveScreen(QStringLiteral("no-window"));
        QFAIL("The client showed no window of the demo server.");
    }

    // The client logs in on the server's control channel, asks for its cameras and plays the
    // mosaic's four.
    QVERIFY(m_server.waitForOutput("control: a client logged in", ClientMs));
    QVERIFY(m_server.waitForOutput("http: GET /api/v1.2/cameras", ClientMs));
    const int cells = int(DemoCatalogue::group(GroupId).cameras.size());
    QCOMPARE(cells, 4);
    if (!waitForCellsWithPictures(window.geometry, cells)) {
        saveScreen(QStringLiteral("no-pictures"));
        QFAIL("The mosaic's cells show no pictures.");
    }
    QVERIFY(m_server.count("streaming to a viewer") >= cells);

    // The server drops: the cells lose their pictures and say why.
    const int linesBefore = unreachableLines();
    QElapsedTimer outage;
    outage.start();
    m_server.stop();
    if (!waitForCellsWithPictures(window.geometry, 0)) {
        saveScreen(QStringLiteral("pictures-without-server"));
        QFAIL("The cells still show pictures without their server.");
    }
    // "Stream stopped: the connection to the server is lost.", read across the unplugged sign.
    const QStringList lost{QStringLiteral("connection"), QStringLiteral("server"), QStringLiteral("lost")};
    QStringList read;
    QElapsedTimer reading;
    reading.start();
    int saying = 0;
    while ((saying = cellsSaying(window.geometry, lost, &read)) != cells && reading.elapsed() < PicturesMs)
        QTest::qWait(500);
    if (saying != cells) {
        saveScreen(QStringLiteral("no-words-without-server"));
        QFAIL(qPrintable(QStringLiteral("The dark cells do not say that the server is lost: ") + read.join(QStringLiteral(" | "))));
    }
    // The client's log tells the loss once per cell and for the server's channel, and the
    // attempts made again after it at most once a minute for each cause, not each attempt.
    while (outage.elapsed() < OutageMs)
        QTest::qWait(500);
    const int outageLines = unreachableLines() - linesBefore;
    QVERIFY2(outageLines <= cells + 4, qPrintable(QStringLiteral("%1 lines in %2 ms").arg(outageLines).arg(outage.elapsed())));

    // The server comes back on its ports: the client logs in again and the pictures come back.
    QString urlAgain;
    QVERIFY2(m_server.start(port, &urlAgain, &error), qPrintable(error));
    QCOMPARE(urlAgain, url);
    QVERIFY(m_server.waitForOutput("control: a client logged in", PicturesMs));
    if (!waitForCellsWithPictures(window.geometry, cells)) {
        saveScreen(QStringLiteral("no-pictures-again"));
        QFAIL("The cells show no pictures once their server is back.");
    }
    QVERIFY(m_server.count("streaming to a viewer") >= cells);

    // The operator closes the window and confirms that the client is to end.
    QVERIFY(m_display.close(window.id));
    QElapsedTimer clock;
    clock.start();
    while (m_client.state() == QProcess::Running && clock.elapsed() < 15000) {
        for (const XDisplay::Window &dialog : m_display.windowsOf(m_client.processId())) {
            if (dialog.id != window.id)
                m_display.typeKey(dialog.id, 'y');
        }
        m_client.waitForFinished(300);
    }
    QCOMPARE(m_client.state(), QProcess::NotRunning);
    QCOMPARE(m_client.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_client.exitCode(), 0);
}

void TestLiveRoad::newPasswordRoad()
{
    QString url;
    QString error;
    QVERIFY2(m_server.start(0, &url, &error), qPrintable(error));
    QVERIFY2(DemoRoad::writeProfile(m_home.path(), url, GroupId, &error), qPrintable(error));
    QVERIFY(DemoRoad::startClient(m_client, m_home.path()));
    XDisplay::Window window;
    if (!waitForMainWindow(window)) {
        saveScreen(QStringLiteral("no-window"));
        QFAIL("The client showed no window of the demo server.");
    }
    const int cells = int(DemoCatalogue::group(GroupId).cameras.size());
    QTRY_VERIFY_WITH_TIMEOUT(m_server.count("live: camera") >= cells, PicturesMs);

    // A wrong password is saved: the server refuses the new login.
    QVERIFY(savePassword(window, QStringLiteral("wrong")));
    if (!m_server.waitForOutput("http: login refused", ClientMs)) {
        saveScreen(QStringLiteral("no-refused-login"));
        QFAIL("The new password reached no login.");
    }
    QTest::qWait(2000);
    const int streams = m_server.count("live: camera");

    // The right one again: the client logs in, and each cell asks for its camera's stream anew.
    QVERIFY(savePassword(window, QStringLiteral("demo")));
    QVERIFY(m_server.waitForOutput("control: a client logged in", ClientMs));
    QElapsedTimer clock;
    clock.start();
    while (m_server.count("live: camera") < streams + cells && clock.elapsed() < PicturesMs)
        QTest::qWait(200);
    if (m_server.count("live: camera") < streams + cells) {
        saveScreen(QStringLiteral("no-streams-again"));
        QFAIL("The cells asked for no new stream once the connection was restored.");
    }
    if (!waitForCellsWithPictures(window.geometry, cells)) {
        saveScreen(QStringLiteral("no-pictures-after-password"));
        QFAIL("The cells show no pictures once the connection is restored.");
    }

    // The top left camera in player mode, then the same two changes: the client lives on, and
    // the cell plays the camera's recordings again on a new player of the new connection.
    QVERIFY(m_display.click(window.id, QPoint(window.geometry.width() / 4, window.geometry.height() / 3), true));
    QVERIFY(m_display.focus(window.id));
    QTest::qWait(1000);
    QVERIFY(m_display.typeKey(window.id, 'p'));
    if (!m_server.waitForOutput("player 1: streaming to a viewer", PicturesMs)) {
        saveScreen(QStringLiteral("no-player"));
        QFAIL("The cell in player mode shows no recordings.");
    }
    const int refused = m_server.count("http: login refused");
    QVERIFY(savePassword(window, QStringLiteral("wrong")));
    QTRY_VERIFY_WITH_TIMEOUT(m_server.count("http: login refused") > refused, ClientMs);
    QTest::qWait(3000);
    QCOMPARE(m_client.state(), QProcess::Running);
    QVERIFY(savePassword(window, QStringLiteral("demo")));
    if (!m_server.waitForOutput("player 2: streaming to a viewer", PicturesMs)) {
        saveScreen(QStringLiteral("no-player-again"));
        QFAIL("The cell in player mode does not play again on the new connection.");
    }
    QCOMPARE(m_client.state(), QProcess::Running);
}

int main(int argc, char **argv)
{
    return DemoRoad::runRoad<TestLiveRoad>(argc, argv, ScreenSize);
}
#include "tst_liveroad.moc"
