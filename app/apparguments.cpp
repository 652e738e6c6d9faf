/*
 * Declares the options the client understands and hands the command line to Qt's parser, which the
 * object owns and later queries by option name. Declaring comes before parsing, because the parser
 * treats an undeclared option as an error and ends the process.
 */
#include "apparguments.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

AppArguments::AppArguments(QCoreApplication *application) : AppArguments(application->arguments())
{
}

AppArguments::AppArguments(const QStringList &arguments) : m_parser(new QCommandLineParser)
{
    m_parser->addHelpOption();
    m_parser->addVersionOption();

    const auto flag = [this](const char *name, const QString &description) {
        m_parser->addOption(QCommandLineOption(QString::fromLatin1(name), description));
    };
    // Options that take a value; without a default, value() gives an empty text when the option is
    // absent.
    const auto valued = [this](const char *name, const QString &description, const QString &valueName,
                               const QString &defaultValue = QString()) {
        m_parser->addOption(QCommandLineOption(QString::fromLatin1(name), description, valueName, defaultValue));
    };

    flag("ask-profile", tr("Prompt the user to choose a profile."));
    valued("desk", tr("Start a desk."), tr("desk-name"));
    flag("respawn", tr("automatic app reboot."));
    valued("screen", tr("Start a passive screen."), tr("server-url[|screen]"));
    valued("profile", tr("Profile to start with."), tr("profile-name"));
    flag("profiles", tr("Start the profile manager."));
    flag("no-restore", tr("Start app with empty state."));
    // When the option is absent, value() answers "master" while isSet() still answers false, so
    // the two are not interchangeable.
    valued("mode", QStringLiteral("Internal option (master|slave)"), QStringLiteral("mode"),
           QStringLiteral("master"));
    valued("channel", QStringLiteral("Internal option."), QStringLiteral("channel"));
    valued("user", tr("passive screen user"), tr("username"));
    valued("import", tr("import config folder"), tr("folder path"));
    valued("password", tr("Profile password"), tr("password"));
    flag("safe", tr("Safe mode"));

    // Unlike parse(), process() prints the help, the version or the error itself and exits, so
    // code after it can rely on a valid command line.
    m_parser->process(arguments);
}

AppArguments::~AppArguments()
{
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
