// The records road end to end through the real client: a camera of the demo's 2 x 2 mosaic goes
// to player mode by its key, shows recorded pictures, plays at x1 with the cursor and the
// recorded clock burnt into the picture advancing together, and a click on the timeline moves
// the picture's clock to the time the client asked for. Paused, the picture follows the cursor
// (frame steps, a click on the timeline, the previous interval), and playback runs across the
// recordings' gaps in both directions at x1 and x5. The 3 x 3 mosaic goes to synchronized
// playback by Shift+P, and its shared bar moves, plays and stops all nine cameras at once.
#include "democatalogue.h"
#include "demorecordings.h"
#include "demoroad.h"
#include "omtest.h"
#include "pictureclock.h"
#include "timelinestrip.h"
#include "xdisplay.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr int GroupId = 1;
// The 3 x 3 mosaic "Whole site".
constexpr int WholeSiteId = 2;
constexpr int WholeSiteCells = 9;
const QSize ScreenSize(1280, 800);
constexpr int ClientMs = 20000;
// A player's first picture waits for the channel, the stream and an ffmpeg start.
constexpr int PictureMs = 30000;
constexpr int SecondsPerDay = 86400;
// How far a picture of the synchronized mosaic may stand from its bar once it plays, and how
// long after the play every cell's pictures move.
constexpr qint64 StepToleranceMs = 500;
constexpr qint64 StartMs = 1000;
// How long after a player's first report its first picture may be decoded and due.
constexpr qint64 FirstPictureDueMs = 1000;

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

// The first camera of the mosaic, whose cell the roads double-click.
constexpr int CameraId = 1;
// The control bar's buttons, from the centre of the timeline, and their row below its bar of
// recorded spans; the row is centred and its buttons have fixed sizes.
constexpr int ButtonsBelowBar = 37;
constexpr int PreviousIntervalButton = -204;
constexpr int PreviousFrameButton = -167;
constexpr int PlayBackwardButton = -132;
// A point of the speed slider, on the row of the speed above the step's, clear of the speed
// button whatever width its texts give it.
constexpr int SpeedSlider = 40;
constexpr int SpeedBelowBar = 26;
constexpr int PlayForwardButton = 128;
constexpr int NextFrameButton = 164;
// The position of x5 on the speed slider, counted from its lowest speed.
constexpr int SpeedSteps = 18;
// Clicks on the timeline fall this many pixels inside recorded time, so that the player goes
// to the time clicked and not to the end of a gap.
constexpr int RecordedMargin = 4;
// A gap is centred on a timeline that ends at least this long before the present.
constexpr qint64 PresentSlackMs = 60000;

} // namespace

class TestRecordsRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void recordsRoad();
    void pausedPictureFollowsTheCursor();
    void playsAcrossGaps_data();
    void playsAcrossGaps();
    void synchronizedMosaic();
    void synchronizedCellsStayInStep();
    void playsOnAfterTheServerRestarts();

private:
    // Starts the server (on ports of its own choice without `port`) and the client, and takes
    // the mosaic's first camera to player mode until it shows a recorded picture.
    void openPlayer(quint16 port = 0);
    // The timeline's strip of bars, in window coordinates; after a change of the interval it
    // waits for the new bars.
    // The strip in the window's part below `fromTop` (a share of its height).
    TimelineStrip recordedBar(double fromTop = 0) const;
    // Which times the timeline's pixels stand for, told by two clicks on recorded time.
    struct Scale
    {
        int left = 0;
        qint64 begin = -1; // the time at `left`
        double msPerPixel = 0;
        qint64 span = 0; // the time the whole strip stands for
        int xOf(qint64 time) const { return left + int((time - begin) / msPerPixel); }
    };
    bool calibrate(Scale *scale);
    bool clickButton(int fromCentre);
    // The time of the picture last reported to the client (its cursor); -1 before any.
    qint64 lastStatusTime() const;
    // Waits until the picture's clock shows the second of the client's cursor, and answers it;
    // -1 when it never does.
    int waitForCursorPicture(int timeoutMs);
    // Clicks on the timeline's bar at x and waits until the player reports the time the client
    // asked for; answers that time, or -1.
    qint64 seekTo(int x);
    // The same on the recorded time nearest to x, clear of the cursor; -1 when there is none.
    qint64 seekToRecorded(int x);
    // Clicks the previous interval and waits until the client has asked the server for it.
    void previousInterval();
    void pause();
    bool waitForMainWindow(XDisplay::Window &window);
    void saveScreen(const QString &name);
    // The recorded clock in the picture of the records cell, waiting for one; -1 without.
    int waitForClock(int timeoutMs, int differentFrom = -1);
    // The last time in milliseconds that the client logged after `marker`, or -1.
    qint64 lastClientTime(const QString &marker) const;
    // The server's players that got the command (its first word or words) since the server's
    // output had `mark` bytes, with the rest of their last such line; waits until `players` of
    // them have it.
    QMap<int, QString> waitForPlayers(qsizetype mark, const QString &command, int players, int timeoutMs);
    // Starts the server and the client on the 3 x 3 mosaic in `home` and takes it to synchronized
    // playback with Shift+P, until its nine players stream; gives the shared bar's strip. On the
    // whole screen, the pictures are large enough for their clocks to be read.
    void openSynchronizedMosaic(const QString &home, TimelineStrip *bar, bool wholeScreen = false);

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

void TestRecordsRoad::openPlayer(quint16 port)
{
    QString url;
    QString error;
    QVERIFY2(m_server.start(port, &url, &error), qPrintable(error));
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
    QVERIFY(m_display.click(m_window.id, QPoint(window.width() / 4, window.height() / 3), true));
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
    if (waitForClock(PictureMs) < 0) {
        saveScreen(QStringLiteral("no-recorded-picture"));
        QFAIL("The records cell shows no recorded picture.");
    }
    // The bars come with the interval.
    QElapsedTimer clock;
    clock.start();
    while (recordedBar().y < 0 && clock.elapsed() < ClientMs)
        QTest::qWait(200);
    if (recordedBar().y < 0) {
        saveScreen(QStringLiteral("no-bar"));
        QFAIL("The timeline shows no bar of recorded spans.");
    }
    // The player starts near the end of the recordings, where the cursor's handle may cover the
    // strip's end: each road starts from recorded time in the middle of the timeline.
    const TimelineStrip bar = recordedBar();
    if (seekToRecorded(bar.left + bar.width() / 2) < 0 || waitForCursorPicture(PictureMs) < 0) {
        saveScreen(QStringLiteral("no-first-seek"));
        QFAIL("A click on recorded time in the middle of the timeline did not show its picture.");
    }
}

