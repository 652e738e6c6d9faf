// The records road end to end through the real client: a camera of the demo's 2 x 2 mosaic goes
// to player mode by its key, shows recorded pictures, plays at x1 with the cursor and the
// recorded clock burnt into the picture advancing together, and a click on the timeline moves
// the picture's clock to the time the client asked for.
#include "democatalogue.h"
#include "demoroad.h"
#include "omtest.h"
#include "pictureclock.h"
#include "xdisplay.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int GroupId = 1;
const QSize ScreenSize(1280, 800);
constexpr int ClientMs = 20000;
// A player's first picture waits for the channel, the stream and an ffmpeg start.
constexpr int PictureMs = 30000;
constexpr int SecondsPerDay = 86400;

// The difference of two seconds of the day, across midnight.
int daySeconds(int later, int earlier)
{
    int difference = later - earlier;
    if (difference < -SecondsPerDay / 2)
        difference += SecondsPerDay;
    if (difference > SecondsPerDay / 2)
        difference -= SecondsPerDay;
    return difference;
}

int localDaySeconds(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs).time().msecsSinceStartOfDay() / 1000;
}

} // namespace

class TestRecordsRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void recordsRoad();

private:
    bool waitForMainWindow(XDisplay::Window &window);
    void saveScreen(const QString &name);
    // The recorded clock in the picture of the records cell, waiting for one; -1 without.
    int waitForClock(int timeoutMs, int differentFrom = -1);
    // The row of the window where the timeline's bar of recorded spans runs across most of it;
    // -1 without.
    int recordedBarRow() const;
    // The last time in milliseconds that the client logged after `marker`, or -1.
    qint64 lastClientTime(const QString &marker) const;

    QTemporaryDir m_home;
    XDisplay m_display;
    QProcess m_client;
    DemoRoad::ServerProcess m_server;
    XDisplay::Window m_window;
};

void TestRecordsRoad::initTestCase()
{
    QVERIFY2(m_display.isOpen(), "The test's X server cannot be reached.");
    QVERIFY(QFile::exists(DemoRoad::binary(QStringLiteral("omclient"))));
    QVERIFY(m_home.isValid());
}

void TestRecordsRoad::cleanup()
{
    DemoRoad::stopClient(m_client);
    m_server.stop();
}

bool TestRecordsRoad::waitForMainWindow(XDisplay::Window &window)
{
    return DemoRoad::waitForWindow(m_display, m_client, DemoCatalogue::ServerName, ClientMs, &window);
}

void TestRecordsRoad::saveScreen(const QString &name)
{
    DemoRoad::saveScreen(QStringLiteral("recordsroad"), name, m_server, m_home.path());
}

int TestRecordsRoad::waitForClock(int timeoutMs, int differentFrom)
{
    QElapsedTimer clock;
    clock.start();
    do {
        const int seconds = PictureClock::read(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), m_window.geometry);
        if (seconds >= 0 && seconds != differentFrom)
            return seconds;
        QTest::qWait(200);
    } while (clock.elapsed() < timeoutMs && m_client.state() == QProcess::Running);
    return -1;
}

int TestRecordsRoad::recordedBarRow() const
{
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QRect &window = m_window.geometry;
    for (int y = window.bottom(); y > window.top(); --y) {
        int green = 0;
        for (int x = window.left(); x <= window.right(); ++x) {
            const QRgb pixel = screen.pixel(x, y);
            green += qGreen(pixel) > 150 && qRed(pixel) < 170 && qBlue(pixel) < 100 ? 1 : 0;
        }
        if (green > window.width() / 3)
            return y - window.top();
    }
    return -1;
}

