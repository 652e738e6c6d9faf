// The alarm road end to end through the real client: the demo's alarm camera raises an alarm,
// the alarms console previews the camera's picture at the alarm's time (read back from the
// recorded clock the picture carries), the operator acknowledges it with the row's button, the
// server takes the acknowledgement and the row shows it at once; after a restart of the client,
// with no alarm flowing, the console lists the past alarms and previews the newest of them. An
// alarm the server raised while the client could not reach it reaches the console once the
// server is back, and while it still waits, its row's button acknowledges it.
#include "democatalogue.h"
#include "demoroad.h"
#include "omtest.h"
#include "pictureclock.h"
#include "xdisplay.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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
// The first alarm comes 20 s after the server is ready, the next one 40 s later: the restart
// falls between them.
constexpr int AlarmPeriodSeconds = 40;
constexpr int AlarmMs = 40000;
// The preview follows 2 s after the alarm, then an ffmpeg run makes the picture.
constexpr int PreviewMs = 15000;
const QRgb SelectedRow = qRgb(149, 195, 194);
// A row without a button, at the interface's font size 1.0.
constexpr int PlainRowHeight = 13;

bool near(QRgb pixel, QRgb colour)
{
    return std::abs(qRed(pixel) - qRed(colour)) < 12 && std::abs(qGreen(pixel) - qGreen(colour)) < 12
        && std::abs(qBlue(pixel) - qBlue(colour)) < 12;
}

// Whether a picture's clock (seconds of the local day) reads a second of [from, to] (seconds
// since the epoch): across midnight and a change of the clocks too.
bool readsTimeIn(int seconds, qint64 from, qint64 to)
{
    for (qint64 secs = from; secs <= to; ++secs) {
        if (QDateTime::fromSecsSinceEpoch(secs).time().msecsSinceStartOfDay() / 1000 == seconds)
            return true;
    }
    return false;
}

} // namespace

class TestAlarmRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void alarmRoad();
    void missedAlarmReachesTheConsole();

private:
    // Starts the client and gives its window the whole screen, as an operator would.
    bool startClient(const QString &step);
    void saveScreen(const QString &name);
    QImage grab() const;
    // The recorded clock of a picture in the window, waiting for one of a time in [from, to]
    // (seconds since the epoch); -1 without.
    int waitForClock(qint64 from, qint64 to, int timeoutMs);
    // The selected row of the alarms console (a long run of its colour in the lower half of
    // the window) and, in it, the button it holds; a null rectangle without.
    QRect selectedRow(const QImage &screen, QRect *button) const;

    QTemporaryDir m_home;
    XDisplay m_display;
    QProcess m_client;
    DemoRoad::ServerProcess m_server;
    XDisplay::Window m_window;
};

void TestAlarmRoad::initTestCase()
{
    QVERIFY2(m_display.isOpen(), "The test's X server cannot be reached.");
    QVERIFY(QFile::exists(DemoRoad::binary(QStringLiteral("omclient"))));
    QVERIFY(m_home.isValid());
}

void TestAlarmRoad::cleanup()
{
    DemoRoad::stopClient(m_client);
    m_server.stop();
}

void TestAlarmRoad::saveScreen(const QString &name)
{
    DemoRoad::saveScreen(QStringLiteral("alarmroad"), name, m_server, m_home.path());
}

QImage TestAlarmRoad::grab() const
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

bool TestAlarmRoad::startClient(const QString &step)
{
    if (!DemoRoad::startClient(m_client, m_home.path())
        || !DemoRoad::waitForWindow(m_display, m_client, DemoCatalogue::ServerName, ClientMs, &m_window)) {
        saveScreen(step + QStringLiteral("-no-window"));
        return false;
    }
    // The console shows every column, the acknowledgement's among them, in a window this wide.
    // A restarted client opens at the place it kept, often of that size already: the window has
    // moved only once its position is the one asked for too, and clicks go by that position.
    const QRect screen(QPoint(0, 0), ScreenSize);
    m_display.setGeometry(m_window.id, screen);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000 && m_window.geometry != screen) {
        QTest::qWait(200);
        DemoRoad::waitForWindow(m_display, m_client, DemoCatalogue::ServerName, 1000, &m_window);
    }
    QTest::qWait(1000);
    return m_window.geometry == screen;
}

int TestAlarmRoad::waitForClock(qint64 from, qint64 to, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    do {
        const int seconds = PictureClock::read(grab(), m_window.geometry);
        if (seconds >= 0 && readsTimeIn(seconds, from, to))
            return seconds;
        QTest::qWait(250);
    } while (clock.elapsed() < timeoutMs && m_client.state() == QProcess::Running);
    return -1;
}