TimelineStrip TestRecordsRoad::recordedBar(double fromTop) const
{
    QElapsedTimer clock;
    clock.start();
    TimelineStrip bar;
    const QRect area = m_window.geometry.adjusted(0, int(m_window.geometry.height() * fromTop), 0, 0);
    while (!(bar = TimelineStrip::read(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), area)).isValid()
           && clock.elapsed() < ClientMs && m_client.state() == QProcess::Running)
        QTest::qWait(200);
    if (!bar.isValid())
        return bar;
    const QPoint origin = m_window.geometry.topLeft();
    bar.y -= origin.y();
    bar.left -= origin.x();
    bar.right -= origin.x();
    bar.cursor = bar.cursor < 0 ? -1 : bar.cursor - origin.x();
    return bar;
}

bool TestRecordsRoad::calibrate(Scale *scale)
{
    // Far apart for precision, and far from the middle half where a road brings its gap.
    const TimelineStrip bar = recordedBar();
    if (!bar.isValid())
        return false;
    const int eighth = bar.width() / 8;
    const int left = bar.recordedNear(bar.left + eighth, RecordedMargin);
    const int right = bar.recordedNear(bar.right - eighth, RecordedMargin);
    if (left < 0 || right - left < bar.width() / 2)
        return false;
    const qint64 first = seekTo(left);
    const qint64 second = seekTo(right);
    if (first <= 0 || second <= first)
        return false;
    scale->left = bar.left;
    scale->msPerPixel = double(second - first) / (right - left);
    scale->begin = first - qint64((left - bar.left) * scale->msPerPixel);
    scale->span = qint64(bar.width() * scale->msPerPixel);
    return true;
}

bool TestRecordsRoad::clickButton(int fromCentre)
{
    const TimelineStrip bar = recordedBar();
    const int centre = (bar.left + bar.right) / 2;
    return bar.isValid() && m_display.click(m_window.id, QPoint(centre + fromCentre, bar.y + ButtonsBelowBar));
}

