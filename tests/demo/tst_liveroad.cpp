// The live road end to end through the real client: omclient opens its saved window on the demo
// server's 2 x 2 mosaic and every cell shows pictures; the server drops, the cells lose their
// pictures and say why, the client's log tells the loss without a line per attempt, the server
// comes back and the pictures come back; the client ends cleanly when its window is closed. The operator saves a wrong password in the tab's connection settings and then
// the right one again: the cells take up their cameras on the new connection, and so does a
// camera in player mode, which plays on where it was.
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
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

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
    // Waits for a login of the client written after the server's output had `mark` bytes.
    bool waitForLoginAfter(qsizetype mark);
    // The recorded time of the last picture that the client's player reported playing forward.
    qint64 lastPlayTime() const;

    QTemporaryDir m_home;
    XDisplay m_display;
    QProcess m_client;
    DemoRoad::ServerProcess m_server;
    qsizetype m_loggedInAt = -1;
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
    QString error;
    const quint16 port = m_server.portsToComeBackOn(&error);
    QVERIFY2(port != 0, qPrintable(error));
    QString url;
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
    // The streams waited for the session rather than knocking on their own: none came back
    // before its login.
    const QByteArray back = m_server.output();
    const qsizetype login = back.indexOf("control: a client logged in");
    const qsizetype stream = back.indexOf(" streaming to a viewer");
    QVERIFY2(stream > login, back.left(2000).constData());
    // Over moving pictures no cell still says that the connection is lost.
    QElapsedTimer shown;
    shown.start();
    while ((saying = cellsSaying(window.geometry, lost, &read)) != 0 && shown.elapsed() < 1000)
        QTest::qWait(100);
    if (saying != 0) {
        saveScreen(QStringLiteral("lost-over-pictures"));
        QFAIL(qPrintable(QStringLiteral("Cells say the server is lost over their pictures: ") + read.join(QStringLiteral(" | "))));
    }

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

    // The right one again: the client logs in anew, and each cell asks for its camera's stream
    // after that login.
    qsizetype mark = m_server.output().size();
    QVERIFY(savePassword(window, QStringLiteral("demo")));
    if (!waitForLoginAfter(mark)) {
        saveScreen(QStringLiteral("no-login-again"));
        QFAIL("The right password again brought no new login.");
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_server.output().mid(m_loggedInAt).count("live: camera") >= cells, PicturesMs);
    if (!waitForCellsWithPictures(window.geometry, cells)) {
        saveScreen(QStringLiteral("no-pictures-after-password"));
        QFAIL("The cells show no pictures once the connection is restored.");
    }

    // The top left camera in player mode, played by the space key, then the same two changes:
    // the client lives on, and the cell plays the camera's recordings on a new player of the
    // new connection, from where it was, without a click.
    QVERIFY(m_display.click(window.id, QPoint(window.geometry.width() / 4, window.geometry.height() / 3), true));
    QVERIFY(m_display.focus(window.id));
    // A key typed before the window took the keys is typed again.
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        QVERIFY(m_display.typeKey(window.id, 'p'));
        opened = m_server.waitForOutput("player 1: plays the recordings of camera", ClientMs / 2);
    }
    if (!opened || !m_server.waitForOutput("player 1: streaming to a viewer", PicturesMs)) {
        saveScreen(QStringLiteral("no-player"));
        QFAIL("The cell in player mode shows no recordings.");
    }
    // The channel takes the key once its first interval is applied.
    bool playing = false;
    for (int attempt = 0; attempt < 3 && !playing; ++attempt) {
        QVERIFY(m_server.waitForOutput("player 1: init ", PicturesMs));
        QVERIFY(m_display.typeKey(window.id, ' '));
        playing = m_server.waitForOutput("player 1: play forw", ClientMs / 2);
    }
    QVERIFY2(playing, "The space key did not play the recordings.");
    // Playing: its position moves on.
    const qint64 played = lastPlayTime();
    QTRY_VERIFY_WITH_TIMEOUT(lastPlayTime() > played + 1000, PicturesMs);
    const int refused = m_server.count("http: login refused");
    QVERIFY(savePassword(window, QStringLiteral("wrong")));
    QTRY_VERIFY_WITH_TIMEOUT(m_server.count("http: login refused") > refused, ClientMs);
    const qint64 stoppedAt = lastPlayTime();
    QCOMPARE(m_client.state(), QProcess::Running);
    mark = m_server.output().size();
    QVERIFY(savePassword(window, QStringLiteral("demo")));
    QVERIFY2(waitForLoginAfter(mark), "The right password again brought no new login.");
    if (!m_server.waitForOutput("player 2: streaming to a viewer", PicturesMs)) {
        saveScreen(QStringLiteral("no-player-again"));
        QFAIL("The cell in player mode does not play again on the new connection.");
    }
    // "init <bar> <camera> <start> <end> <slots> <current ms>": where the picture stopped.
    const QRegularExpression init(QStringLiteral("player 2: init \\S+ \\d+ \\d+ \\d+ \\d+ (\\d+)"));
    const QRegularExpressionMatch reopened = init.match(QString::fromLatin1(m_server.output()));
    QVERIFY2(reopened.hasMatch(), "The new player was given no interval.");
    qInfo("Stopped at %lld, opened again at %s", stoppedAt, qPrintable(reopened.captured(1)));
    QVERIFY2(std::abs(reopened.captured(1).toLongLong() - stoppedAt) <= 1000,
             "The new player opened away from where the picture stopped.");
    if (!m_server.waitForOutput("player 2: play forw", PicturesMs)) {
        saveScreen(QStringLiteral("not-playing-again"));
        QFAIL("The cell in player mode does not play on after the new password.");
    }
    QTRY_VERIFY_WITH_TIMEOUT(lastPlayTime() > reopened.captured(1).toLongLong() + 1000, PicturesMs);
    QCOMPARE(m_client.state(), QProcess::Running);
}

bool TestLiveRoad::waitForLoginAfter(qsizetype mark)
{
    static const QByteArray login("control: a client logged in");
    QElapsedTimer clock;
    clock.start();
    qsizetype at = -1;
    while ((at = m_server.output().indexOf(login, mark)) < 0 && clock.elapsed() < ClientMs
           && m_client.state() == QProcess::Running)
        QTest::qWait(100);
    m_loggedInAt = at;
    return at >= 0;
}

qint64 TestLiveRoad::lastPlayTime() const
{
    QFile file(QDir(m_home.path()).filePath(QStringLiteral("client-output.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray output = file.readAll();
    static const QByteArray status("Player status input - play forw ");
    const qsizetype at = output.lastIndexOf(status);
    if (at < 0)
        return -1;
    return output.mid(at + status.size(), 16).split('\n').first().trimmed().toLongLong();
}

int main(int argc, char **argv)
{
    return DemoRoad::runRoad<TestLiveRoad>(argc, argv, ScreenSize);
}
#include "tst_liveroad.moc"
