// Stands for the client under a supervisor: records how it was started, then ends with exit
// code 1 on a first start and 0 once it is told not to restore its windows.
#include <QCoreApplication>
#include <QFile>
#include <QStringList>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    QFile record(qEnvironmentVariable("OM_CHILD_RECORD"));
    if (record.open(QIODevice::Append | QIODevice::Text)) {
        record.write(arguments.join(QLatin1Char(' ')).toUtf8());
        record.write(" | password=");
        record.write(qgetenv("OMCLIENT_PROFILE_PASSWORD"));
        record.write("\n");
    }
    return arguments.contains(QStringLiteral("--no-restore")) ? 0 : 1;
}