qint64 TestRecordsRoad::lastStatusTime() const
{
    QFile file(QDir(m_home.path()).filePath(QStringLiteral("client-output.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QString output = QString::fromLocal8Bit(file.readAll());
    static const QRegularExpression status(
        QStringLiteral("Player status input - (?:play forw|play back|play stop|image \\d+) (\\d{12,})"));
    qint64 last = -1;
    for (auto it = status.globalMatch(output); it.hasNext();)
        last = it.next().captured(1).toLongLong();
    return last;
}

int TestRecordsRoad::waitForCursorPicture(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    int seconds = -1;
    qint64 cursor = -1;
    do {
        seconds = waitForClock(1000);
        cursor = lastStatusTime();
        if (seconds >= 0 && cursor > 0 && seconds == localDaySeconds(cursor))
            return seconds;
        QTest::qWait(200);
    } while (clock.elapsed() < timeoutMs && m_client.state() == QProcess::Running);
    qInfo("The picture's clock read %d, the cursor's second %d", seconds, cursor > 0 ? localDaySeconds(cursor) : -1);
    return -1;
}

qint64 TestRecordsRoad::seekTo(int x)
{
    const qint64 asked = lastClientTime(QStringLiteral("Player output - timems"));
    const TimelineStrip bar = recordedBar();
    if (!bar.isValid() || !m_display.click(m_window.id, QPoint(x, bar.y)))
        return -1;
    QElapsedTimer clock;
    clock.start();
    qint64 target = asked;
    while ((target = lastClientTime(QStringLiteral("Player output - timems"))) == asked && clock.elapsed() < ClientMs)
        QTest::qWait(100);
    if (target == asked)
        return -1;
    while (std::abs(lastStatusTime() - target) > 1000 && clock.elapsed() < PictureMs)
        QTest::qWait(100);
    return std::abs(lastStatusTime() - target) <= 1000 ? target : -1;
}

qint64 TestRecordsRoad::seekToRecorded(int x)
{
    const int recorded = recordedBar().recordedNear(x, RecordedMargin);
    return recorded < 0 ? -1 : seekTo(recorded);
}

void TestRecordsRoad::previousInterval()
{
    const int inits = m_server.count(": init ");
    QVERIFY(clickButton(PreviousIntervalButton));
    QElapsedTimer clock;
    clock.start();
    while (m_server.count(": init ") == inits && clock.elapsed() < ClientMs)
        QTest::qWait(100);
    QVERIFY2(m_server.count(": init ") > inits, "The previous interval did not reach the server.");
}

void TestRecordsRoad::pause()
{
    const int stops = m_server.count(": play stop");
    QVERIFY(m_display.typeKey(m_window.id, ' '));
    QElapsedTimer clock;
    clock.start();
    while (m_server.count(": play stop") == stops && clock.elapsed() < ClientMs)
        QTest::qWait(100);
    QVERIFY2(m_server.count(": play stop") > stops, "The pause did not reach the server.");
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
    // The rows of a function may run side by side, as entries of their own: each keeps its screens.
    const QString row = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    DemoRoad::saveScreen(QStringLiteral("recordsroad"), row.isEmpty() ? name : name + QLatin1Char('-') + row, m_server,
                         m_home.path());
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
    openPlayer();
    if (QTest::currentTestFailed())
        return;
    const int still = waitForClock(PictureMs);
    QVERIFY2(still >= 0, "The records cell shows no recorded picture.");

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

    // A click on recorded time of the timeline, left of the cursor, seeks there: the picture's
    // clock jumps to the time the client asked for.
    const qint64 before = lastClientTime(QStringLiteral("Player output - timems"));
    const TimelineStrip bar = recordedBar();
    const int x = bar.recordedNear(bar.left + bar.width() / 8, RecordedMargin);
    if (x < 0) {
        saveScreen(QStringLiteral("no-bar"));
        QFAIL("The timeline shows no bar of recorded spans.");
    }
    QVERIFY(m_display.click(m_window.id, QPoint(x, bar.y)));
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

// Paused, the picture is the one of the cursor's time: after frame steps both ways, after a click
// on the timeline and after the previous interval.
void TestRecordsRoad::pausedPictureFollowsTheCursor()
{
    openPlayer();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_display.typeKey(m_window.id, ' '));
    QVERIFY2(m_server.waitForOutput(": play forw", ClientMs), "Play forward did not reach the server.");
    // Paused once it has played a second.
    const qint64 started = lastStatusTime();
    QElapsedTimer playing;
    playing.start();
    while (lastClientTime(QStringLiteral("Player status input - play forw")) < started + 1000 && playing.elapsed() < PictureMs)
        QTest::qWait(100);
    pause();
    if (QTest::currentTestFailed())
        return;

    // Sixteen frames forward then back, more than a second each way: the picture's clock
    // follows the cursor across a second.
    for (const auto &[button, command] : {std::pair{NextFrameButton, QByteArray(": play next")},
                                          std::pair{PreviousFrameButton, QByteArray(": play prev")}}) {
        const int before = m_server.count(command);
        const qint64 from = lastStatusTime();
        // Each step once the one before has reached the server.
        QElapsedTimer clock;
        for (int step = 1; step <= 16; ++step) {
            QVERIFY(clickButton(button));
            clock.start();
            while (m_server.count(command) < before + step && clock.elapsed() < ClientMs)
                QTest::qWait(50);
            QVERIFY2(m_server.count(command) == before + step, "The frame steps did not all reach the server.");
        }
        // The last step's picture comes with an ffmpeg start, later on a busy machine.
        while (std::abs(lastStatusTime() - from) < 1000 && clock.elapsed() < PictureMs)
            QTest::qWait(100);
        QTest::qWait(1000);
        const qint64 to = lastStatusTime();
        qInfo("16 steps moved the cursor %lld ms", to - from);
        QVERIFY2(std::abs(to - from) >= 1000, "The frame steps did not move the cursor.");
        const int picture = waitForCursorPicture(PictureMs);
        if (picture < 0)
            saveScreen(QStringLiteral("steps-") + QString::fromLatin1(command.mid(7)));
        QVERIFY2(picture >= 0, "After frame steps the picture is not the one of the cursor's time.");
    }

    // A click on the timeline while paused shows the picture of the time clicked.
    const TimelineStrip bar = recordedBar();
    const qint64 target = seekToRecorded(bar.left + bar.width() / 5);
    QVERIFY2(target > 0, "A click on the timeline did not move the player there.");
    const int seek = waitForCursorPicture(PictureMs);
    if (seek < 0 || std::abs(daySeconds(seek, localDaySeconds(target))) > 1) {
        saveScreen(QStringLiteral("paused-seek"));
        QFAIL("After a click on the timeline while paused the picture is not the one clicked.");
    }

    // The previous interval, while paused: the cursor goes into the interval before the one
    // shown, which ends before the time clicked, and the picture with it.
    previousInterval();
    if (QTest::currentTestFailed())
        return;
    QElapsedTimer clock;
    clock.start();
    while (lastStatusTime() >= target && clock.elapsed() < PictureMs)
        QTest::qWait(100);
    QVERIFY2(lastStatusTime() < target, "The previous interval did not move the cursor back.");
    if (waitForCursorPicture(PictureMs) < 0) {
        saveScreen(QStringLiteral("previous-interval"));
        QFAIL("After the previous interval the picture is not the one of the cursor.");
    }
}

void TestRecordsRoad::playsAcrossGaps_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("speed");
    QTest::newRow("forward x1") << 1 << 1;
    QTest::newRow("forward x5") << 1 << 5;
    QTest::newRow("backward x1") << -1 << 1;
    QTest::newRow("backward x5") << -1 << 5;
}

// Playback reaches a gap of the recordings and goes on at its other side, whatever the direction
// and the speed.
void TestRecordsRoad::playsAcrossGaps()
{
    QFETCH(int, direction);
    QFETCH(int, speed);
    openPlayer();
    if (QTest::currentTestFailed())
        return;

    // The latest gap of the camera's recordings that a timeline ending before the present can
    // hold in its middle: the end of it that playback meets first goes to the middle of the
    // timeline, by previous intervals and drags of the timeline.
    Scale scale;
    if (!calibrate(&scale)) {
        saveScreen(QStringLiteral("calibration"));
        QFAIL("Clicks on the timeline did not move the player there.");
    }
    const DemoRecordings recordings({CameraId});
    const qint64 latest = scale.begin + scale.span / 2 - PresentSlackMs;
    qint64 gapStart = -1;
    qint64 gapEnd = -1;
    for (qint64 inGap = latest; gapStart < 0 || (direction > 0 ? gapStart : gapEnd) > latest;) {
        while (recordings.isRecorded(CameraId, inGap))
            inGap -= 1000;
        gapStart = recordings.nextRecorded(CameraId, inGap, -1) + 1;
        gapEnd = recordings.nextRecorded(CameraId, gapStart, 1);
        inGap = gapStart - 1000;
    }
    const qint64 meets = direction > 0 ? gapStart : gapEnd;
    const qint64 begin = meets - scale.span / 2;
    qint64 shown = scale.begin;
    while (shown - begin > scale.span) {
        previousInterval();
        if (QTest::currentTestFailed())
            return;
        shown -= scale.span;
    }
    QTest::qWait(1000);
    // Dragged to the right, the timeline shows earlier times; half a strip at most at a time,
    // from a press clear of the cursor's handle.
    for (int pixels = int((shown - begin) / scale.msPerPixel); pixels > 0;) {
        const TimelineStrip bar = recordedBar();
        const int step = std::min(pixels, bar.width() / 2);
        int from = bar.left + 5;
        if (bar.cursor >= 0 && std::abs(bar.cursor - from) < 20)
            from = bar.cursor + 20;
        const int inits = m_server.count(": init ");
        QVERIFY(m_display.drag(m_window.id, QPoint(from, bar.y), QPoint(from + step, bar.y), 20, 30));
        QElapsedTimer clock;
        clock.start();
        while (m_server.count(": init ") == inits && clock.elapsed() < ClientMs)
            QTest::qWait(100);
        QVERIFY2(m_server.count(": init ") > inits, "A drag of the timeline did not reach the server.");
        QTest::qWait(1000);
        pixels -= step;
    }
    if (!calibrate(&scale) || meets < scale.begin + scale.span / 4 || meets > scale.begin + 3 * scale.span / 4) {
        saveScreen(QStringLiteral("gap-search"));
        QFAIL("The timeline could not be brought to the gap.");
    }

    if (speed != 1) {
        // The speed slider takes the keys once it is clicked; a click beside its handle pages
        // it, so the keys start from its lowest speed.
        const TimelineStrip bar = recordedBar();
        QVERIFY(m_display.click(m_window.id, QPoint((bar.left + bar.right) / 2 + SpeedSlider, bar.y + SpeedBelowBar)));
        QTest::qWait(300);
        QVERIFY(m_display.typeKey(m_window.id, XDisplay::Key::Home));
        for (int step = 0; step < SpeedSteps; ++step)
            QVERIFY(m_display.typeKey(m_window.id, XDisplay::Key::Up));
        if (!m_server.waitForOutput(": freq " + QByteArray::number(speed * 15), ClientMs)) {
            saveScreen(QStringLiteral("speed"));
            QFAIL("The speed did not reach the server.");
        }
    }

    // A click on the timeline near the gap, on the side playback comes from.
    const qint64 approach = qint64(4 * speed * 1000 + 3 * scale.msPerPixel);
    const qint64 start = direction > 0 ? gapStart - approach : gapEnd + approach;
    const qint64 from = seekTo(scale.xOf(start));
    QVERIFY2(from > 0, "A click on the timeline near the gap did not move the player there.");
    QVERIFY2(direction > 0 ? from < gapStart : from >= gapEnd, "The click did not land before the gap.");

    QVERIFY(clickButton(direction > 0 ? PlayForwardButton : PlayBackwardButton));
    QVERIFY(m_server.waitForOutput(direction > 0 ? ": play forw" : ": play back", ClientMs));
    // Past the gap and on: the picture's clock and the cursor beyond its other end.
    const qint64 beyond = direction > 0 ? gapEnd + 2000 : gapStart - 2000;
    const int timeoutMs = int(std::abs(from - (direction > 0 ? gapStart : gapEnd)) / speed) + PictureMs;
    QElapsedTimer clock;
    clock.start();
    bool crossed = false;
    while (!crossed && clock.elapsed() < timeoutMs && m_client.state() == QProcess::Running) {
        QTest::qWait(500);
        const qint64 cursor = lastStatusTime();
        const int picture = waitForClock(1000);
        crossed = (direction > 0 ? cursor >= beyond : cursor <= beyond) && picture >= 0
                  && std::abs(daySeconds(picture, localDaySeconds(cursor))) <= 2;
    }
    if (!crossed) {
        saveScreen(QStringLiteral("gap"));
        QFAIL("Playback did not go on across the gap.");
    }
}

QMap<int, QString> TestRecordsRoad::waitForPlayers(qsizetype mark, const QString &command, int players, int timeoutMs)
{
    const QRegularExpression line(QStringLiteral("player (\\d+): %1( [^\\n]*)?\\n").arg(QRegularExpression::escape(command)));
    QMap<int, QString> found;
    QElapsedTimer clock;
    clock.start();
    do {
        const QString output = QString::fromLocal8Bit(m_server.output().mid(mark));
        found.clear();
        for (auto it = line.globalMatch(output); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            found.insert(match.captured(1).toInt(), match.captured(2).trimmed());
        }
        if (found.size() >= players)
            return found;
        QTest::qWait(200);
    } while (clock.elapsed() < timeoutMs && m_client.state() == QProcess::Running);
    return found;
}

void TestRecordsRoad::openSynchronizedMosaic(const QString &home, TimelineStrip *bar, bool wholeScreen)
{
    const auto saveScreen = [&](const QString &name) {
        DemoRoad::saveScreen(QStringLiteral("recordsroad"), name, m_server, home);
    };
    QString url;
    QString error;
    QVERIFY2(m_server.start(0, &url, &error), qPrintable(error));
    QVERIFY2(DemoRoad::writeProfile(home, url, WholeSiteId, &error), qPrintable(error));
    QVERIFY(DemoRoad::startClient(m_client, home));
    if (!waitForMainWindow(m_window)) {
        saveScreen(QStringLiteral("sync-no-window"));
        QFAIL("The client showed no window of the demo server.");
    }
    if (wholeScreen) {
        const QRect screen(QPoint(0, 0), ScreenSize);
        m_display.setGeometry(m_window.id, screen);
        QElapsedTimer moved;
        moved.start();
        while (moved.elapsed() < ClientMs && m_window.geometry != screen) {
            QTest::qWait(200);
            waitForMainWindow(m_window);
        }
        QVERIFY2(m_window.geometry == screen, "The client's window did not take the whole screen.");
    }
    QElapsedTimer live;
    live.start();
    while (m_server.count(" streaming to a viewer") < WholeSiteCells && live.elapsed() < PictureMs)
        QTest::qWait(200);
    if (m_server.count(" streaming to a viewer") < WholeSiteCells) {
        saveScreen(QStringLiteral("sync-live"));
        QFAIL("The mosaic's nine cells do not all play.");
    }

    // A click in a cell gives the mosaic the keys; a Shift+P typed before the window took them
    // is typed again.
    const QRect &window = m_window.geometry;
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        QVERIFY(m_display.click(m_window.id, QPoint(window.width() / 6, window.height() / 6)));
        QVERIFY(m_display.focus(m_window.id));
        QVERIFY(m_display.typeText(m_window.id, QStringLiteral("P")));
        opened = m_server.waitForOutput("plays the recordings of camera", ClientMs / 2);
    }
    QElapsedTimer clock;
    clock.start();
    while (m_server.count("plays the recordings of camera") < WholeSiteCells && clock.elapsed() < ClientMs)
        QTest::qWait(200);
    if (m_server.count("plays the recordings of camera") != WholeSiteCells) {
        saveScreen(QStringLiteral("sync-players"));
        QFAIL("Shift+P did not open a player for each of the nine cells.");
    }
    while (m_server.count(": streaming to a viewer") < WholeSiteCells && clock.elapsed() < PictureMs)
        QTest::qWait(200);
    QVERIFY2(m_server.count(": streaming to a viewer") == WholeSiteCells, "The nine players do not all stream.");
    // They opened at one recorded time, the shared bar's: "init <bar> <camera> <start> <end>
    // <slots> <current ms>" differs by the camera alone.
    const QMap<int, QString> inits = waitForPlayers(0, QStringLiteral("init"), WholeSiteCells, ClientMs);
    QSet<QString> opening;
    for (const QString &init : inits) {
        QStringList words = init.split(QLatin1Char(' '));
        if (words.size() == 6)
            words.removeAt(1);
        opening.insert(words.join(QLatin1Char(' ')));
    }
    QVERIFY2(inits.size() == WholeSiteCells && opening.size() == 1,
             qPrintable(QStringLiteral("The nine players opened at: ") + QStringList(inits.values()).join(QStringLiteral(", "))));
    // The shared bar shows the union of the nine cameras' recorded spans. It lies under the
    // cells, whose own strips show sooner: only the window's lowest quarter is read.
    *bar = recordedBar(0.75);
    if (!bar->isValid()) {
        saveScreen(QStringLiteral("sync-no-bar"));
        QFAIL("The shared bar shows no recorded spans.");
    }
}

// The operator takes the 3 x 3 mosaic to synchronized playback with Shift+P: each of the nine
// cells opens a player under the mosaic's shared bar. A click on the shared timeline sends all
// nine to the time clicked, and its play (the space key acts on the shared bar) plays all nine,
// and stops all nine.
void TestRecordsRoad::synchronizedMosaic()
{
    // A home of its own: the windows the other roads' clients left saved open no mosaic here.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const auto saveScreen = [&](const QString &name) {
        DemoRoad::saveScreen(QStringLiteral("recordsroad"), name, m_server, home.path());
    };
    TimelineStrip bar;
    openSynchronizedMosaic(home.path(), &bar);
    if (QTest::currentTestFailed())
        return;
    const QRect &window = m_window.geometry;

    // A click on recorded time of the shared timeline: every player is asked for the same time.
    const int seekX = bar.recordedNear(bar.left + bar.width() / 3, RecordedMargin);
    QVERIFY2(seekX >= 0, "The shared bar shows no recorded time to click.");
    const qsizetype beforeSeek = m_server.output().size();
    QVERIFY(m_display.click(m_window.id, QPoint(seekX, bar.y)));
    const QMap<int, QString> seeks = waitForPlayers(beforeSeek, QStringLiteral("timems"), WholeSiteCells, ClientMs);
    if (seeks.size() != WholeSiteCells) {
        saveScreen(QStringLiteral("sync-seek"));
        QFAIL(qPrintable(QStringLiteral("A click on the shared timeline moved %1 of the nine players.").arg(seeks.size())));
    }
    const QStringList times = seeks.values();
    QVERIFY2(times.count(times.first()) == WholeSiteCells, qPrintable(times.join(QLatin1Char(' '))));

    // Play, then pause, on the shared bar: the keys of the cell clicked act on it.
    QVERIFY(m_display.click(m_window.id, QPoint(window.width() / 6, bar.y / 6)));
    QVERIFY(m_display.focus(m_window.id));
    for (const QString &command : {QStringLiteral("play forw"), QStringLiteral("play stop")}) {
        const qsizetype before = m_server.output().size();
        QVERIFY(m_display.typeKey(m_window.id, ' '));
        const int reached = int(waitForPlayers(before, command, WholeSiteCells, ClientMs).size());
        if (reached != WholeSiteCells) {
            saveScreen(QStringLiteral("sync-") + QString(command).replace(QLatin1Char(' '), QLatin1Char('-')));
            QFAIL(qPrintable(QStringLiteral("\"%1\" reached %2 of the nine players.").arg(command).arg(reached)));
        }
    }

    // The clicked cell goes live ("l") and back to recordings ("p"): its new player is told that
    // it plays in step, and the shared play (Space in that cell) reaches it with the other eight.
    QVERIFY(m_display.typeKey(m_window.id, 'l'));
    QVERIFY2(m_server.waitForOutput("streaming to a viewer", ClientMs), "The cell did not go live.");
    const int players = m_server.count("plays the recordings of camera");
    const qsizetype beforeRejoin = m_server.output().size();
    QTest::qWait(1000);
    QVERIFY(m_display.typeKey(m_window.id, 'p'));
    QElapsedTimer rejoin;
    rejoin.start();
    while (m_server.count("plays the recordings of camera") == players && rejoin.elapsed() < ClientMs)
        QTest::qWait(200);
    if (m_server.count("plays the recordings of camera") == players) {
        saveScreen(QStringLiteral("sync-rejoin"));
        QFAIL("\"p\" opened no player for the cell.");
    }
    const QMap<int, QString> syncs = waitForPlayers(beforeRejoin, QStringLiteral("sync"), 1, ClientMs);
    QVERIFY2(syncs.size() == 1 && syncs.first() != QLatin1String("0"),
             qPrintable(QStringLiteral("The cell's new player was told \"sync %1\".").arg(syncs.value(syncs.firstKey()))));
    QVERIFY2(waitForPlayers(beforeRejoin, QStringLiteral("init"), 1, PictureMs).size() == 1, "The new player never opened.");
    QTest::qWait(1000);
    const qsizetype beforePlay = m_server.output().size();
    QVERIFY(m_display.typeKey(m_window.id, ' '));
    const QMap<int, QString> plays = waitForPlayers(beforePlay, QStringLiteral("play forw"), WholeSiteCells, ClientMs);
    if (plays.size() != WholeSiteCells || !plays.contains(syncs.firstKey())) {
        saveScreen(QStringLiteral("sync-rejoin-play"));
        QFAIL(qPrintable(QStringLiteral("The shared play reached %1 of the nine players after \"l\" and \"p\".").arg(plays.size())));
    }
}

