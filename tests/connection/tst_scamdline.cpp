/*
 * Pins how ScamdLine splits one line of text into tokens and what it reads from them:
 * completeness, alarm state, message text, server time, permission bits and the kind of a space
 * name. Functions ending in _data fill a table, and Qt Test runs the function of the same name
 * without that ending once per row. Columns are fetched by name, so names and types must agree
 * between the two. Parsers are built afresh from literal lines, so rows share no state and their
 * order does not matter.
 */
#include "tst_connection.h"

#include "connection/scamdline.h"

#include <QtTest>

void TestConnection::scamdTokens_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QList<QByteArray>>("tokens");
    QTest::newRow("trimmed") << QByteArray("  check \r\n") << QList<QByteArray>{"check"};
    // Two spaces in a row enclose an empty token, so later tokens keep their positions; only the
    // ends of the line are trimmed.
    QTest::newRow("double space") << QByteArray("msg a  b") << QList<QByteArray>{"msg", "a", "", "b"};
    // Nothing but blanks counts as zero tokens, not as one empty token.
    QTest::newRow("empty") << QByteArray("   ") << QList<QByteArray>{};
    QTest::newRow("server") << QByteArray("server 110003 3600 x x f t f t")
                            << QList<QByteArray>{"server", "110003", "3600", "x", "x", "f", "t", "f", "t"};
}

void TestConnection::scamdTokens()
{
    QFETCH(QByteArray, line);
    QFETCH(QList<QByteArray>, tokens);
    const ScamdLine parsed(line);
    // Compared before the tokens because a token that is not there also reads as empty, so the
    // loop alone would miss a lost empty token.
    QCOMPARE(parsed.count(), tokens.size());
    for (int i = 0; i < tokens.size(); ++i)
        QCOMPARE(parsed.token(i), tokens.at(i));
    // Reading past the end gives empty tokens and zeros, never a crash.
    QCOMPARE(parsed.token(tokens.size() + 3), QByteArray());
    QCOMPARE(parsed.intToken(42), 0);
    QCOMPARE(parsed.token(-1), QByteArray());
}

void TestConnection::scamdCompleteness_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("complete");
    QTest::newRow("server full") << QByteArray("server 120000 0 a b t t t t") << true;
    QTest::newRow("server short") << QByteArray("server 120000 0") << false;
    QTest::newRow("event bare") << QByteArray("event") << false;
    // Three tokens are enough here, although alarmState() still answers -1 for a line this short.
    QTest::newRow("event alarm") << QByteArray("event alarm 7") << true;
    // A connect event needs a value after the id, so three tokens that suffice for an alarm are
    // too few here.
    QTest::newRow("event connect short") << QByteArray("event connect 7") << false;
    QTest::newRow("event connect") << QByteArray("event connect 7 1") << true;
    QTest::newRow("activetour short") << QByteArray("event activetour-updated 7") << false;
    QTest::newRow("popup short") << QByteArray("popup") << false;
    QTest::newRow("popup") << QByteArray("popup 3") << true;
    // The camera form needs five tokens, while the group form below is complete with four.
    QTest::newRow("screen camera short") << QByteArray("screen-updated 2 camera 0") << false;
    QTest::newRow("screen camera") << QByteArray("screen-updated 2 camera 0 5") << true;
    QTest::newRow("screen group short") << QByteArray("screen-updated 2 group") << false;
    QTest::newRow("screen group") << QByteArray("screen-updated 2 group 9") << true;
    QTest::newRow("screen bare") << QByteArray("screen-updated 2") << false;
    QTest::newRow("show camera short") << QByteArray("show camera 5") << false;
    QTest::newRow("show camera") << QByteArray("show camera 1 5") << true;
    QTest::newRow("show group short") << QByteArray("show group") << false;
    QTest::newRow("show none") << QByteArray("show none") << true;
    QTest::newRow("show bare") << QByteArray("show") << false;
    QTest::newRow("check") << QByteArray("check") << true;
    // A command the parser does not know counts as complete; only known ones are held to a length.
    QTest::newRow("unknown") << QByteArray("whatever") << true;
}

void TestConnection::scamdCompleteness()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, complete);
    QCOMPARE(ScamdLine(line).isComplete(), complete);
}

void TestConnection::scamdAlarmState_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("state");
    QTest::newRow("a1 b1") << QByteArray("event alarm 7 1 x 1 y") << 1;
    // Counting from 0, token 5 is 1, so token 3 decides: 0 gives state 3, while 1 and 2 give
    // themselves.
    QTest::newRow("a0 b1") << QByteArray("event alarm 7 0 x 1 y") << 3;
    QTest::newRow("a2 b1") << QByteArray("event alarm 7 2 x 1 y") << 2;
    // A 0 in token 5 gives state 0 even though token 3 is 1.
    QTest::newRow("b0") << QByteArray("event alarm 7 1 x 0 y") << 0;
    // Both deciding tokens are present, yet the state stays -1 until the line has seven tokens.
    QTest::newRow("six tokens") << QByteArray("event alarm 7 1 x 1") << -1;
    QTest::newRow("cut after 3") << QByteArray("event alarm 7 1") << -1;
}

