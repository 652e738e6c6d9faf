// The screen road end to end through the real client: the operator sends a camera to the demo's
// monitor wall by its view codes ("/6-201/": camera 6 on the screen of code 201), the server's
// screen takes it, a passive screen window opened on that screen (omclient --screen) shows it,
// and when the operator sends a mosaic next, the screen window follows.
#include "democatalogue.h"
#include "demoroad.h"
#include "omtest.h"
#include "xdisplay.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int GroupId = 1;
constexpr int ClientMs = 20000;
// Camera 6 and the cameras of mosaic 2 that mosaic 1 does not hold (5) stream only to the wall.
constexpr int WallCameraId = 6;
constexpr int WallGroupId = 2;
constexpr int WallOnlyCameraOfGroup = 5;
constexpr int ScreenCode = 201;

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
    // Types "/<code>-<screen code>/" into the main window's mosaic.
    bool sendToWall(int code);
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

bool TestScreenRoad::sendToWall(int code)
{
    // A click on a camera of the mosaic (right of the tree) gives the mosaic the keys.
    if (!m_display.click(m_window.id, QPoint(m_window.geometry.width() * 3 / 5, m_window.geometry.height() / 3)))
        return false;
    if (!m_display.focus(m_window.id))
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

QByteArray TestScreenRoad::streamingLine(int cameraId) const
{
    return QStringLiteral("live: camera %1 streaming to a viewer").arg(cameraId).toLatin1();
}

void TestScreenRoad::screenRoad()
{
    QString url;
    QString error;
    QVERIFY2(m_server.start(0, &url, &error), qPrintable(error));
    QVERIFY2(DemoRoad::writeProfile(m_home.path(), url, GroupId, &error), qPrintable(error));
    QVERIFY(DemoRoad::startClient(m_client, m_home.path()));
    if (!DemoRoad::waitForWindow(m_display, m_client, DemoCatalogue::ServerName, ClientMs, &m_window)) {
        saveScreen(QStringLiteral("no-window"));
        QFAIL("The client showed no window of the demo server.");
    }
    QVERIFY2(m_server.waitForOutput("streaming to a viewer", ClientMs), "The mosaic's cells play nothing.");

    // The view codes send camera 6 to the wall's screen.
    QVERIFY(sendToWall(WallCameraId));
    if (!m_server.waitForOutput("screens: \"Control room wall\" shows camera 6", ClientMs)) {
        saveScreen(QStringLiteral("no-assignment"));
        QFAIL("The view codes \"/6-201/\" did not reach the server's screen.");
    }

    // The passive screen window of that screen shows the camera.
    QVERIFY(DemoRoad::startClient(m_wall, m_home.path(),
                                  {QStringLiteral("--screen"), url + QStringLiteral("|%1").arg(DemoCatalogue::ScreenId)},
                                  QStringLiteral("screen-output.txt")));
    XDisplay::Window wall;
    if (!DemoRoad::waitForWindow(m_display, m_wall, QString(), ClientMs, &wall)) {
        saveScreen(QStringLiteral("no-screen-window"));
        QFAIL("The passive screen window did not open.");
    }
    if (!m_server.waitForOutput("control: screen 1 of the wall joined", ClientMs)) {
        saveScreen(QStringLiteral("no-wall-session"));
        QFAIL("The screen window did not join the server as its screen.");
    }
    if (!m_server.waitForOutput(streamingLine(WallCameraId), ClientMs)) {
        saveScreen(QStringLiteral("no-wall-camera"));
        QFAIL("The screen window does not play the camera the screen shows.");
    }

    // The operator sends mosaic 2 next: the screen window, still open, follows.
    QVERIFY(sendToWall(100 + WallGroupId));
    if (!m_server.waitForOutput("screens: \"Control room wall\" shows mosaic 2", ClientMs)) {
        saveScreen(QStringLiteral("no-group-assignment"));
        QFAIL("The view codes \"/102-201/\" did not reach the server's screen.");
    }
    if (!m_server.waitForOutput(streamingLine(WallOnlyCameraOfGroup), ClientMs)) {
        saveScreen(QStringLiteral("no-wall-group"));
        QFAIL("The screen window did not follow the screen to the mosaic.");
    }
    QVERIFY2(m_wall.state() == QProcess::Running, "The screen window ended.");
    QVERIFY2(m_client.state() == QProcess::Running, "The client ended.");
}

int main(int argc, char **argv)
{
    return DemoRoad::runRoad<TestScreenRoad>(argc, argv, QSize(1280, 800));
}
#include "tst_screenroad.moc"