// The 3 x 3 mosaic starts as one and plays in step: every cell's pictures move within a second of
// the play, and after 10 s of play (and, for a measurement of a long play, after
// OM_SYNC_ROAD_SECONDS of it, with QTEST_FUNCTION_TIMEOUT above that) every cell's picture shows
// the shared bar's time within half a second. The
// clock burnt into the pictures counts whole seconds: the moment a cell's clock turns to the next
// second is when its picture shows that whole second, which, against the bar's time at that
// moment, tells the cell's distance to the bar to the time between two grabs. The bar plays at x1
// from the time all nine were sent to, from the moment the client logs that its clock starts. The road
// also prints how far the players' reported times stand from the bar, and each correction.
void TestRecordsRoad::synchronizedCellsStayInStep()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const auto saveScreen = [&](const QString &name) {
        DemoRoad::saveScreen(QStringLiteral("recordsroad"), name, m_server, home.path());
    };
    const qint64 longSeconds = qEnvironmentVariableIntValue("OM_SYNC_ROAD_SECONDS");
    QList<qint64> checkpoints{10000};
    if (longSeconds > 10)
        checkpoints << longSeconds * 1000;
    TimelineStrip bar;
    openSynchronizedMosaic(home.path(), &bar, true);
    if (QTest::currentTestFailed())
        return;
    const QRect &window = m_window.geometry;

    // A time that all nine cameras record from, long enough for the play: no cell jumps a gap.
    const QString init = waitForPlayers(0, QStringLiteral("init"), 1, ClientMs).first();
    const qint64 begin = init.section(QLatin1Char(' '), 2, 2).toLongLong() * 1000;
    const qint64 end = init.section(QLatin1Char(' '), 3, 3).toLongLong() * 1000;
    const DemoCatalogue::Group group = DemoCatalogue::group(WholeSiteId);
    const DemoRecordings recordings(group.cameras);
    const qint64 needed = checkpoints.last() + 60000;
    const auto recordedByAll = [&](qint64 time) {
        return std::all_of(group.cameras.cbegin(), group.cameras.cend(), [&](int camera) {
            return recordings.isRecorded(camera, time - 60000) && recordings.recordedRun(camera, time - 60000, 1) > needed + 60000;
        });
    };
    // Away from where the players opened: a click on the cursor itself moves nothing.
    const qint64 opened = init.section(QLatin1Char(' '), -1).toLongLong();
    qint64 wanted = -1;
    for (qint64 time = begin + (end - begin) / 4; time < end - (end - begin) / 8 && wanted < 0; time += 10000) {
        if (recordedByAll(time) && std::abs(time - opened) > (end - begin) / 20)
            wanted = time;
    }
    QVERIFY2(wanted > 0, "The shared bar's hour holds no time that all nine cameras record long enough.");
    const qsizetype beforeSeek = m_server.output().size();
    QVERIFY(m_display.click(m_window.id, QPoint(bar.left + int((wanted - begin) * bar.width() / (end - begin)), bar.y)));
    const QMap<int, QString> seeks = waitForPlayers(beforeSeek, QStringLiteral("timems"), WholeSiteCells, ClientMs);
    if (seeks.size() != WholeSiteCells) {
        saveScreen(QStringLiteral("instep-click"));
        QStringList moved;
        for (auto it = seeks.cbegin(); it != seeks.cend(); ++it)
            moved << QStringLiteral("%1 to %2").arg(it.key()).arg(it.value());
        QFAIL(qPrintable(QStringLiteral("A click on the shared timeline at %1 did not move the nine players: %2; the server since: %3")
                             .arg(wanted).arg(moved.join(QStringLiteral(", ")),
                                              QString::fromLocal8Bit(m_server.output().mid(beforeSeek)).right(3000))));
    }
    const qint64 start = seeks.first().toLongLong();
    qInfo("Asked for %lld on the bar of %lld to %lld, the players were sent to %lld", wanted, begin, end, start);
    QVERIFY2(std::all_of(group.cameras.cbegin(), group.cameras.cend(), [&](int camera) {
                 return recordings.isRecorded(camera, start) && recordings.recordedRun(camera, start, 1) > needed;
             }),
             qPrintable(QStringLiteral("The click sent the players to %1, where not all nine record.").arg(start)));

    // The nine cells' areas, above the shared bar.
    const int mosaicHeight = bar.y - 40;
    QList<QRect> cells;
    for (int cell = 0; cell < WholeSiteCells; ++cell) {
        cells << QRect(window.left() + window.width() * (cell % 3) / 3, window.top() + mosaicHeight * (cell / 3) / 3,
                       window.width() / 3, mosaicHeight / 3);
    }
    const auto readClocks = [&](qint64 *at) {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        *at = (before + QDateTime::currentMSecsSinceEpoch()) / 2;
        QList<int> seconds;
        for (const QRect &cell : cells)
            seconds << PictureClock::read(screen, cell);
        return seconds;
    };
    // Every cell shows the picture of that time before the play.
    QElapsedTimer shown;
    shown.start();
    qint64 at = 0;
    QList<int> still;
    while ((still = readClocks(&at)).count(localDaySeconds(start)) < WholeSiteCells && shown.elapsed() < PictureMs)
        QTest::qWait(200);
    if (still.count(localDaySeconds(start)) < WholeSiteCells) {
        saveScreen(QStringLiteral("instep-still"));
        QStringList texts;
        for (const int seconds : still)
            texts << QString::number(seconds);
        QFAIL(qPrintable(QStringLiteral("The nine cells do not show the second of %1: they show %2")
                             .arg(start).arg(texts.join(QLatin1Char(' ')))));
    }

    QVERIFY(m_display.click(m_window.id, QPoint(window.width() / 6, bar.y / 6)));
    QVERIFY(m_display.focus(m_window.id));
    const qsizetype beforePlay = m_server.output().size();
    QVERIFY(m_display.typeKey(m_window.id, ' '));
    // The start: each clock's first turn tells when the cell's pictures began to move. The still
    // showed `start`; the picture that turns to the next second lies that much later.
    QList<qint64> turnedAt(WholeSiteCells, -1);
    qint64 longestGrab = 0;
    QElapsedTimer starting;
    starting.start();
    for (qint64 lastAt = QDateTime::currentMSecsSinceEpoch(); turnedAt.contains(-1) && starting.elapsed() < PictureMs;) {
        const QList<int> seconds = readClocks(&at);
        for (int cell = 0; cell < WholeSiteCells; ++cell) {
            if (turnedAt.at(cell) < 0 && seconds.at(cell) >= 0 && seconds.at(cell) != localDaySeconds(start))
                turnedAt[cell] = (lastAt + at) / 2;
        }
        longestGrab = std::max(longestGrab, at - lastAt);
        lastAt = at;
    }
    QVERIFY2(waitForPlayers(beforePlay, QStringLiteral("play forw"), WholeSiteCells, ClientMs).size() == WholeSiteCells,
             "The shared play did not reach the nine players.");
    const QString outputPath = QDir(home.path()).filePath(QStringLiteral("client-output.txt"));
    const auto clientOutput = [&] {
        QFile file(outputPath);
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    };
    // The client's lines carry its local time to the millisecond, without its offset: in the hour
    // that autumn repeats that time names two moments. Read as a wall time, it is set against the
    // wall time of now, a few seconds later, which lies on the same side of any change of the clocks.
    const QRegularExpression stamped(QStringLiteral("(\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d \\d{3}) [^\\t]*\\t([^\\n]*)"));
    const auto stampOf = [](const QString &text) {
        const QDateTime wall(QDate::fromString(text.left(10), QStringLiteral("dd/MM/yyyy")),
                             QTime::fromString(text.mid(11), QStringLiteral("hh:mm:ss zzz")), Qt::UTC);
        const QDateTime now = QDateTime::currentDateTime();
        const qint64 nowMs = now.toMSecsSinceEpoch();
        return nowMs - wall.msecsTo(QDateTime(now.date(), now.time(), Qt::UTC));
    };
    qint64 playedAt = -1;
    for (auto it = stamped.globalMatch(clientOutput()); it.hasNext() && playedAt < 0;) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(2).contains(QLatin1String("Player output - play forw")))
            playedAt = stampOf(match.captured(1));
    }
    QVERIFY2(playedAt > 0, "The client did not log its play.");
    // A server busy starting nine players at once may send a first picture later than the second
    // the cells have to move: they then move as one, within the step's bound of the last one.
    static const QRegularExpression status(QStringLiteral("^\\[(.*)\\] Player status input - play forw (\\d{12,})$"));
    QMap<QString, qint64> firstPictures;
    for (auto it = stamped.globalMatch(clientOutput()); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const qint64 wall = stampOf(match.captured(1));
        if (const QRegularExpressionMatch line = status.match(match.captured(2)); line.hasMatch() && wall >= playedAt
            && !firstPictures.contains(line.captured(1)))
            firstPictures.insert(line.captured(1), wall - playedAt);
    }
    const qint64 lastFirstPicture = firstPictures.isEmpty() ? 0 : *std::max_element(firstPictures.cbegin(), firstPictures.cend());
    // The shared bar's clock starts once the cells' first pictures have come: the steady state is
    // measured against it.
    qint64 barFrom = -1;
    qint64 barStartedAt = -1;
    static const QRegularExpression barPlays(QStringLiteral("^The mosaic's bar plays from (\\d+)$"));
    for (auto it = stamped.globalMatch(clientOutput()); it.hasNext() && barFrom < 0;) {
        const QRegularExpressionMatch match = it.next();
        if (const QRegularExpressionMatch line = barPlays.match(match.captured(2)); line.hasMatch() && stampOf(match.captured(1)) >= playedAt) {
            barFrom = line.captured(1).toLongLong();
            barStartedAt = stampOf(match.captured(1));
        }
    }
    QVERIFY2(barFrom > 0, "The client did not log the start of the shared bar's clock.");
    qInfo("The shared bar's clock started %lld ms after the play, from %lld", barStartedAt - playedAt, barFrom);
    // A player's report comes before its first picture is decoded and due: on a busy machine that
    // takes up to a second more. The cells then move as one with the bar's clock, which starts
    // once their first pictures are there.
    const qint64 barStart = barStartedAt - playedAt;
    const qint64 startBound = std::max(StartMs, barStart + StepToleranceMs);
    QStringList firstTexts;
    for (auto it = firstPictures.cbegin(); it != firstPictures.cend(); ++it)
        firstTexts << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    qInfo("The players' first pictures came after the play (ms): %s", qPrintable(firstTexts.join(QStringLiteral(", "))));
    QStringList startFailures;
    if (barStart > lastFirstPicture + FirstPictureDueMs)
        startFailures << QStringLiteral("the bar's clock started %1 ms after the play, %2 ms after the last player's first report")
                             .arg(barStart).arg(barStart - lastFirstPicture);
    QStringList movedTexts;
    for (int cell = 0; cell < WholeSiteCells; ++cell) {
        if (turnedAt.at(cell) < 0) {
            startFailures << QStringLiteral("cell %1 never moved").arg(cell + 1);
            movedTexts << QStringLiteral("?");
            continue;
        }
        const qint64 movedAt = turnedAt.at(cell) - (1000 - start % 1000) - playedAt;
        movedTexts << QString::number(movedAt);
        // The turn is seen between two grabs: it is known to half the time between them.
        if (movedAt > startBound + longestGrab / 2)
            startFailures << QStringLiteral("cell %1 moved %2 ms after the play").arg(cell + 1).arg(movedAt);
    }
    qInfo("The nine cells' pictures moved %s ms after the play (grabs up to %lld ms apart)",
          qPrintable(movedTexts.join(QLatin1Char(' '))), longestGrab);
    const auto barAt = [&](qint64 wall) { return barFrom + (wall - barStartedAt); };

    QStringList failures;
    for (const qint64 checkpoint : checkpoints) {
        // Grabs from 3 s before to 1 s after the checkpoint: three or four turns of every clock.
        while (QDateTime::currentMSecsSinceEpoch() < playedAt + checkpoint - 3000 && m_client.state() == QProcess::Running)
            QTest::qWait(100);
        QList<QList<qint64>> offsets(WholeSiteCells);
        QList<int> last(WholeSiteCells, -1);
        QList<qint64> lastAt(WholeSiteCells, 0);
        while (QDateTime::currentMSecsSinceEpoch() < playedAt + checkpoint + 1000 && m_client.state() == QProcess::Running) {
            const QList<int> seconds = readClocks(&at);
            for (int cell = 0; cell < WholeSiteCells; ++cell) {
                if (seconds.at(cell) < 0)
                    continue;
                if (last.at(cell) >= 0 && daySeconds(seconds.at(cell), last.at(cell)) == 1) {
                    // Its picture turned to this second between the two grabs.
                    const qint64 turnedAt = (lastAt.at(cell) + at) / 2;
                    const qint64 shownMs = qint64(seconds.at(cell)) * 1000;
                    const qint64 barMs = QDateTime::fromMSecsSinceEpoch(barAt(turnedAt)).time().msecsSinceStartOfDay();
                    qint64 offset = shownMs - barMs;
                    if (offset < -SecondsPerDay * 500LL)
                        offset += SecondsPerDay * 1000LL;
                    if (offset > SecondsPerDay * 500LL)
                        offset -= SecondsPerDay * 1000LL;
                    offsets[cell] << offset;
                } else if (last.at(cell) >= 0 && seconds.at(cell) != last.at(cell)) {
                    // A jump (a correction's seek): its distance is told by the turns after it.
                    offsets[cell] << std::numeric_limits<qint64>::min();
                }
                last[cell] = seconds.at(cell);
                lastAt[cell] = at;
            }
        }
        // The turns after a cell's last jump tell where it stands.
        QStringList shownTexts;
        qint64 worst = 0;
        qint64 lowest = std::numeric_limits<qint64>::max();
        qint64 highest = std::numeric_limits<qint64>::min();
        for (int cell = 0; cell < WholeSiteCells; ++cell) {
            QList<qint64> &cellOffsets = offsets[cell];
            const auto jump = std::find(cellOffsets.crbegin(), cellOffsets.crend(), std::numeric_limits<qint64>::min());
            cellOffsets = cellOffsets.mid(cellOffsets.size() - int(jump - cellOffsets.crbegin()));
            if (cellOffsets.isEmpty()) {
                shownTexts << QStringLiteral("?");
                failures << QStringLiteral("cell %1 did not turn a second around %2 s").arg(cell + 1).arg(checkpoint / 1000);
                continue;
            }
            std::sort(cellOffsets.begin(), cellOffsets.end());
            const qint64 median = cellOffsets.at(cellOffsets.size() / 2);
            shownTexts << QString::number(median);
            worst = std::max(worst, std::abs(median));
            lowest = std::min(lowest, median);
            highest = std::max(highest, median);
        }
        // The players' reported times against the bar over the same seconds, by camera.
        QMap<QString, QPair<qint64, qint64>> reported;
        QStringList corrections;
        static const QRegularExpression correction(QStringLiteral("^\\[(.*)\\] Player (-?\\d+) ms off the mosaic's bar"));
        for (auto it = stamped.globalMatch(clientOutput()); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const qint64 wall = stampOf(match.captured(1));
            const QString text = match.captured(2);
            if (const QRegularExpressionMatch fix = correction.match(text); fix.hasMatch() && wall <= playedAt + checkpoint + 1000)
                corrections << QStringLiteral("%1 s %2 %3").arg((wall - playedAt) / 1000.0, 0, 'f', 1).arg(fix.captured(1), fix.captured(2));
            if (wall < playedAt + checkpoint - 3000 || wall > playedAt + checkpoint + 1000)
                continue;
            if (const QRegularExpressionMatch line = status.match(text); line.hasMatch()) {
                const qint64 offset = line.captured(2).toLongLong() - barAt(wall);
                auto &range = reported[line.captured(1)];
                range = range.first == 0 && range.second == 0 ? qMakePair(offset, offset)
                                                              : qMakePair(std::min(range.first, offset), std::max(range.second, offset));
            }
        }
        QStringList reportedTexts;
        for (auto it = reported.cbegin(); it != reported.cend(); ++it)
            reportedTexts << QStringLiteral("%1 %2..%3").arg(it.key()).arg(it.value().first).arg(it.value().second);
        qInfo("After %lld s of play: the pictures stand %s ms from the bar (worst %lld, spread %lld ms); the players reported %s",
              checkpoint / 1000, qPrintable(shownTexts.join(QLatin1Char(' '))), worst,
              highest >= lowest ? highest - lowest : -1, qPrintable(reportedTexts.join(QStringLiteral(", "))));
        qInfo("Corrections so far (%lld): %s", qint64(corrections.size()), qPrintable(corrections.join(QStringLiteral("; "))));
        if (worst > StepToleranceMs)
            failures << QStringLiteral("a picture stood %1 ms from the bar after %2 s").arg(worst).arg(checkpoint / 1000);
    }
    if (!startFailures.isEmpty() || !failures.isEmpty()) {
        saveScreen(QStringLiteral("instep"));
        QFAIL(qPrintable((startFailures + failures).join(QStringLiteral("; "))));
    }
}

