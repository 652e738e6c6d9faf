#include "fakehttpserver.h"
#include "fakeindexingroutes.h"
#include "fakeplaybackpeer.h"
#include "legacyindexconnection.h"
#include "legacyplayerconnection.h"
#include "omcamera.h"
#include "omcameraref.h"
#include "omcameras.h"
#include "omtest.h"
#include "playerbar.h"
#include "v1connection.h"
#include "v1indexconnection.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimeZone>

namespace {

// A v1 connection whose playback port points at the test's player.
class PlaybackTestConnection : public V1Connection
{
public:
    explicit PlaybackTestConnection(const QUrl &url) : V1Connection(serverFor(url), nullptr) {}

    void setRecordsPort(int port) { m_recordsPort = port; }

    static OmServer serverFor(const QUrl &url)
    {
        OmServer server;
        server.setName(QStringLiteral("test"));
        server.setUrl(url);
        return server;
    }
};

QDateTime utc(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs, QTimeZone::utc());
}

QList<QByteArray> commandsAfter(const QList<QByteArray> &commands, int from)
{
    return commands.mid(from);
}

} // namespace

class TestPlayback : public QObject
{
    Q_OBJECT

private slots:
    // Timeline bar
    void barUpdate_data();
    void barUpdate();
    void barHeight_data();
    void barHeight();
    void barRunsAndMarks();
    void barScaled_data();
    void barScaled();
};

void TestPlayback::barUpdate_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<QPair<int, QByteArray>>>("updates");
    QTest::addColumn<QByteArray>("letters");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("hasLower");

    using Updates = QList<QPair<int, QByteArray>>;
    QTest::newRow("fresh") << 0 << Updates{} << QByteArray() << true << false;
    QTest::newRow("data at an offset") << 5 << Updates{{2, "BCD"}} << QByteArray("AABCD") << false
                                       << false;
    QTest::newRow("then a lower-case slot")
        << 5 << Updates{{2, "BCD"}, {0, "t"}} << QByteArray("aABCD") << false << true;
    QTest::newRow("server-only letters hold no data")
        << 4 << Updates{{0, "TUVA"}} << QByteArray("AAAA") << true << false;
    QTest::newRow("lower server-only letters") << 3 << Updates{{0, "tuv"}} << QByteArray("aaa")
                                               << true << true;
    QTest::newRow("full mark") << 3 << Updates{{1, "r"}} << QByteArray("ArA") << false << true;
    QTest::newRow("negative offset is cut") << 4 << Updates{{-2, "BCDE"}} << QByteArray("DEAA")
                                            << false << false;
    QTest::newRow("past the end is cut") << 4 << Updates{{3, "QQQ"}} << QByteArray("AAAQ") << false
                                         << false;
    QTest::newRow("wholly outside") << 4 << Updates{{10, "B"}, {-5, "B"}} << QByteArray("AAAA")
                                    << true << false;
    QTest::newRow("huge offset") << 4 << Updates{{INT_MAX, "BB"}} << QByteArray("AAAA") << true
                                 << false;
}

void TestPlayback::barUpdate()
{
    QFETCH(int, size);
    QFETCH(QList<QPair<int, QByteArray>>, updates);
    QFETCH(QByteArray, letters);
    QFETCH(bool, empty);
    QFETCH(bool, hasLower);

    PlayerBar bar(size);
    for (const auto &update : updates)
        bar.update(update.first, update.second);
    QCOMPARE(bar.letters(), letters);
    QCOMPARE(bar.size(), size);
    QCOMPARE(bar.isEmpty(), empty);
    QCOMPARE(bar.hasLower(), hasLower);
    QCOMPARE(bar.at(-1), 'A');
    QCOMPARE(bar.at(size), 'A');

    PlayerBar copy = bar;
    bar.clear();
    QCOMPARE(bar.size(), size);
    QCOMPARE(bar.letters(), QByteArray(size, 'A'));
    QVERIFY(bar.isEmpty());
    QVERIFY(!bar.hasLower());
    QCOMPARE(copy.letters(), letters);
    QCOMPARE(copy.hasLower(), hasLower);

    bar.reset(2000);
    QCOMPARE(bar.letters(), QByteArray(2000, 'A'));
}

void TestPlayback::barHeight_data()
{
    QTest::addColumn<QByteArray>("letter");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("expected");

    QTest::newRow("I of 20") << QByteArray("I") << 20 << 10;
    QTest::newRow("R of 20") << QByteArray("R") << 20 << 20;
    QTest::newRow("s of 7") << QByteArray("s") << 7 << 7;
    QTest::newRow("I without height") << QByteArray("I") << 0 << 8;
    QTest::newRow("r without height") << QByteArray("r") << 0 << 16;
    QTest::newRow("A") << QByteArray("A") << 20 << 0;
    QTest::newRow("a") << QByteArray("a") << 20 << 0;
    QTest::newRow("q is full height") << QByteArray("q") << 32 << 32;
    QTest::newRow("c truncated") << QByteArray("c") << 10 << 1;
}

void TestPlayback::barHeight()
{
    QFETCH(QByteArray, letter);
    QFETCH(int, height);
    QFETCH(int, expected);

    PlayerBar bar(1);
    bar.update(0, letter);
    QCOMPARE(bar.heightAt(0, height), expected);
}

void TestPlayback::barRunsAndMarks()
{
    PlayerBar bar(4);
    bar.update(0, "QQQA");
    QCOMPARE(bar.runLength(0), 3);
    QCOMPARE(bar.runLength(1), 2);
    QCOMPARE(bar.runLength(3), 1);
    QCOMPARE(bar.runLength(7), 1);
    QVERIFY(bar.hasData(0));
    QVERIFY(!bar.hasData(3));
    QVERIFY(!bar.hasData(9));

    PlayerBar marks(6);
    marks.update(0, "ABRaCU");
    QCOMPARE(marks.letters(), QByteArray("ABRaCA"));
    marks.setLower(1);
    marks.setLower(3);
    marks.setLower(8);
    QCOMPARE(marks.letters(), QByteArray("AbRaCA"));
    marks.setMarked(0);
    marks.setMarked(1);
    marks.setMarked(2);
    marks.setMarked(3);
    QCOMPARE(marks.letters(), QByteArray("QqSqCA"));
    // The case of a full mark follows the bar's has-lower flag, as last computed.
    QVERIFY(marks.hasLower());
    marks.setFull(4);
    QCOMPARE(marks.at(4), 's');
    PlayerBar upper(2);
    upper.setFull(0);
    upper.setFull(5);
    QCOMPARE(upper.letters(), QByteArray("SA"));
}

void TestPlayback::barScaled_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("stretched") << QByteArray("AQaS") << 8 << QByteArray("AAQQaaSS");
    QTest::newRow("shrunk") << QByteArray("AAAABBBB") << 2 << QByteArray("AQ");
    QTest::newRow("lower data") << QByteArray("bArs") << 4 << QByteArray("qASS");
    QTest::newRow("empty source") << QByteArray() << 3 << QByteArray("AAA");
    QTest::newRow("empty target") << QByteArray("BBB") << 0 << QByteArray();
}

void TestPlayback::barScaled()
{
    QFETCH(QByteArray, source);
    QFETCH(int, size);
    QFETCH(QByteArray, expected);

    PlayerBar from(int(source.size()));
    from.update(0, source);
    PlayerBar merged(size);
    QCOMPARE(merged.scaledFrom(from).letters(), expected);
}

OM_TEST_MAIN(TestPlayback)
#include "tst_playback.moc"
