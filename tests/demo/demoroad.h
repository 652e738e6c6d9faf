#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include "omtest.h"
#include "xdisplay.h"
#include "xserver.h"

#include <QGuiApplication>
#include <QSize>
#include <QTest>

// What the end-to-end roads share: the built programs, ports for the demo server, the demo
// server as a process of its own (so that dropping it is what a crash is), and the client
// started on a profile of the demo in a home folder of the test's own.
namespace DemoRoad {

QString binary(const QString &name);
// A port P with the four after it free too, for the demo server's services.
quint16 freePorts();
// Writes the profile "Demo" for the server at `url` into `home`, its first window opening the
// mosaic `groupId` (without the tree and the alarms console unless `mosaicOnly` is false).
bool writeProfile(const QString &home, const QString &url, int groupId, QString *error, bool mosaicOnly = true);
// Starts omclient on that profile, its output in "client-output.txt" of the home folder.
// Further arguments follow the profile's; a second client of the same home writes its output
// into `outputName` instead.
bool startClient(QProcess &client, const QString &home, const QStringList &arguments = {},
                 const QString &outputName = QStringLiteral("client-output.txt"));
// Kills the client if it still runs (the end of every road, passed or failed).
void stopClient(QProcess &client);
// Waits for a window of the running client whose title holds `title`.
bool waitForWindow(const XDisplay &display, const QProcess &client, const QString &title, int timeoutMs,
                   XDisplay::Window *window);

class ServerProcess
{
public:
    ~ServerProcess() { stop(); }

    // On port 0 the server picks free ports itself when it listens, after making its clips:
    // ports probed free before that may be taken by then. Its address is that of its "ready" line.
    bool start(quint16 port, QString *url, QString *error, const QStringList &arguments = {});
    // For a road that kills the server and starts it again on the same ports: a first start on
    // ports of its own choice makes the clips and is stopped; the ports given back are probed
    // free just before a start that no longer has clips to make. 0, with `error`, if it failed.
    quint16 portsToComeBackOn(QString *error);
    // Waits until the server has written that text to its output since it started.
    bool waitForOutput(const QByteArray &text, int timeoutMs);
    void stop();
    // How often the server has written that text since it started.
    int count(const QByteArray &text);
    // Everything the server wrote since it started.
    QByteArray output();

private:
    QProcess m_process;
    QByteArray m_output;
};

// Runs the road `Test` on an X server of its own of `screen`'s size, started before the test
// connects, which the client it starts shares. A listing of its functions runs nothing, and
// starts no X server.
template<class Test> int runRoad(int argc, char **argv, const QSize &screen)
{
    OmTest::useTemporaryHome();
    XServer server;
    if (OmTest::onlyLists(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        QString error;
        if (!server.start(screen.width(), screen.height(), &error)) {
            qCritical("%s", qPrintable(error));
            return 1;
        }
        qputenv("DISPLAY", server.display().toLatin1());
        qunsetenv("WAYLAND_DISPLAY");
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QGuiApplication app(argc, argv);
    Test test;
    return OmTest::exitCode(OmTest::exec(&test, argc, argv));
}

// Saves the screen as tests/<road>-<name>.png with the server's and the client's output of the
// moment beside it, to tell which side failed.
void saveScreen(const QString &road, const QString &name, ServerProcess &server, const QString &home);

} // namespace DemoRoad
