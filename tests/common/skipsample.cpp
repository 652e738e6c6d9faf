// A test whose functions check, skip or fail as asked on the command line: checkskips.cmake runs
// it to see what an entry ends with.
#include "omtest.h"

#include <QCoreApplication>
#include <QTest>

#include <thread>
#include <vector>

class SkipSample : public QObject
{
    Q_OBJECT

private slots:
    void checks() { QVERIFY(true); }
    void skips() { QSKIP("not on this machine"); }
    void skipsRows_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("first") << 1;
        QTest::newRow("second") << 2;
    }
    void skipsRows() { QSKIP("not on this machine"); }
    void fails() { QVERIFY(false); }
    // Messages from several threads at once, as the viewer's sources and decoders write them.
    void logsFromThreads()
    {
        std::vector<std::thread> threads;
        for (int thread = 0; thread < 4; ++thread) {
            threads.emplace_back([thread] {
                for (int line = 0; line < 3000; ++line)
                    qWarning("thread %d, line %d", thread, line);
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        QVERIFY(true);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SkipSample test;
    return OmTest::exitCode(OmTest::exec(&test, argc, argv));
}

#include "skipsample.moc"
