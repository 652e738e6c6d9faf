/*
 * Starts, watches and stops the programs of an end-to-end test, and saves what they showed and
 * wrote. The steps depend on each other: starting the server yields the URL, the profile is
 * written for that URL, and the client runs on the home folder that holds the profile. Server
 * output collects in one buffer that start() clears, and the waits, the counts and the saved log
 * read from it.
 */
#include "demoroad.h"

#include "omtest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTcpServer>
#include <QTest>

namespace DemoRoad {

namespace {

// The server reports ready only after making its clips, so this limit covers that work as well as
// the launch.
constexpr int ServerStartMs = 60000;

} // namespace

QString binary(const QString &name)
{
    return QDir(OmTest::binaryDir()).filePath(name);
}

quint16 freePorts()
{
    // Below the kernel's range of ephemeral ports (from 32768), so that no outgoing connection of
    // the tests running beside this one takes a port between the probe and the server's start, or
    // while the server is away and comes back on the same ports.
    for (int attempt = 0; attempt < 50; ++attempt) {
        // The upper bound is exclusive: the highest base is 32699, whose fifth port, 32703, is
        // still below 32768.
        const auto port = quint16(QRandomGenerator::global()->bounded(20000, 32700));
        // The probes stay open through the attempt, so the five ports are free at the same time.
        // They close on return, and nothing reserves the ports after that.
        QTcpServer probes[5];
        bool free = true;
        for (int offset = 0; offset <= 4 && free; ++offset)
            free = probes[offset].listen(QHostAddress::LocalHost, quint16(port + offset));
        if (free)
            return port;
    }
    return 0;
}

bool writeProfile(const QString &home, const QString &url, int groupId, QString *error, bool mosaicOnly)
{
    QProcess writer;
    writer.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments{"--home", home, "--url", url, "--open-group", QString::number(groupId)};
    if (mosaicOnly)
        arguments.append(QStringLiteral("--mosaic-only"));
    writer.start(binary(QStringLiteral("omdemoprofile")), arguments);
    // A timeout and a non-zero exit code both count as failure, with the merged output as the
    // message. After a timeout the destructor of `writer` kills the program.
    if (!writer.waitForFinished(30000) || writer.exitCode() != 0) {
        *error = QString::fromLocal8Bit(writer.readAll());
        return false;
    }
    return true;
}

bool startClient(QProcess &client, const QString &home, const QStringList &arguments, const QString &outputName)
{
    // Everything not replaced below is inherited, including the DISPLAY that runRoad() sets, which
    // puts the client on the test's own X server.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    // The roads read the player's commands and status lines, which are debug lines.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("default.debug=true"));
    client.setProcessEnvironment(environment);
    OmTest::endWithThisProcess(client);
    client.setProcessChannelMode(QProcess::MergedChannels);
    // The output goes straight into the file and cannot be read from `client`. A later start with
    // the same name overwrites it, so a second client needs another name.
    client.setStandardOutputFile(QDir(home).filePath(outputName));
    client.start(binary(QStringLiteral("omclient")), QStringList{QStringLiteral("--profile"), QStringLiteral("Demo")} + arguments);
    return client.waitForStarted(10000);
}

void stopClient(QProcess &client)
{
    if (client.state() != QProcess::NotRunning) {
        client.kill();
        client.waitForFinished(5000);
    }
}

bool waitForWindow(const XDisplay &display, const QProcess &client, const QString &title, int timeoutMs,
                   XDisplay::Window *window)
{
    QElapsedTimer clock;
    clock.start();
    // A client that ends early ends the wait too, so a crash does not cost the whole timeout.
    while (clock.elapsed() < timeoutMs && client.state() == QProcess::Running) {
        for (const XDisplay::Window &candidate : display.windowsOf(client.processId())) {
            if (candidate.title.contains(title)) {
                *window = candidate;
                return true;
            }
        }
        QTest::qWait(200);
    }
    return false;
}

bool ServerProcess::start(quint16 port, QString *url, QString *error, const QStringList &arguments)
{
    m_output.clear();
    OmTest::endWithThisProcess(m_process);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(binary(QStringLiteral("omdemoserver")),
                    QStringList{QStringLiteral("--port"), QString::number(port), QStringLiteral("--media"),
                     QDir(OmTest::binaryDir()).filePath(QStringLiteral("tests/demo-media"))}
                        + arguments);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ServerStartMs) {
        m_output += m_process.readAll();
        // Finds "ready " only at the start of a line. For "clips\nready URL\n" the line starts at
        // 6 and ends at 15, so the address is the 3 characters from 12. Without a match indexOf()
        // gives -1 and `line` becomes 0, which the next check rejects. A line still lacking its
        // newline is left for a later round.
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

quint16 ServerProcess::portsToComeBackOn(QString *error)
{
    QString url;
    if (!start(0, &url, error))
        return 0;
    stop();
    const quint16 port = freePorts();
    if (port == 0)
        *error = QStringLiteral("No five free ports in a row for the demo server.");
    return port;
}

bool ServerProcess::waitForOutput(const QByteArray &text, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The buffer is tested before any waiting, so text written earlier, back to the last start(),
    // counts as well.
    while (!m_output.contains(text) && clock.elapsed() < timeoutMs && m_process.state() == QProcess::Running) {
        QTest::qWait(100);
        m_output += m_process.readAll();
    }
    return m_output.contains(text);
}

void ServerProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    // Waiting for the end lets the ports go before a following start() on the same ones.
    m_process.waitForFinished(5000);
}

int ServerProcess::count(const QByteArray &text)
{
    return int(output().count(text));
}

QByteArray ServerProcess::output()
{
    // New output is appended before anyone searches it, so a text split between two reads is still
    // found whole.
    m_output += m_process.readAll();
    return m_output;
}

void saveScreen(const QString &road, const QString &name, ServerProcess &server, const QString &home)
{
    const QDir tests(QDir(OmTest::binaryDir()).filePath(QStringLiteral("tests")));
    const QString stem = QStringLiteral("%1-%2").arg(road, name);
    const QString path = tests.filePath(stem + QStringLiteral(".png"));
    QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    qInfo("Screen saved as %s", qPrintable(path));
    QFile serverOutput(tests.filePath(stem + QStringLiteral("-server.txt")));
    if (serverOutput.open(QIODevice::WriteOnly))
        serverOutput.write(server.output());
    const QString clientOutput = tests.filePath(stem + QStringLiteral("-client.txt"));
    // QFile::copy() does not overwrite, so the copy of an earlier run has to go first.
    QFile::remove(clientOutput);
    QFile::copy(QDir(home).filePath(QStringLiteral("client-output.txt")), clientOutput);
}

} // namespace DemoRoad
