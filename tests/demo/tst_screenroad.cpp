// The screen road end to end through the real client: the operator drops a camera on the demo's
// monitor wall in the server tree, the server's screen takes it, and a passive screen window
// opened on that screen (omclient --screen) shows the camera's picture, moving; when the operator
// then sends a mosaic by its view codes ("/102-201/": mosaic 2 on the screen of code 201), the
// screen window follows and shows the mosaic's cameras.
#include "democatalogue.h"
#include "demoroad.h"
#include "omtest.h"
#include "screentext.h"
#include "xdisplay.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int GroupId = 1;
const QSize ScreenSize(1280, 800);
constexpr int ClientMs = 20000;
// Camera 6 and the cameras of mosaic 2 that mosaic 1 does not hold (5) stream only to the wall.
constexpr int WallCameraId = 6;
constexpr int WallGroupId = 2;
constexpr int WallOnlyCameraOfGroup = 5;
constexpr int ScreenCode = 201;
const QString ScreenName = QStringLiteral("Control room wall");
const QString WallCameraName = QStringLiteral("Warehouse");
const QString WallOnlyCameraName = QStringLiteral("Loading bay");

} // namespace

class TestScreenRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void screenRoad();

private:
    void saveScreen(const QString &name);
    QImage grab(const QRect &area) const;
    // The window of the process that asks for the full screen; a null id without one.
    XDisplay::Window waitForFullScreenWindow(const QProcess &process) const;
    // Gives a window of the process that geometry, as an operator does with the window manager;
    // false when the window did not take it.
    bool placeWindow(const QProcess &process, XDisplay::Window *window, const QRect &geometry);
    // Drags the camera of that name onto the screen in the main window's server tree, both found
    // by their labels there.
    bool dropOnScreen(const QString &cameraName);
    // Types "/<code>-<screen code>/" into the main window's mosaic.
    bool sendToWall(int code);
    // Waits until the screen window's pictures read `name`, the label the server burns into
    // the camera's picture.
    bool wallShows(const XDisplay::Window &wall, const QString &name);
    // The pixels that differ between two grabs.
    static int changedPixels(const QImage &first, const QImage &second);
    QByteArray streamingLine(int cameraId) const;

    QTemporaryDir m_home;
    XDisplay m_display;
    QProcess m_client;
    QProcess m_wall;
    DemoRoad::ServerProcess m_server;
    XDisplay::Window m_window;
};

void TestScreenRoad::initTestCase()
{
    QVERIFY2(m_display.isOpen(), "The test's X server cannot be reached.");
    QVERIFY(QFile::exists(DemoRoad::binary(QStringLiteral("omclient"))));
    QVERIFY(m_home.isValid());
}

void TestScreenRoad::cleanup()
{
    DemoRoad::stopClient(m_wall);
    DemoRoad::stopClient(m_client);
    m_server.stop();
}

void TestScreenRoad::saveScreen(const QString &name)
{
    DemoRoad::saveScreen(QStringLiteral("screenroad"), name, m_server, m_home.path());
}

QImage TestScreenRoad::grab(const QRect &area) const
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(area);
}

XDisplay::Window TestScreenRoad::waitForFullScreenWindow(const QProcess &process) const
{
    QElapsedTimer clock;
    clock.start();
    do {
        for (const XDisplay::Window &window : m_display.windowsOf(process.processId())) {
            if (window.fullScreen)
                return window;
        }
        QTest::qWait(100);
    } while (clock.elapsed() < ClientMs && process.state() == QProcess::Running);
    return XDisplay::Window();
}

bool TestScreenRoad::placeWindow(const QProcess &process, XDisplay::Window *window, const QRect &geometry)
{
    m_display.setGeometry(window->id, geometry);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000 && window->geometry != geometry) {
        QTest::qWait(200);
        for (const XDisplay::Window &candidate : m_display.windowsOf(process.processId()))
            window->geometry = candidate.id == window->id ? candidate.geometry : window->geometry;
    }
    return window->geometry == geometry;
}