void TestConnection::scamdAlarmState()
{
    QFETCH(QByteArray, line);
    QFETCH(int, state);
    QCOMPARE(ScamdLine(line).alarmState(), state);
    // The id comes from token 2 and must be readable even in the rows whose state is -1.
    QCOMPARE(ScamdLine(line).eventCameraId(), 7);
}

void TestConnection::scamdMessage()
{
    const ScamdLine message("msg operator Hello%20there world");
    QCOMPARE(message.messageSender(), QStringLiteral("operator"));
    QCOMPARE(message.messageText(), QStringLiteral("Hello there world"));
    QCOMPARE(ScamdLine("msg operator").messageText(), QString());
    // The byte E9 alone is not valid UTF-8, so this expects it to be read as Latin-1.
    QCOMPARE(ScamdLine("msg op caf%E9").messageText(), QString::fromUtf8("café"));
    // Only the part before the dot makes the camera id.
    QCOMPARE(ScamdLine("event connect 12.3 1").eventCameraId(), 12);
    QCOMPARE(ScamdLine("event presets-updated 4 [{\"id\":\"1\"}]").payloadFrom('['), QByteArray("[{\"id\":\"1\"}]"));
    QCOMPARE(ScamdLine("event connect 4 1").payloadFrom('['), QByteArray());
    QCOMPARE(ScamdLine("show camera 2 15").lastToken(), QByteArray("15"));
}

void TestConnection::scamdServerTime_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<qint64>("timestamp");
    QTest::newRow("plain") << QByteArray("server-time {\"timestamp\":1700000000}") << qint64(1700000000);
    // Larger than 2147483647, so a signed 32-bit value anywhere on the way would break this row.
    QTest::newRow("after 2038") << QByteArray("server-time {\"timestamp\":4102444800}") << qint64(4102444800);
    QTest::newRow("missing") << QByteArray("server-time {\"other\":1}") << qint64(0);
    QTest::newRow("not json") << QByteArray("server-time nonsense") << qint64(0);
    // A number written as a JSON string is not converted and reads as 0, like a missing one.
    QTest::newRow("text") << QByteArray("server-time {\"timestamp\":\"12\"}") << qint64(0);
    QTest::newRow("bare") << QByteArray("server-time") << qint64(0);
}

void TestConnection::scamdServerTime()
{
    QFETCH(QByteArray, line);
    QFETCH(qint64, timestamp);
    QCOMPARE(ScamdLine(line).serverTimestamp(), timestamp);
}

void TestConnection::scamdPermissions_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("flags");
    QTest::newRow("all") << QByteArray("server 20000 3600 a b t t t t") << 7;
    // Tokens 6, 7 and 8 carry the bits 1, 2 and 4, so t f t gives 1 + 4 = 5. Token 5 adds nothing,
    // as the next row shows.
    QTest::newRow("first and last") << QByteArray("server 20000 3600 a b t t f t") << 5;
    QTest::newRow("none") << QByteArray("server 20000 3600 a b t f f f") << 0;
    // The missing tokens count as not granted, leaving only bit 1 from token 6.
    QTest::newRow("short line") << QByteArray("server 20000 3600 a b t t") << 1;
    QTest::newRow("not exactly t") << QByteArray("server 20000 3600 a b t T true t") << 4;
}

void TestConnection::scamdPermissions()
{
    QFETCH(QByteArray, line);
    QFETCH(int, flags);
    QCOMPARE(ScamdLine(line).permissionFlags(), flags);
}

void TestConnection::scamdSpaceKind_data()
{
    QTest::addColumn<QString>("space");
    QTest::addColumn<int>("kind");
    // Containing "Generic" is not enough: here "Space" follows it, so the name falls to 3, the
    // value for no match.
    QTest::newRow("generic") << "http://www.onvif.org/ver10/tptz/PanTiltSpaces/PositionGenericSpace" << 3;
    QTest::newRow("Generic") << "PositionGeneric" << 0;
    QTest::newRow("Spherical") << "PositionSpherical" << 1;
    QTest::newRow("Millimeter") << "ZoomMillimeter" << 2;
    QTest::newRow("lower case") << "positiongeneric" << 3;
}

void TestConnection::scamdSpaceKind()
{
    QFETCH(QString, space);
    QFETCH(int, kind);
    QCOMPARE(ScamdLine::spaceKind(space), kind);
}