qint64 TestRecordsRoad::lastClientTime(const QString &marker) const
{
    QFile file(QDir(m_home.path()).filePath(QStringLiteral("client-output.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QString output = QString::fromLocal8Bit(file.readAll());
    const QRegularExpression pattern(QRegularExpression::escape(marker) + QStringLiteral("\\s*(\\d{12,})"));
    qint64 last = -1;
    for (auto it = pattern.globalMatch(output); it.hasNext();)
        last = it.next().captured(1).toLongLong();
    return last;
}

void TestRecordsRoad::recordsRoad()
{
    QString url;
    QString error;
    QVERIFY2(m_server.start(0, &url, &error), qPrintable(error));
    QVERIFY2(DemoRoad::writeProfile(m_home.path(), url, GroupId, &error), qPrintable(error));
    QVERIFY(DemoRoad::startClient(m_client, m_home.path()));
    if (!waitForMainWindow(m_window)) {
        saveScreen(QStringLiteral("no-window"));
        QFAIL("The client showed no window of the demo server.");
    }
    QVERIFY2(m_server.waitForOutput("streaming to a viewer", ClientMs), "The mosaic's cells play nothing.");

    // The operator double-clicks the top left camera, which fills the mosaic, and presses "p":
    // its cell goes to player mode.
    const QRect &window = m_window.geometry;
    const QPoint cell(window.width() / 4, window.height() / 3);
    QVERIFY(m_display.click(m_window.id, cell, true));
    QVERIFY(m_display.focus(m_window.id));
    QTest::qWait(1000);
    QVERIFY(m_display.typeKey(m_window.id, 'p'));
    if (!m_server.waitForOutput("plays the recordings of camera", ClientMs)) {
        saveScreen(QStringLiteral("no-player"));
        QFAIL("The cell opened no playback channel after the key \"p\".");
    }
    if (!m_server.waitForOutput(": streaming to a viewer", PictureMs)) {
        saveScreen(QStringLiteral("no-player-video"));
        QFAIL("The records cell opened no video of its player.");
    }
    const int still = waitForClock(PictureMs);
    if (still < 0) {
        saveScreen(QStringLiteral("no-recorded-picture"));
        QFAIL("The records cell shows no recorded picture.");
    }

    // Space plays forward at x1: the picture's clock and the client's cursor advance together.
    QVERIFY(m_display.typeKey(m_window.id, ' '));
    QVERIFY2(m_server.waitForOutput(": play forw", ClientMs), "Play forward did not reach the server.");
    const int first = waitForClock(PictureMs, still);
    QVERIFY2(first >= 0, "The recorded clock does not move while playing.");
    const qint64 cursorFirst = lastClientTime(QStringLiteral("Player status input - play forw"));
    QElapsedTimer played;
    played.start();
    QTest::qWait(4000);
    const int second = waitForClock(PictureMs, first);
    const qint64 cursorSecond = lastClientTime(QStringLiteral("Player status input - play forw"));
    const double elapsed = played.elapsed() / 1000.0;
    QVERIFY2(second >= 0 && cursorFirst > 0 && cursorSecond > cursorFirst, "The cursor did not advance.");
    const int pictureAdvance = daySeconds(second, first);
    qInfo("In %.1f s the picture's clock advanced %d s, the cursor %.1f s", elapsed, pictureAdvance,
          (cursorSecond - cursorFirst) / 1000.0);
    QVERIFY2(std::abs(pictureAdvance - elapsed) <= 2, "The picture's clock does not run at x1.");
    QVERIFY2(std::abs(daySeconds(localDaySeconds(cursorSecond), second)) <= 1,
             "The cursor and the picture's clock disagree.");

    // A click on the timeline, left of the cursor, seeks there: the picture's clock jumps to the
    // time the client asked for.
    const qint64 before = lastClientTime(QStringLiteral("Player output - timems"));
    const int barRow = recordedBarRow();
    if (barRow < 0) {
        saveScreen(QStringLiteral("no-bar"));
        QFAIL("The timeline shows no bar of recorded spans.");
    }
    QVERIFY(m_display.click(m_window.id, QPoint(window.width() / 8, barRow)));
    QElapsedTimer seek;
    seek.start();
    qint64 target = -1;
    while (seek.elapsed() < ClientMs && (target = lastClientTime(QStringLiteral("Player output - timems"))) == before)
        QTest::qWait(100);
    if (target == before) {
        saveScreen(QStringLiteral("no-seek"));
        QFAIL("A click on the timeline asked the player for no time.");
    }
    int jumped = -1;
    while (seek.elapsed() < PictureMs) {
        jumped = waitForClock(PictureMs);
        const int off = daySeconds(jumped, localDaySeconds(target));
        if (jumped >= 0 && off >= -1 && off <= seek.elapsed() / 1000 + 1)
            break;
        jumped = -1;
    }
    if (jumped < 0) {
        saveScreen(QStringLiteral("no-jump"));
        QFAIL("The picture's clock did not jump to the time clicked on the timeline.");
    }
    QVERIFY2(m_server.count("bars sent") > 0, "The player sent no timeline bars.");
}

int main(int argc, char **argv)
{
    return DemoRoad::runRoad<TestRecordsRoad>(argc, argv, ScreenSize);
}
#include "tst_recordsroad.moc"