// The player plays when the server is killed and started again: the cell plays on from where its
// picture stopped without a click, and its picture's clock moves on.
void TestRecordsRoad::playsOnAfterTheServerRestarts()
{
    QString error;
    const quint16 port = m_server.portsToComeBackOn(&error);
    QVERIFY2(port != 0, qPrintable(error));
    openPlayer(port);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_display.typeKey(m_window.id, ' '));
    QVERIFY2(m_server.waitForOutput(": play forw", ClientMs), "Play forward did not reach the server.");
    const qint64 started = lastStatusTime();
    QTRY_VERIFY_WITH_TIMEOUT(lastClientTime(QStringLiteral("Player status input - play forw")) > started + 1000, PictureMs);

    // The server is killed; the client sees its channel go, and the server starts again.
    const auto disconnections = [this] {
        QFile file(QDir(m_home.path()).filePath(QStringLiteral("client-output.txt")));
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count("] Player disconnected")) : 0;
    };
    const int before = disconnections();
    m_server.stop();
    QTRY_VERIFY_WITH_TIMEOUT(disconnections() > before, ClientMs);
    const qint64 stoppedAt = lastStatusTime();
    QString url;
    QVERIFY2(m_server.start(port, &url, &error), qPrintable(error));

    // No click: the new server's player is given the interval at the picture that stopped,
    // then plays.
    const QMap<int, QString> inits = waitForPlayers(0, QStringLiteral("init"), 1, PictureMs);
    if (inits.isEmpty()) {
        saveScreen(QStringLiteral("restart-no-init"));
        QFAIL("The cell opened no player on the server started again.");
    }
    const qint64 openedAt = inits.first().section(QLatin1Char(' '), 5, 5).toLongLong();
    qInfo("The picture stopped at %lld, the player opened again at %lld", stoppedAt, openedAt);
    QVERIFY2(std::abs(openedAt - stoppedAt) <= 1000, "The player opened again away from where it stopped.");
    if (waitForPlayers(0, QStringLiteral("play forw"), 1, PictureMs).isEmpty()) {
        saveScreen(QStringLiteral("restart-not-playing"));
        QFAIL("The cell does not play on after the server started again.");
    }
    QTRY_VERIFY_WITH_TIMEOUT(lastClientTime(QStringLiteral("Player status input - play forw")) > openedAt + 2000, PictureMs);
    const int first = waitForClock(PictureMs);
    QVERIFY2(first >= 0 && waitForClock(PictureMs, first) >= 0, "The recorded clock does not move after the restart.");
}

int main(int argc, char **argv)
{
    return DemoRoad::runRoad<TestRecordsRoad>(argc, argv, ScreenSize);
}
#include "tst_recordsroad.moc"
