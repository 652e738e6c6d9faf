// The X server of a road ends with the road, whichever way the road ends: killed (as ctest does
// at a timeout), crashed, or by an exit() that skips the destructor that stops it.
#include "omtest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>

#include <sys/types.h>

namespace {

// The X server that the process `parent` started: the child of it that runs Xvfb.
qint64 serverOf(qint64 parent)
{
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "<pid> (<name>) <state> <parent pid> ..."
        const QByteArray fields = stat.readAll();
        const QList<QByteArray> after = fields.mid(fields.lastIndexOf(')') + 2).split(' ');
        if (fields.contains(" (Xvfb) ") && after.size() > 1 && after.at(1).toLongLong() == parent)
            return entry.toLongLong();
    }
    return 0;
}

// The process is gone, or is a zombie that nothing has reaped yet.
bool ended(qint64 processId)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray fields = stat.readAll();
    return fields.mid(fields.lastIndexOf(')') + 2, 1) == "Z";
}

} // namespace

class TestXServer : public QObject
{
    Q_OBJECT

private slots:
    void endsWithItsTest_data()
    {
        QTest::addColumn<QByteArray>("end");
        QTest::newRow("killed") << QByteArray();
        QTest::newRow("crashed") << QByteArray("abort\n");
        QTest::newRow("exit() without destructors") << QByteArray("exit\n");
    }

    void endsWithItsTest()
    {
        QFETCH(QByteArray, end);
        QProcess holder;
        holder.start(QDir(OmTest::binaryDir()).filePath(QStringLiteral("tests/xserverholder")));
        QVERIFY(holder.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(holder.canReadLine() || holder.state() == QProcess::NotRunning, 60000);
        const QString display = QString::fromLatin1(holder.readLine().trimmed());
        QVERIFY2(display.startsWith(QLatin1Char(':')), holder.readAllStandardError().constData());
        const qint64 server = serverOf(holder.processId());
        QVERIFY(server > 0);
        QVERIFY(!ended(server));

        if (end.isEmpty())
            holder.kill();
        else
            holder.write(end);
        QVERIFY(holder.waitForFinished(30000));
        const bool gone = QTest::qWaitFor([server] { return ended(server); }, 30000);
        if (!gone)
            ::kill(pid_t(server), SIGTERM);
        QVERIFY2(gone, "the X server outlived the process that started it");
    }
};

OM_TEST_MAIN(TestXServer)

#include "tst_xserver.moc"
