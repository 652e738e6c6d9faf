// omscenarioserver: a recording server of one generation on 127.0.0.1 whose control channel
// misbehaves on demand, for driving the real client by hand (see ScenarioServer). Commands come
// one a line on standard input; the login lines and HTTP requests go to standard output.
#include "scenarioserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <unistd.h>

// Parses the options, starts the server and then runs commands from standard input inside the
// event loop. Exits with 2 for unusable options and with 1 when the ports cannot be taken.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A recording server on 127.0.0.1: HTTP on the port, the control channel on port + 1. "
        "Commands on standard input: drop, outage <seconds>, hold <seconds>, alarm <camera>."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port of the HTTP interface."),
                                  QStringLiteral("port"));
    const QCommandLineOption generation(QStringLiteral("generation"),
                                        QStringLiteral("legacy, v1, v1.1 or v1.2."),
                                        QStringLiteral("name"), QStringLiteral("v1"));
    const QCommandLineOption checkThenClose(
        QStringLiteral("check-then-close"),
        QStringLiteral("Every login is answered with the \"server\" line and an unasked \"check\", "
                       "then the channel is closed."));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("The user whose login is offered."),
                                  QStringLiteral("name"), QStringLiteral("demo"));
    const QCommandLineOption site(QStringLiteral("site"),
                                  QStringLiteral("Serve a site of this many cameras (v1 and v1.2)."),
                                  QStringLiteral("cameras"), QStringLiteral("0"));
    const QCommandLineOption keepAlives(QStringLiteral("keep-alives"),
                                        QStringLiteral("Write each keep-alive the client sends."));
    parser.addOptions({port, generation, checkThenClose, user, site, keepAlives});
    parser.process(app);

    QTextStream err(stderr);
    // The position in this list is cast to ScenarioServer::Generation, so the order must stay that
    // of the enum: "v1.1" is at index 2, which is V11. An unknown name gives -1 and is turned down
    // below.
    const QStringList names{QStringLiteral("legacy"), QStringLiteral("v1"), QStringLiteral("v1.1"),
                            QStringLiteral("v1.2")};
    const int chosen = int(names.indexOf(parser.value(generation)));
    bool ok = false;
    const uint portNumber = parser.value(port).toUInt(&ok);
    // The highest port is 65533 because the live and recordings ports are P + 2, which must not
    // pass 65535. A missing --port fails the conversion and ends here too.
    if (chosen < 0 || !ok || portNumber == 0 || portNumber > 65533) {
        err << "omscenarioserver: --port (1 to 65533) and a known --generation are needed" << Qt::endl;
        return 2;
    }
    ScenarioServer server(ScenarioServer::Generation(chosen),
                          parser.isSet(checkThenClose) ? ScenarioServer::CheckThenClose
                                                       : ScenarioServer::Session,
                          parser.value(user));
    // Text that is not a number converts to 0 and a negative number is raised to 0, the value with
    // which the server keeps its two cameras.
    server.setSiteSize(qMax(0, parser.value(site).toInt()));
    server.setNoteKeepAlives(parser.isSet(keepAlives));
    if (!server.listen(quint16(portNumber))) {
        err << "omscenarioserver: cannot listen on 127.0.0.1:" << portNumber << " and the next port" << Qt::endl;
        return 1;
    }
    // Written only once the ports are open, and flushed by endl, so a script can wait for this
    // line before it connects.
    QTextStream(stdout) << "ready " << server.url().toString() << Qt::endl;

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    // Holds what has been read but not yet ended by a newline. It is kept as bytes, so a UTF-8
    // character split between two reads is decoded only when its line is whole.
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char bytes[4096];
        const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
        // At the end of input the descriptor stays readable, and the notifier would fire without
        // pause unless it is switched off. The server itself goes on running without further
        // commands.
        if (count <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(bytes, qsizetype(count));
        qsizetype end;
        // One read can bring several lines or a part of one: "drop\nalarm 1\nho" runs two commands
        // and leaves "ho" for the next read.
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            if (!line.isEmpty() && !server.command(line))
                err << "omscenarioserver: unknown command: " << line << Qt::endl;
        }
    });
    return app.exec();
}
