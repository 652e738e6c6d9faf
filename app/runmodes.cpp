/*
 * Holds the start-up rules as functions of plain values: how argument lists are rewritten for a
 * child or a restart, how long to pause before the next child, and what the client opens. Apart
 * from takeHandedPassword(), which reads and clears an environment variable, the results depend on
 * the arguments alone.
 */
#include "app/runmodes.h"

#include <QRegularExpression>

namespace RunModes {

const char passwordEnvironmentVariable[] = "OMCLIENT_PROFILE_PASSWORD";

// Works once per process: a second call finds the variable gone and returns an empty text.
QString takeHandedPassword()
{
    if (!qEnvironmentVariableIsSet(passwordEnvironmentVariable))
        return QString();
    const QString password = qEnvironmentVariable(passwordEnvironmentVariable);
    qunsetenv(passwordEnvironmentVariable);
    return password;
}

// For "import", the list "--import a.zip --import=b.zip --imports x" becomes "--imports x". A
// final "--import" with no value after it is dropped by itself.
QStringList withoutOption(const QStringList &arguments, const QString &name)
{
    const QString word = QStringLiteral("--") + name;
    const QString prefix = word + QLatin1Char('=');
    QStringList result;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == word) {
            ++i; // its value
            continue;
        }
        if (argument.startsWith(prefix))
            continue;
        result.append(argument);
    }
    return result;
}

QStringList childArguments(const QStringList &ownArguments, bool restore)
{
    QStringList arguments = ownArguments;
    // A child that kept this option would become a supervisor itself.
    arguments.removeOne(QStringLiteral("--respawn"));
    if (!restore)
        arguments.append(QStringLiteral("--no-restore"));
    arguments.append({QStringLiteral("--mode"), QStringLiteral("slave")});
    // A child must not import again what the supervisor imported, nor see the password.
    arguments = withoutOption(arguments, QStringLiteral("import"));
    return withoutOption(arguments, QStringLiteral("password"));
}

QStringList restartArguments(const QStringList &ownArguments)
{
    return withoutOption(withoutOption(ownArguments, QStringLiteral("import")), QStringLiteral("password"));
}

bool wantsRestart(int exitCode, const QString &mode)
{
    return exitCode == 1 && mode == QLatin1String("master");
}

bool restoreAfter(qint64 livedMs)
{
    // 5999 ms still counts as a short life, 6000 ms does not.
    return livedMs > 5999;
}

int pauseBeforeRestart(int previousPauseMs, qint64 livedMs)
{
    constexpr int firstPauseMs = 1000;
    constexpr int longestPauseMs = 60000;
    if (restoreAfter(livedMs))
        return 0;
    // Repeated short lives give 1000, 2000, 4000 and so on up to 32000, then 60000 instead of
    // 64000. One long life returns 0 above, which starts the series again.
    return previousPauseMs <= 0 ? firstPauseMs : qMin(2 * previousPauseMs, longestPauseMs);
}

// "srv|2" gives "srv" and screen 2. "srv" has no number to convert and "srv|0" gives 0, so both
// end up on screen 1.
ScreenTarget parseScreenValue(const QString &value)
{
    static const QRegularExpression screenSuffix(QStringLiteral("\\|[0-9]+$"));
    static const QRegularExpression upToLastBar(QStringLiteral("^.+\\|"));
    ScreenTarget target;
    target.url = QString(value).remove(screenSuffix);
    const int screen = QString(value).remove(upToLastBar).toInt();
    target.screen = screen >= 1 ? screen : 1;
    return target;
}

Restore chooseRestore(bool noRestore, bool namedDeskIsNull, bool defaultDeskIsNull, bool savedStateIsEmpty)
{
    if (noRestore)
        return Restore::EmptyWindow;
    if (namedDeskIsNull && savedStateIsEmpty && defaultDeskIsNull)
        return Restore::EmptyWindow;
    if (!namedDeskIsNull)
        return Restore::NamedDesk;
    if (!defaultDeskIsNull)
        return Restore::DefaultDesk;
    // Reached only with both desks null and a saved state that is not empty, since the case with
    // nothing to open has returned above.
    return Restore::SavedState;
}

QString supervisorLine(const QDateTime &when, const QString &message)
{
    return QStringLiteral(">> ") + when.toString(Qt::ISODate) + QLatin1Char(' ') + message;
}

} // namespace RunModes
