/*
 * Wraps a command-line parser whose options are declared in one place, for two uses. The
 * constructor parses for real and may end the process, while endsEarly runs the same declarations
 * through a parser of its own and only reports what would happen. Because both share
 * declareOptions, a new option added there is known to both.
 */
#include "core/apparguments.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

AppArguments::AppArguments(QCoreApplication *application) : AppArguments(application->arguments())
{
}

AppArguments::AppArguments(const QStringList &arguments) : m_parser(new QCommandLineParser)
{
    // The options must be declared before the parser runs, or it would take each of them for
    // unknown and end the process.
    declareOptions(*m_parser);
    m_parser->process(arguments);
}

void AppArguments::declareOptions(QCommandLineParser &parser)
{
    parser.addHelpOption();
    parser.addVersionOption();

    const auto flag = [&parser](const char *name, const QString &description) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), description));
    };
    const auto valued = [&parser](const char *name, const QString &description, const QString &valueName,
                                  const QString &defaultValue = QString()) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), description, valueName, defaultValue));
    };

    flag("ask-profile", tr("Prompt the user to choose a profile."));
    valued("desk", tr("Start a desk."), tr("desk-name"));
    flag("respawn", tr("automatic app reboot."));
    valued("screen", tr("Start a passive screen."), tr("server-url[|screen]"));
    valued("profile", tr("Profile to start with."), tr("profile-name"));
    flag("profiles", tr("Start the profile manager."));
    flag("no-restore", tr("Start app with empty state."));
    // The default makes value("mode") read "master" when the option is absent, while isSet("mode")
    // still returns false.
    valued("mode", QStringLiteral("Internal option (master|slave)"), QStringLiteral("mode"),
           QStringLiteral("master"));
    valued("channel", QStringLiteral("Internal option."), QStringLiteral("channel"));
    valued("user", tr("passive screen user"), tr("username"));
    valued("import", tr("import config folder"), tr("folder path"));
    valued("password", tr("Profile password"), tr("password"));
    flag("safe", tr("Safe mode"));
}

bool AppArguments::endsEarly(const QStringList &arguments)
{
    QCommandLineParser parser;
    declareOptions(parser);
    // parse, unlike process, returns false on an unknown option or a missing value and does not
    // exit. Qt's own options are taken out first, as they would count as unknown here.
    if (!parser.parse(withoutGuiOptions(arguments)))
        return true;
    return parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))
        || parser.isSet(QStringLiteral("version"));
}

QStringList AppArguments::withoutGuiOptions(const QStringList &arguments)
{
    // Qt's GUI and widget applications take these, with one dash or two.
    static const QStringList valued{"platform", "platformpluginpath", "platformtheme", "plugin",
                                    "qwindowgeometry", "geometry", "qwindowtitle", "title",
                                    "qwindowicon", "icon", "session", "display", "name", "style",
                                    "stylesheet", "qmljsdebugger"};
    static const QStringList flags{"reverse", "widgetcount", "testability", "nograb", "dograb", "sync"};
    QStringList kept;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &word = arguments.at(i);
        // The program name, plain words and a bare "--" are kept, so the values of the program's
        // own options stay behind them.
        if (i == 0 || !word.startsWith(QLatin1Char('-')) || word == QLatin1String("--")) {
            kept.append(word);
            continue;
        }
        QString name = word.mid(word.startsWith(QLatin1String("--")) ? 2 : 1);
        // "--style=fusion" holds its value in the same word, so only that word is dropped. For
        // "-platform offscreen" the next word must go too: "app -platform offscreen --safe"
        // becomes "app --safe". When the value is missing at the end, the index just passes the
        // end of the list.
        const bool attached = name.contains(QLatin1Char('='));
        name = name.section(QLatin1Char('='), 0, 0);
        if (valued.contains(name)) {
            if (!attached)
                ++i;
            continue;
        }
        if (flags.contains(name))
            continue;
        kept.append(word);
    }
    return kept;
}

AppArguments::~AppArguments()
{
    // The parser is owned here, and the deleted copy operations keep it from being deleted twice.
    delete m_parser;
}

bool AppArguments::isSet(const QString &name) const
{
    return m_parser->isSet(name);
}

QString AppArguments::value(const QString &name) const
{
    return m_parser->value(name);
}
