/*
 * Checks small helpers behind the mosaic: typed view codes, snapshot file names, grids built from
 * dropped camera lists, and the generated shutter sound. A slot ending in _data fills a table, and
 * QtTest runs the slot without that ending once per row, so column names and types must match its
 * QFETCH calls. The drop tests cover two stages: payload bytes become camera references, and
 * references become a group content. Both stages use one fixed root id, so references built in
 * different places compare equal.
 */
#include "mosaichelpers.h"
#include "mosaicsuites.h"

#include "mosaic/cameralistdrop.h"
#include "mosaic/shuttersound.h"
#include "mosaic/snapshotfilename.h"
#include "mosaic/viewcodecommand.h"

#include <QDataStream>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QUuid FramesRoot = QUuid::fromString(QStringLiteral("{7a6b5c4d-3e2f-4a1b-9c8d-7e6f5a4b3c2d}"));

// A list row's payload for this camera. Decoding must give back a reference equal to one built
// from the same root and id.
QByteArray camera(int id)
{
    return OmCameraRef(FramesRoot, 0, id).toByteArray();
}

} // namespace

class TestFrameHelpers : public QObject
{
    Q_OBJECT

private slots:
    void typing_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("label");
        QTest::newRow("code and screen") << "12-3" << "/12-3";
        QTest::newRow("plus first") << "+12" << "/+12";
        // A plus counts only as the first key. Here it is dropped and the 2 still goes in, giving
        // 12.
        QTest::newRow("plus after a digit") << "1+2" << "/12";
        // The first minus opens the screen part and the second is dropped, so the screen becomes
        // 23.
        QTest::newRow("second minus") << "1-2-3" << "/1-23";
        // A code that starts with plus takes no screen, so the minus is dropped and the 2 joins
        // the digits.
        QTest::newRow("minus after plus") << "+1-2" << "/+12";
        QTest::newRow("other keys") << "a1*b2 " << "/12";
        QTest::newRow("nothing") << "" << "/";
    }

    void typing()
    {
        QFETCH(QString, keys);
        QFETCH(QString, label);
        ViewCodeCommand command;
        // Keys go in one by one, because whether a key is accepted depends on those accepted
        // before it.
        for (const QChar key : keys)
            command.append(key);
        // The label is a slash followed by the accepted keys, so an empty command still shows the
        // slash.
        QCOMPARE(command.label(), label);
        command.clear();
        QCOMPARE(command.text(), QString());
    }

    void parsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("plus");
        QTest::addColumn<int>("object");
        QTest::addColumn<int>("screen");
        QTest::newRow("cell") << "12" << false << 12 << 0;
        QTest::newRow("window") << "+12" << true << 12 << 0;
        QTest::newRow("screen") << "3-4" << false << 3 << 4;
        // Either side of the minus may be missing, and a missing number reads as 0.
        QTest::newRow("screen only") << "-4" << false << 0 << 4;
        QTest::newRow("no screen") << "3-" << false << 3 << 0;
        QTest::newRow("empty") << "" << false << 0 << 0;
        // A number that does not fit an int counts as 0; it is neither clipped nor wrapped.
        QTest::newRow("beyond 32 bits") << "99999999999" << false << 0 << 0;
        QTest::newRow("plus alone") << "+" << true << 0 << 0;
    }

    void parsing()
    {
        QFETCH(QString, text);
        QFETCH(bool, plus);
        QFETCH(int, object);
        QFETCH(int, screen);
        const ViewCodeCommand::Target target = ViewCodeCommand::parse(text);
        QCOMPARE(target.plus, plus);
        QCOMPARE(target.object, object);
        QCOMPARE(target.screen, screen);
    }

    void snapshotNames_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("camera");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Main" << "Hall 2" << "Main_Hall 2_20240301_120509.jpg";
        // Each separator turns into one underscore and a name's leading dot into another, while
        // inner dots stay. The camera part thus becomes _._.._x, after the underscore that joins
        // it to the server.
        QTest::newRow("separators") << "a/b" << "..\\..\\x" << "a_b__._.._x_20240301_120509.jpg";
        QTest::newRow("climbing out") << "Main" << "../../etc/passwd" << "Main__._.._etc_passwd_20240301_120509.jpg";
        QTest::newRow("leading dot") << ".hidden" << "cam" << "_hidden_cam_20240301_120509.jpg";
        // The zero character is appended separately because a C string literal would end there.
        // Three replaced characters plus the joining underscore make the four after the c.
        QTest::newRow("control characters") << QString("Ma\nin") << QString("c\x01\x7f") + QChar(0)
                                            << "Ma_in_c____20240301_120509.jpg";
        // Names holding place markers must come through literally, which chained arg() calls would
        // not guarantee.
        QTest::newRow("percent signs") << "%1" << "%2" << "%1_%2_20240301_120509.jpg";
    }

    // Names from the server never take the file out of the pictures folder.
    void snapshotNames()
    {
        QFETCH(QString, server);
        QFETCH(QString, camera);
        QFETCH(QString, name);
        QTemporaryDir pictures;
        // Single-digit month, day, minute and second show that the stamp is padded with zeros.
        const QDateTime time(QDate(2024, 3, 1), QTime(12, 5, 9));
        const QString path = SnapshotFileName::path(QDir(pictures.path()), server, camera, time);
        QCOMPARE(path, QDir(pictures.path()).absolutePath() + "/" + name);
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(pictures.path()).absolutePath());
    }

    void listGrids_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("rows");
        QTest::newRow("1") << 1 << "0";
        QTest::newRow("2") << 2 << "0 1";
        QTest::newRow("3") << 3 << "0 1 2";
        QTest::newRow("4") << 4 << "0 1/2 3";
        // The last camera fills what is left of the last row: five cameras on two columns leave
        // slot 4 spanning both.
        QTest::newRow("5") << 5 << "0 1/2 3/4 4";
        QTest::newRow("6") << 6 << "0 1 2/3 4 5";
        QTest::newRow("7") << 7 << "0 1 2/3 4 5/6 6 6";
        QTest::newRow("8") << 8 << "0 1 2 3/4 5 6 7";
        QTest::newRow("10") << 10 << "0 1 2/3 4 5/6 7 8/9 9 9";
        QTest::newRow("12") << 12 << "0 1 2 3/4 5 6 7/8 9 10 11";
        QTest::newRow("17") << 17 << "0 1 2 3/4 5 6 7/8 9 10 11/12 13 14 15/16 16 16 16";
    }

    void listGrids()
    {
        QFETCH(int, n);
        QFETCH(QString, rows);
        QList<OmCameraRef> refs;
        for (int i = 0; i < n; ++i)
            refs << OmCameraRef(FramesRoot, 0, 100 + i);
        const GroupContent content = CameraListDrop::content(refs);
        QList<QList<int>> expected;
        for (const QString &row : rows.split('/')) {
            QList<int> cells;
            for (const QString &cell : row.split(' '))
                cells << cell.toInt();
            expected << cells;
        }
        QCOMPARE(content.layout(), Layout(expected));
        QCOMPARE(content.name(), QString());
        // A dropped list makes a fresh content that is bound to no stored camera or group.
        QVERIFY(!content.hasCameraRef() && !content.hasGroupRef());
        QCOMPARE(content.levels().size(), 1);
        const Level level = content.levels().first();
        // Camera i must land in slot i, so the order of the list is the reading order of the grid.
        QCOMPARE(level.count(), n);
        for (int i = 0; i < n; ++i) {
            QCOMPARE(level.itemAt(i).pos(), i);
            QCOMPARE(level.itemAt(i).option(0).toInt(), 1);
            QCOMPARE(level.itemAt(i).option(4).value<OmCameraRef>(), refs.at(i));
        }
        QVERIFY(CameraListDrop::content({}).isEmpty());
    }

    // Only camera rows count; more than 128 are cut; damage ends the list, never the program.
    void listPayloads()
    {
        // Starts as true, so the call has to write false itself to pass.
        bool truncated = true;
        // Of five rows only two count: kinds 1002 and 1006 are passed over, even with a valid
        // camera inside, and so is the 1003 row without data.
        const QByteArray mixed = listPayload({{1002, QByteArray("group")}, {1003, camera(4)}, {1006, camera(5)},
                                              {1003, QByteArray()}, {1003, camera(6)}});
        QCOMPARE(CameraListDrop::cameras(mixed, &truncated),
                 (QList<OmCameraRef>{OmCameraRef(FramesRoot, 0, 4), OmCameraRef(FramesRoot, 0, 6)}));
        QVERIFY(!truncated);
        QVERIFY(CameraListDrop::cameras(listPayload({{1002, QByteArray("g")}})).isEmpty());

        QList<QPair<qint32, QByteArray>> many;
        // Two rows more than the limit: cameras 1 to 128 stay in order, 129 and 130 are cut, and
        // the cut is reported.
        for (int i = 1; i <= 130; ++i)
            many << qMakePair(qint32(1003), camera(i));
        const QList<OmCameraRef> first = CameraListDrop::cameras(listPayload(many), &truncated);
        QCOMPARE(first.size(), 128);
        QCOMPARE(first.last(), OmCameraRef(FramesRoot, 0, 128));
        QVERIFY(truncated);
        QCOMPARE(CameraListDrop::content(first).layout().count(), 128);

        QByteArray damaged = listPayload({{1003, camera(8)}, {1003, camera(9)}});
        // Leaves the last row incomplete. Camera 8, read before the damage, must survive.
        damaged.chop(3);
        QCOMPARE(CameraListDrop::cameras(damaged), QList<OmCameraRef>{OmCameraRef(FramesRoot, 0, 8)});
        QByteArray huge = listPayload({{1003, camera(8)}});
        // Adds a row of kind 1003 (0x3eb) that announces 0x7fffffff bytes and brings none. The
        // length must not be believed before the bytes are there.
        huge.append(QByteArray::fromHex("000003eb7fffffff"));
        QCOMPARE(CameraListDrop::cameras(huge).size(), 1);
    }

    // The sound is made in code: 120 ms of samples, loud at both clicks, silent in between.
    void shutterSamples()
    {
        const QByteArray pcm = ShutterSound::samples();
        // Rate times 120 / 1000 gives the samples, and each takes two bytes.
        QCOMPARE(pcm.size(), ShutterSound::SampleRate * 120 / 1000 * 2);
        // Largest absolute sample from fromMs up to, but not including, toMs. Samples are widened
        // to int first, since the absolute value of -32768 does not fit 16 bits.
        auto peak = [&](int fromMs, int toMs) {
            int loudest = 0;
            for (int i = ShutterSound::SampleRate * fromMs / 1000; i < ShutterSound::SampleRate * toMs / 1000; ++i)
                loudest = std::max(loudest, std::abs(int(qFromLittleEndian<qint16>(pcm.constData() + 2 * i))));
            return loudest;
        };
        QVERIFY(peak(0, 5) > 10000);
        QVERIFY(peak(50, 59) < 500);
        QVERIFY(peak(60, 65) > 8000);
        // Without an audio device, or with one, playing neither blocks nor crashes.
        QObject owner;
        // The wait is shorter than the sound, so the owner may be destroyed while it is still
        // playing.
        ShutterSound::play(&owner);
        QTest::qWait(20);
    }
};

MOSAIC_SUITE(TestFrameHelpers);

#include "tst_framehelpers.moc"
