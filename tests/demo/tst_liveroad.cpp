// The live road end to end through the real client: omclient opens its saved window on the demo
// server, logs in and lists the cameras, and ends cleanly when its window is closed.
#include "democatalogue.h"
#include "omtest.h"
#include "xdisplay.h"
#include "xserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int GroupId = 1;
// The window takes 70 % of the screen's width.
const QSize ScreenSize(1280, 800);
constexpr int ServerStartMs = 60000;
constexpr int ClientMs = 20000;

QString binary(const QString &name)
{
    return QDir(OmTest::binaryDir()).filePath(name);
}

// The demo server as its own process, so that dropping it is what a crash is.
class ServerProcess
{
public:
    ~ServerProcess() { stop(); }

    // The server picks free ports itself when it listens, after making its clips: ports probed
    // free before that may be taken by then. Its address is that of its "ready" line.
    bool start(QString *url, QString *error)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(binary(QStringLiteral("omdemoserver")),
                        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--media"),
                         QDir(OmTest::binaryDir()).filePath(QStringLiteral("tests/demo-media"))});
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ServerStartMs) {
            m_output += m_process.readAll();
            const qsizetype line = m_output.startsWith("ready ") ? 0 : m_output.indexOf("\nready ") + 1;
            const qsizetype end = m_output.mid(line, 6) == "ready " ? m_output.indexOf('\n', line) : -1;
            if (end > line) {
                *url = QString::fromLatin1(m_output.mid(line + 6, end - line - 6).trimmed());
                return true;
            }
            if (m_process.state() == QProcess::NotRunning)
                break;
            m_process.waitForReadyRead(200);
        }
        *error = QString::fromLocal8Bit(m_output + m_process.readAll());
        return false;
    }
    // Waits until the server has written that text to its output since it started.
    bool waitForOutput(const QByteArray &text, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_output.contains(text) && clock.elapsed() < timeoutMs && m_process.state() == QProcess::Running) {
            QTest::qWait(100);
            m_output += m_process.readAll();
        }
        return m_output.contains(text);
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
        m_output.clear();
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace

class TestLiveRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void liveRoad();

private:
    bool waitForMainWindow(XDisplay::Window &window);
    void saveScreen(const QString &name) const;

    QTemporaryDir m_home;
    XDisplay m_display;
    QProcess m_client;
    ServerProcess m_server;
};

void TestLiveRoad::initTestCase()
{
    QVERIFY2(m_display.isOpen(), "The test's X server cannot be reached.");
    QVERIFY(QFile::exists(binary(QStringLiteral("omclient"))));
    QVERIFY(m_home.isValid());
}

void TestLiveRoad::cleanup()
{
    if (m_client.state() != QProcess::NotRunning) {
        m_client.kill();
        m_client.waitForFinished(5000);
    }
    m_server.stop();
}

bool TestLiveRoad::waitForMainWindow(XDisplay::Window &window)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ClientMs && m_client.state() == QProcess::Running) {
        for (const XDisplay::Window &candidate : m_display.windowsOf(m_client.processId())) {
            if (candidate.title.contains(DemoCatalogue::ServerName)) {
                window = candidate;
                return true;
            }
        }
        QTest::qWait(200);
    }
    return false;
}

void TestLiveRoad::saveScreen(const QString &name) const
{
    const QString path = QDir(OmTest::binaryDir()).filePath(QStringLiteral("tests/liveroad-%1.png").arg(name));
    QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    qInfo("Screen saved as %s", qPrintable(path));
}

void TestLiveRoad::liveRoad()
{
    QString url;
    QString error;
    QVERIFY2(m_server.start(&url, &error), qPrintable(error));

    // A profile whose saved window shows the server's 2 x 2 mosaic alone.
    QProcess writer;
    writer.setProcessChannelMode(QProcess::MergedChannels);
    writer.start(binary(QStringLiteral("omdemoprofile")),
                 {"--home", m_home.path(), "--url", url, "--open-group", QString::number(GroupId), "--mosaic-only"});
    QVERIFY(writer.waitForFinished(30000));
    QVERIFY2(writer.exitCode() == 0, writer.readAll().constData());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    m_client.setProcessEnvironment(environment);
    m_client.setProcessChannelMode(QProcess::MergedChannels);
    m_client.setStandardOutputFile(QDir(m_home.path()).filePath(QStringLiteral("client-output.txt")));
    m_client.start(binary(QStringLiteral("omclient")), {QStringLiteral("--profile"), QStringLiteral("Demo")});
    QVERIFY(m_client.waitForStarted(10000));

    XDisplay::Window window;
    if (!waitForMainWindow(window)) {
        saveScreen(QStringLiteral("no-window"));
        QFAIL("The client showed no window of the demo server.");
    }

    // The client logs in on the server's control channel and asks for its cameras.
    QVERIFY(m_server.waitForOutput("control: a client logged in", ClientMs));
    QVERIFY(m_server.waitForOutput("http: GET /api/v1.2/cameras", ClientMs));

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

int main(int argc, char **argv)
{
    OmTest::useTemporaryHome();
    // The client and this test share an X server of their own, started before the test connects.
    XServer server;
    QString error;
    if (!server.start(ScreenSize.width(), ScreenSize.height(), &error)) {
        qCritical("%s", qPrintable(error));
        return 1;
    }
    qputenv("DISPLAY", server.display().toLatin1());
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    TestLiveRoad test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_liveroad.moc"
