#include "tst_core.h"

#include "core/backoff.h"

#include <QSet>
#include <QTest>

Q_DECLARE_METATYPE(Backoff::Policy)

void TestCore::backoffWaits_data()
{
    QTest::addColumn<Backoff::Policy>("policy");
    QTest::addColumn<QList<int>>("nominal");
    QTest::newRow("session") << Backoff::Session << QList<int>{1000, 2000, 4000, 8000, 10000, 10000};
    QTest::newRow("stream") << Backoff::Stream << QList<int>{1000, 2000, 4000, 8000, 16000, 30000, 30000};
}

// The waits double from the first up to the cap, each spread by at most a fifth either way, and
// a success starts the series again.
void TestCore::backoffWaits()
{
    QFETCH(Backoff::Policy, policy);
    QFETCH(QList<int>, nominal);
    Backoff backoff(policy);
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < nominal.size(); ++i) {
            QCOMPARE(Backoff::nominalMs(policy, i + 1), nominal.at(i));
            const int wait = backoff.next();
            QCOMPARE(backoff.failures(), i + 1);
            QVERIFY2(wait >= nominal.at(i) * 4 / 5 && wait <= nominal.at(i) * 6 / 5,
                     qPrintable(QStringLiteral("wait %1 after %2 failures").arg(wait).arg(i + 1)));
        }
        backoff.reset();
        QCOMPARE(backoff.failures(), 0);
    }
    // A long outage stays at the cap, however many failures it counts.
    QCOMPARE(Backoff::nominalMs(policy, 1000000), policy.capMs);
}

// The spread is random: many clients that lost their server at the same moment come back to it
// apart, over the whole fifth either way.
void TestCore::backoffSpread()
{
    QSet<int> seen;
    int lowest = 1 << 30;
    int highest = 0;
    for (int i = 0; i < 400; ++i) {
        const int wait = Backoff::delayMs(Backoff::Session, 5);
        seen.insert(wait);
        lowest = qMin(lowest, wait);
        highest = qMax(highest, wait);
    }
    QVERIFY2(seen.size() > 100, qPrintable(QString::number(seen.size())));
    QVERIFY2(lowest >= 8000 && lowest < 8600, qPrintable(QString::number(lowest)));
    QVERIFY2(highest <= 12000 && highest > 11400, qPrintable(QString::number(highest)));
}
