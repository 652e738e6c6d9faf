// Stands for the client under a supervisor: records how it was started, then ends with exit
// code 1 on a first start and 0 once it is told not to restore its windows. With OM_CHILD_CRASHES
// set to n it ends with exit code 1 at each of its first n starts and 0 after them; with
// OM_CHILD_LOGS set it shifts the logs of that folder as the client does and writes a log of its
// own that names its process and start.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

namespace {

void writeLog(const QString &folder, int start)
{
    QDir logs(folder);
    for (int n = 3; n >= 0; --n) {
        if (logs.exists(QStringLiteral("log%1").arg(n))) {
            logs.remove(QStringLiteral("log%1").arg(n + 1));
            logs.rename(QStringLiteral("log%1").arg(n), QStringLiteral("log%1").arg(n + 1));
        }
    }
    logs.rename(QStringLiteral("log"), QStringLiteral("log0"));
    QFile log(logs.filePath(QStringLiteral("log")));
    if (log.open(QIODevice::WriteOnly))
        log.write(QStringLiteral("D> %1 date :0\tVersion : test\nstart %2\n")
                      .arg(QCoreApplication::applicationPid())
                      .arg(start)
                      .toUtf8());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    QFile record(qEnvironmentVariable("OM_CHILD_RECORD"));
    int start = 1;
    if (record.open(QIODevice::ReadOnly))
        start += int(record.readAll().count('\n'));
    record.close();
    if (record.open(QIODevice::Append | QIODevice::Text)) {
        record.write(arguments.join(QLatin1Char(' ')).toUtf8());
        record.write(" | password=");
        record.write(qgetenv("OMCLIENT_PROFILE_PASSWORD"));
        record.write("\n");
    }
    if (qEnvironmentVariableIsSet("OM_CHILD_LOGS"))
        writeLog(qEnvironmentVariable("OM_CHILD_LOGS"), start);
    if (qEnvironmentVariableIsSet("OM_CHILD_CRASHES"))
        return start <= qEnvironmentVariableIntValue("OM_CHILD_CRASHES") ? 1 : 0;
    return arguments.contains(QStringLiteral("--no-restore")) ? 0 : 1;
}
