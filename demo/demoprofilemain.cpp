// omdemoprofile: writes the client's profile "Demo", holding the demo server, into a home folder.
#include "democatalogue.h"
#include "demoprofilewriter.h"
#include "model/modelmetatypes.h"
#include "profiles/servers/omserverlist.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTextStream>

// Exit codes tell a calling script what happened: 2 for arguments that cannot be used, 1 when the
// profile could not be written, 0 on success.
int main(int argc, char *argv[])
{
    // No window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes the profile \"Demo\" holding the demo server."));
    parser.addHelpOption();
    const QCommandLineOption home(QStringLiteral("home"), QStringLiteral("The client's home folder."),
                                  QStringLiteral("folder"));
    const QCommandLineOption url(QStringLiteral("url"), QStringLiteral("The demo server, e.g. http://127.0.0.1:18400."),
                                 QStringLiteral("url"));
    const QCommandLineOption oldSite(QStringLiteral("old-site-url"),
                                     QStringLiteral("The older demo server, e.g. http://127.0.0.1:18403."),
                                     QStringLiteral("url"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("The server's user."),
                                  QStringLiteral("name"), DemoCatalogue::UserName);
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("The user's password."),
                                      QStringLiteral("password"), DemoCatalogue::Password);
    const QCommandLineOption group(QStringLiteral("open-group"),
                                   QStringLiteral("The mosaic a profile without saved windows opens."),
                                   QStringLiteral("id"), QStringLiteral("0"));
    const QCommandLineOption mosaicOnly(QStringLiteral("mosaic-only"),
                                        QStringLiteral("That window hides the tree and the alarms console."));
    parser.addOptions({home, url, oldSite, user, password, group, mosaicOnly});
    // Ends the program itself on --help or an unknown option, so the code below runs only with
    // arguments that parsed.
    parser.process(app);

    QTextStream err(stderr);
    // A missing --url gives an empty text, which makes an invalid QUrl. The host is checked as
    // well because "localhost:18400" is a valid URL whose scheme is "localhost" and whose host is
    // empty.
    const QUrl serverUrl(parser.value(url), QUrl::StrictMode);
    if (!parser.isSet(home) || !serverUrl.isValid() || serverUrl.host().isEmpty()) {
        err << "omdemoprofile: --home and --url are needed" << Qt::endl;
        return 2;
    }
    DemoProfileWriter::Options options;
    // Made absolute because HOME is set from it below, and a relative HOME would change its
    // meaning with the working directory.
    options.home = QDir(parser.value(home)).absolutePath();
    options.url = serverUrl;
    // Without the option the address stays a default QUrl, which is invalid; the writer takes that
    // as having no older server to add.
    if (parser.isSet(oldSite)) {
        options.oldSiteUrl = QUrl(parser.value(oldSite), QUrl::StrictMode);
        if (!options.oldSiteUrl.isValid() || options.oldSiteUrl.host().isEmpty()) {
            err << "omdemoprofile: not an address: " << parser.value(oldSite) << Qt::endl;
            return 2;
        }
    }
    options.user = parser.value(user);
    options.password = parser.value(password);
    // Text that is not a number becomes 0, which opens no mosaic.
    options.groupId = parser.value(group).toInt();
    options.panelsHidden = parser.isSet(mosaicOnly);

    // The client's folders follow HOME.
    QDir().mkpath(options.home);
    // Has to come before the writer runs, since the writer builds its profile classes without
    // handing them the home folder.
    qputenv("HOME", QFile::encodeName(options.home));
    // Both registrations precede the write, which puts an OmServerList into the settings as a
    // QVariant.
    registerModelMetaTypes();
    registerOmServerListMetaType();
    QString error;
    if (!DemoProfileWriter(options).write(&error)) {
        err << "omdemoprofile: " << error << Qt::endl;
        return 1;
    }
    return 0;
}