bool TestScreenRoad::dropOnScreen(const QString &cameraName)
{
    // The tree fills the window's left part.
    const QRect tree(m_window.geometry.topLeft(), QSize(m_window.geometry.width() * 2 / 5, m_window.geometry.height()));
    QString error;
    QList<ScreenText::Word> words;
    QRect camera;
    QRect screen;
    // A busy server lists its cameras after its mosaics and screens: the tree is read until it
    // shows both names.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        words = ScreenText::words(grab(tree), ScreenText::Ink::Widgets, &error);
        camera = ScreenText::find(words, cameraName);
        screen = ScreenText::find(words, ScreenName);
        if ((!camera.isNull() && !screen.isNull()) || clock.elapsed() >= ClientMs)
            break;
        QTest::qWait(500);
    }
    if (camera.isNull() || screen.isNull()) {
        qWarning("The tree reads no \"%s\" or no \"%s\" %s: %s", qPrintable(cameraName), qPrintable(ScreenName),
                 qPrintable(error), qPrintable(ScreenText::text(words)));
        return false;
    }
    const QPoint offset = tree.topLeft() - m_window.geometry.topLeft();
    return m_display.drag(m_window.id, camera.center() + offset, screen.center() + offset, 12, 60);
}

bool TestScreenRoad::sendToWall(int code)
{
    // The operator brings the main window forward, and a click on a camera of the mosaic (right
    // of the tree) gives the mosaic the keys.
    if (!m_display.focus(m_window.id))
        return false;
    QTest::qWait(500);
    if (!m_display.click(m_window.id, QPoint(m_window.geometry.width() * 3 / 5, m_window.geometry.height() / 3)))
        return false;
    QTest::qWait(500);
    const QString keys = QStringLiteral("/%1-%2/").arg(code).arg(ScreenCode);
    for (const QChar key : keys) {
        if (!m_display.typeKey(m_window.id, key.toLatin1()))
            return false;
        QTest::qWait(50);
    }
    return true;
}

bool TestScreenRoad::wallShows(const XDisplay::Window &wall, const QString &name)
{
    QElapsedTimer clock;
    clock.start();
    QString error;
    QList<ScreenText::Word> words;
    do {
        words = ScreenText::words(grab(wall.geometry), ScreenText::Ink::Picture, &error);
        if (!ScreenText::find(words, name).isNull())
            return true;
        QTest::qWait(500);
    } while (clock.elapsed() < ClientMs && m_wall.state() == QProcess::Running);
    qWarning("The screen window reads \"%s\" %s, not \"%s\"", qPrintable(ScreenText::text(words)), qPrintable(error),
             qPrintable(name));
    return false;
}

int TestScreenRoad::changedPixels(const QImage &first, const QImage &second)
{
    int changed = 0;
    for (int y = 0; y < qMin(first.height(), second.height()); ++y) {
        for (int x = 0; x < qMin(first.width(), second.width()); ++x) {
            const QRgb a = first.pixel(x, y);
            const QRgb b = second.pixel(x, y);
            changed += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) > 60 ? 1 : 0;
        }
    }
    return changed;
}

QByteArray TestScreenRoad::streamingLine(int cameraId) const
{
    return QStringLiteral("live: camera %1 streaming to a viewer").arg(cameraId).toLatin1();
}

