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

    bool isSet(const QString &name) const;
    // The last value given, or the option's default when it is absent.
    QString value(const QString &name) const;

private:
    QCommandLineParser *m_parser;
};
