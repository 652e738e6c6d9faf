// omdemoserver: a recording server on 127.0.0.1 for trying the client without one.
#include "democatalogue.h"
#include "demoserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

// Turns the command line into a configured DemoServer and runs it in the event loop. Options are
// checked before the server is built, so a bad port or alarm period ends the program with code 2
// and starts nothing. After that the outcome arrives through two signals: failed prints the error
// and asks the application to exit with 1, while ready prints the addresses and leaves the loop
// running. The alarm settings and both connections are made before start is called.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("omdemoserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Demo recording servers on 127.0.0.1: cameras with generated pictures, mosaics, a screen, "
        "a map and the last 24 hours of recordings. The v1.2 interface listens on the port, its "
        "control and playback channels on port + 1, the live streams and the players' videos on "
        "port + 2, an older v1.1 server on port + 3 and its control channel on port + 4."));
    parser.addHelpOption();
    const QCommandLineOption port({QStringLiteral("p"), QStringLiteral("port")},
                                  QStringLiteral("Port of the interface (0: any free ports)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    // The default folder lies under the system's temporary directory and has a fixed name, so a
    // later run without this option looks in the same place.
    const QCommandLineOption media({QStringLiteral("m"), QStringLiteral("media")},
                                   QStringLiteral("Folder of the generated clips, kept for the next start."),
                                   QStringLiteral("folder"),
                                   QDir::temp().filePath(QStringLiteral("omdemoserver-media")));
    const QCommandLineOption password(QStringLiteral("password"),
                                      QStringLiteral("Password of the user \"%1\".").arg(DemoCatalogue::UserName),
                                      QStringLiteral("password"), DemoCatalogue::Password);
    const QCommandLineOption alarmPeriod(QStringLiteral("alarm-period"),
                                         QStringLiteral("Seconds between the alarms of the alarm camera."),
                                         QStringLiteral("seconds"),
                                         QString::number(DemoServer::AlarmPeriodMs / 1000));
    const QCommandLineOption alarms(QStringLiteral("alarms"),
                                    QStringLiteral("File that keeps the raised alarms and their acknowledgements "
                                                   "for the next start (none: they are not kept)."),
                                    QStringLiteral("file"));
    parser.addOption(port);
    parser.addOption(alarmPeriod);
    parser.addOption(alarms);
    parser.addOption(media);
    parser.addOption(password);
    // Help and unknown options are dealt with in here: process prints its message and ends the
    // program itself, so the lines below see only options that parsed.
    parser.process(app);

    bool ok = false;
    const uint portNumber = parser.value(port).toUInt(&ok);
    // The server also uses the four ports after this one, so the highest base is 65531: 65531 + 4
    // = 65535, the last valid port. A negative number or plain text fails in toUInt and leaves ok
    // false.
    if (!ok || portNumber > 65531) {
        QTextStream(stderr) << "omdemoserver: not a port: " << parser.value(port) << Qt::endl;
        return 2;
    }

    const int alarmSeconds = parser.value(alarmPeriod).toInt(&ok);
    // The upper bound also keeps the conversion to milliseconds within an int: 86400 * 1000 =
    // 86400000.
    if (!ok || alarmSeconds < 1 || alarmSeconds > 86400) {
        QTextStream(stderr) << "omdemoserver: not a period of 1 to 86400 seconds: " << parser.value(alarmPeriod)
                            << Qt::endl;
        return 2;
    }

    DemoServer server(parser.value(media), parser.value(password));
    server.setAlarmPeriod(alarmSeconds * 1000);
    // Without the option no file is set at all, which keeps the alarms in memory only.
    if (parser.isSet(alarms))
        server.setAlarmFile(parser.value(alarms));
    // Connected before start, so that a signal emitted while start is still running is not missed.
    QObject::connect(&server, &DemoServer::failed, &app, [](const QString &error) {
        QTextStream(stderr) << "omdemoserver: " << error << Qt::endl;
        QCoreApplication::exit(1);
    });
    // The server is captured by reference, which holds because it lives in main until exec has
    // returned.
    QObject::connect(&server, &DemoServer::ready, &app, [&server](const QUrl &url) {
        QTextStream out(stdout);
        out << "Demo server listening at " << url.toString() << " for the user \"" << DemoCatalogue::UserName
            << "\"" << Qt::endl;
        out << "Older server listening at " << server.oldSiteUrl().toString() << Qt::endl;
        // The lines scripts read: the older server's address first, then that everything is ready.
        out << "old-site " << server.oldSiteUrl().toString() << Qt::endl;
        // Qt::endl flushes, so a script reading through a pipe gets the line at once although the
        // program keeps running.
        out << "ready " << url.toString() << Qt::endl;
    });
    server.start(quint16(portNumber));
    return app.exec();
}
