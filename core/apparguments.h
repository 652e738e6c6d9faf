#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class QCommandLineParser;

// The program's command-line options, parsed once when the application starts. Help, version
// and a malformed command line end the process inside the constructor.
class AppArguments
{
    Q_DECLARE_TR_FUNCTIONS(AppArguments)

public:
    explicit AppArguments(QCoreApplication *application);
    // The same for a given command line, its first word being the program.
    explicit AppArguments(const QStringList &arguments);
    virtual ~AppArguments();

    AppArguments(const AppArguments &) = delete;
    AppArguments &operator=(const AppArguments &) = delete;

    // Whether the command line asks for help or the version, or is malformed: reading it then
    // ends the process. The first word is the program.
    static bool endsEarly(const QStringList &arguments);
    // The command line without the options that Qt's GUI application reads itself (those are
    // gone from the application's arguments once it exists).
    static QStringList withoutGuiOptions(const QStringList &arguments);

    bool isSet(const QString &name) const;
    // The last value given, or the option's default when it is absent.
    QString value(const QString &name) const;

private:
    static void declareOptions(QCommandLineParser &parser);

    QCommandLineParser *m_parser;
};