QRect TestAlarmRoad::selectedRow(const QImage &screen, QRect *button) const
{
    const QRect &window = m_window.geometry;
    for (int y = window.center().y(); y < window.bottom(); ++y) {
        int first = -1;
        int last = -1;
        int count = 0;
        for (int x = window.left(); x <= window.right(); ++x) {
            if (near(screen.pixel(x, y), SelectedRow)) {
                first = first < 0 ? x : first;
                last = x;
                ++count;
            }
        }
        if (count < window.width() / 4)
            continue;
        // The row's height: as far down as its colour goes at its first column.
        int bottom = y;
        while (bottom + 1 < window.bottom() && near(screen.pixel(first, bottom + 1), SelectedRow))
            ++bottom;
        const QRect row(QPoint(first, y), QPoint(last, bottom));
        // The button: the one long run of another colour inside the row, at its middle.
        const int middle = row.center().y();
        *button = QRect();
        for (int x = first; x <= last; ++x) {
            if (near(screen.pixel(x, middle), SelectedRow))
                continue;
            const int start = x;
            while (x <= last && !near(screen.pixel(x, middle), SelectedRow))
                ++x;
            if (x - start >= 40 && x <= last)
                *button = QRect(start, y, x - start, row.height());
        }
        return row;
    }
    return QRect();
}

void TestAlarmRoad::alarmRoad()
{
    QString url;
    QString error;
    QVERIFY2(m_server.start(0, &url, &error, {QStringLiteral("--alarm-period"), QString::number(AlarmPeriodSeconds)}),
             qPrintable(error));
    QVERIFY2(DemoRoad::writeProfile(m_home.path(), url, GroupId, &error, false), qPrintable(error));
    QVERIFY2(startClient(QStringLiteral("first")), "The client's window did not open, or not at the screen's size.");

    // The alarm camera raises an alarm: its row is selected and, after the preview's delay, the
    // camera's picture of the alarm's time shows.
    if (!m_server.waitForOutput("raised an alarm at ", AlarmMs)) {
        saveScreen(QStringLiteral("no-alarm"));
        QFAIL("The demo server raised no alarm.");
    }
    QTest::qWait(200);
    const QRegularExpressionMatch raised =
        QRegularExpression(QStringLiteral("raised an alarm at (\\d+)")).match(QString::fromLatin1(m_server.output()));
    QVERIFY(raised.hasMatch());
    const qint64 alarmTime = raised.captured(1).toLongLong();
    if (waitForClock(alarmTime - 1, alarmTime + 1, PreviewMs) < 0) {
        saveScreen(QStringLiteral("no-preview"));
        QFAIL("The alarm preview shows no picture of the alarm's time.");
    }

    // The operator acknowledges the alarm with the button of its row.
    QRect button;
    const QRect row = selectedRow(grab(), &button);
    if (row.isNull() || button.isNull()) {
        saveScreen(QStringLiteral("no-acknowledge-button"));
        QFAIL("The console shows no selected alarm row with its acknowledge button.");
    }
    QVERIFY(m_display.click(m_window.id, button.center() - m_window.geometry.topLeft()));
    const QByteArray acknowledgement = "control: acquit " + QByteArray::number(DemoCatalogue::alarmCameraId());
    if (!m_server.waitForOutput(acknowledgement, ClientMs)) {
        saveScreen(QStringLiteral("no-acknowledgement"));
        QFAIL("The acknowledgement did not reach the server.");
    }
    // The row shows it at once, long before the alarm ends: its button is gone.
    QElapsedTimer acknowledged;
    acknowledged.start();
    QRect after;
    QRect buttonAfter = button;
    while (acknowledged.elapsed() < 2000 && !buttonAfter.isNull()) {
        QTest::qWait(100);
        after = selectedRow(grab(), &buttonAfter);
    }
    if (after.isNull() || !buttonAfter.isNull()) {
        saveScreen(QStringLiteral("acknowledgement-not-shown"));
        QFAIL("The acknowledged alarm's row still shows its acknowledge button.");
    }

    // After a restart, before the next alarm, the console lists the past alarms: its top row,
    // clicked, previews the newest of them.
    DemoRoad::stopClient(m_client);
    const int alarmsBefore = m_server.count("raised an alarm at ");
    const int historyBefore = m_server.count("GET /api/v1.2/cameras/alarms?");
    QVERIFY2(startClient(QStringLiteral("restart")), "The client did not come back after its restart.");
    QElapsedTimer listed;
    listed.start();
    while (m_server.count("GET /api/v1.2/cameras/alarms?") == historyBefore && listed.elapsed() < ClientMs)
        QTest::qWait(200);
    if (m_server.count("GET /api/v1.2/cameras/alarms?") == historyBefore) {
        saveScreen(QStringLiteral("no-history-request"));
        QFAIL("The restarted client did not ask for the alarm history.");
    }
    QTest::qWait(1000);
    QVERIFY2(m_server.count("raised an alarm at ") == alarmsBefore,
             "An alarm came during the restart: the history was not tested on its own.");
    const QPoint topRow(row.left() + 30, row.top() + PlainRowHeight / 2);
    const int previews = m_server.count("/alarmimage/");
    QVERIFY(m_display.click(m_window.id, topRow - m_window.geometry.topLeft()));
    QElapsedTimer clicked;
    clicked.start();
    while (m_server.count("/alarmimage/") == previews && clicked.elapsed() < PreviewMs)
        QTest::qWait(200);
    // The newest past alarm is the one raised before the restart or a later one of the history.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (m_server.count("/alarmimage/") == previews || waitForClock(alarmTime - 1, now + 1, PreviewMs) < 0) {
        saveScreen(QStringLiteral("no-history"));
        QFAIL("After the restart the console lists no past alarm that previews.");
    }
}