void TestScreenRoad::screenRoad()
{
    QString url;
    QString error;
    QVERIFY2(m_server.start(0, &url, &error), qPrintable(error));
    // The drop goes through the server tree: this profile shows it.
    QVERIFY2(DemoRoad::writeProfile(m_home.path(), url, GroupId, &error, false), qPrintable(error));
    QVERIFY(DemoRoad::startClient(m_client, m_home.path()));
    if (!DemoRoad::waitForWindow(m_display, m_client, DemoCatalogue::ServerName, ClientMs, &m_window)) {
        saveScreen(QStringLiteral("no-window"));
        QFAIL("The client showed no window of the demo server.");
    }
    // Points go by the window's position: it counts once it is the one asked for.
    const QRect screen(QPoint(0, 0), ScreenSize);
    QVERIFY2(placeWindow(m_client, &m_window, screen), "The client's window did not take the screen's size.");
    QVERIFY2(m_server.waitForOutput("streaming to a viewer", ClientMs), "The mosaic's cells play nothing.");

    // Camera 6 dropped on the screen in the tree goes to the wall.
    if (!dropOnScreen(WallCameraName)) {
        saveScreen(QStringLiteral("no-drop"));
        QFAIL("The camera could not be dragged onto the screen in the server tree.");
    }
    if (!m_server.waitForOutput("screens: \"Control room wall\" shows camera 6", ClientMs)) {
        saveScreen(QStringLiteral("no-assignment"));
        QFAIL("The camera dropped on the screen in the tree did not reach the server's screen.");
    }

    // The passive screen window of that screen shows the camera's picture, and it moves.
    QVERIFY(DemoRoad::startClient(m_wall, m_home.path(),
                                  {QStringLiteral("--screen"), url + QStringLiteral("|%1").arg(DemoCatalogue::ScreenId)},
                                  QStringLiteral("screen-output.txt")));
    // Its status window stands beside it.
    XDisplay::Window wall = waitForFullScreenWindow(m_wall);
    if (wall.id == 0) {
        saveScreen(QStringLiteral("no-screen-window"));
        QFAIL("The passive screen window did not open.");
    }
    // It asks for the full screen, which a window manager gives it; here the test does.
    if (!placeWindow(m_wall, &wall, screen)) {
        saveScreen(QStringLiteral("screen-window-not-full"));
        QFAIL("The passive screen window did not take the screen's size.");
    }
    if (!m_server.waitForOutput("control: screen 1 of the wall joined", ClientMs)) {
        saveScreen(QStringLiteral("no-wall-session"));
        QFAIL("The screen window did not join the server as its screen.");
    }
    if (!m_server.waitForOutput(streamingLine(WallCameraId), ClientMs) || !wallShows(wall, WallCameraName)) {
        saveScreen(QStringLiteral("no-wall-camera"));
        QFAIL("The screen window does not show the camera the screen shows.");
    }
    // The clip's clock burnt into it runs: a still picture would not change.
    const QImage first = grab(wall.geometry);
    QTest::qWait(1500);
    const int changed = changedPixels(first, grab(wall.geometry));
    qInfo("%d pixels of the screen window changed in 1.5 s", changed);
    if (changed < 100) {
        saveScreen(QStringLiteral("wall-still"));
        QFAIL("The screen window's picture does not move.");
    }

    // The operator sends mosaic 2 next by its view codes: the screen window, still open, follows.
    QVERIFY(sendToWall(100 + WallGroupId));
    if (!m_server.waitForOutput("screens: \"Control room wall\" shows mosaic 2", ClientMs)) {
        saveScreen(QStringLiteral("no-group-assignment"));
        QFAIL("The view codes \"/102-201/\" did not reach the server's screen.");
    }
    // The operator looks at the wall again.
    QVERIFY(m_display.focus(wall.id));
    if (!m_server.waitForOutput(streamingLine(WallOnlyCameraOfGroup), ClientMs)
        || !wallShows(wall, WallOnlyCameraName)) {
        saveScreen(QStringLiteral("no-wall-group"));
        QFAIL("The screen window did not follow the screen to the mosaic.");
    }
    QVERIFY2(m_wall.state() == QProcess::Running, "The screen window ended.");
    QVERIFY2(m_client.state() == QProcess::Running, "The client ended.");
}

int main(int argc, char **argv)
{
    return DemoRoad::runRoad<TestScreenRoad>(argc, argv, ScreenSize);
}
#include "tst_screenroad.moc"