// The demo server goes away after an alarm the console heard; meanwhile it raises one more, which
// it keeps in its history and which is still going on when it is back. The console lists that
// alarm too: the newest of its rows, it is followed and previewed, and its button acknowledges it.
void TestAlarmRoad::missedAlarmReachesTheConsole()
{
    const quint16 port = DemoRoad::freePorts();
    const QString keptAlarms = m_home.filePath(QStringLiteral("missed-alarms.json"));
    const QStringList arguments{QStringLiteral("--alarm-period"), QString::number(AlarmPeriodSeconds),
                                QStringLiteral("--alarms"), keptAlarms};
    QString url;
    QString error;
    QVERIFY2(m_server.start(port, &url, &error, arguments), qPrintable(error));
    QVERIFY2(DemoRoad::writeProfile(m_home.path(), url, GroupId, &error, false), qPrintable(error));
    QVERIFY2(startClient(QStringLiteral("missed")), "The client's window did not open, or not at the screen's size.");

    // The console hears the first alarm and previews it.
    if (!m_server.waitForOutput("raised an alarm at ", AlarmMs)) {
        saveScreen(QStringLiteral("missed-no-alarm"));
        QFAIL("The demo server raised no alarm.");
    }
    QTest::qWait(200);
    const qint64 heard = QRegularExpression(QStringLiteral("raised an alarm at (\\d+)"))
                             .match(QString::fromLatin1(m_server.output()))
                             .captured(1)
                             .toLongLong();
    QVERIFY(heard > 0);
    const QByteArray heardPreview = "/alarmimage/" + QByteArray::number(heard);
    if (!m_server.waitForOutput(heardPreview, PreviewMs)) {
        saveScreen(QStringLiteral("missed-heard-not-previewed"));
        QFAIL("The alarm heard live was not previewed.");
    }

    // The server goes away; meanwhile its alarm camera raises an alarm it keeps, to acknowledge.
    m_server.stop();
    QTest::qWait(2000);
    const qint64 missed = QDateTime::currentSecsSinceEpoch();
    QVERIFY(missed > heard);
    QFile file(keptAlarms);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
    QJsonObject kept = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray entries = kept.value(QStringLiteral("alarms")).toArray();
    QVERIFY(!entries.isEmpty());
    entries.append(QJsonObject{{"cameraId", DemoCatalogue::alarmCameraId()},
                               {"time", double(missed * 1000)},
                               {"length", 120000.0},
                               {"acknowledgement", 1},
                               {"acknowledged", false}});
    kept.insert(QStringLiteral("alarms"), entries);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write(QJsonDocument(kept).toJson(QJsonDocument::Compact)) > 0);
    file.close();

    // Back on the same ports, before its next alarm, the server is asked for what it raised
    // since the console's newest row, and the missed alarm is previewed.
    QVERIFY2(m_server.start(port, &url, &error, arguments), qPrintable(error));
    const QByteArray missedPreview = "/alarmimage/" + QByteArray::number(missed);
    if (!m_server.waitForOutput(missedPreview, ClientMs)) {
        saveScreen(QStringLiteral("missed-not-listed"));
        QFAIL("The alarm raised while the server could not be reached did not reach the console.");
    }
    QVERIFY2(m_server.count("raised an alarm at ") == 0,
             "The restarted server raised an alarm of its own: the missed one was not tested on its own.");

    // The operator acknowledges it with the button of its row, the selected one, which it has
    // as soon as it is listed: the server's next alarm, 20 s after its start, would have one too.
    QRect button;
    QElapsedTimer shown;
    shown.start();
    QRect row = selectedRow(grab(), &button);
    while ((row.isNull() || button.isNull()) && shown.elapsed() < 3000) {
        QTest::qWait(200);
        row = selectedRow(grab(), &button);
    }
    if (row.isNull() || button.isNull()) {
        saveScreen(QStringLiteral("missed-no-acknowledge-button"));
        QFAIL("The missed alarm that still waits shows no acknowledge button.");
    }
    QVERIFY(m_display.click(m_window.id, button.center() - m_window.geometry.topLeft()));
    const QByteArray acknowledgement = "control: acquit " + QByteArray::number(DemoCatalogue::alarmCameraId());
    if (!m_server.waitForOutput(acknowledgement, ClientMs)) {
        saveScreen(QStringLiteral("missed-no-acknowledgement"));
        QFAIL("The acknowledgement of the missed alarm did not reach the server.");
    }
    QVERIFY2(m_server.count("raised an alarm at ") == 0,
             "The restarted server raised an alarm of its own: the button clicked may have been its own.");
}

int main(int argc, char **argv)
{
    return DemoRoad::runRoad<TestAlarmRoad>(argc, argv, ScreenSize);
}
#include "tst_alarmroad.moc"
