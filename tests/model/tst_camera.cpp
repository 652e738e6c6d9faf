/*
 * Checks a camera held as a plain value: which stream slots count as filled, which slot answers
 * for an empty one, which range stays when several are set, what the state numbers mean and which
 * fields equality looks at. No server is needed; one case passes a fake connection to show that it
 * does not make a camera valid. withSlots builds the starting camera where filled slots matter. Qt
 * Test runs the private slots as tests and feeds streamFallback with the rows of
 * streamFallback_data.
 */
#include "fakeconnection.h"
#include "modelsuites.h"

#include "model/omcamera.h"

#include <QtTest>

namespace {

// Gives every listed slot a URL that names it, such as "/s2" for slot 2, so a compared URL shows
// which slot it came from.
OmCamera withSlots(const QList<int> &filled)
{
    OmCamera camera;
    camera.setName("c");
    camera.setId(1);
    for (int slot : filled)
        camera.setStreamUrl(slot, QStringLiteral("/s%1").arg(slot));
    return camera;
}

} // namespace

class TestCamera : public QObject
{
    Q_OBJECT

private slots:
    void validity()
    {
        QVERIFY(OmCamera().isNull());
        FakeConnection connection{OmServer()};
        OmCamera bound(&connection);
        // With id 0 the camera stays null although it has a connection.
        bound.setId(0);
        QVERIFY(bound.isNull());
        OmCamera named;
        named.setName("Gate");
        named.setId(5);
        QVERIFY(named.isValid());
        for (int slot = 0; slot < OmCamera::StreamCount; ++slot) {
            QVERIFY(!named.hasStream(slot));
            QCOMPARE(named.streamSize(slot), QSize(-1, -1));
            QCOMPARE(named.streamId(slot), 0);
        }
    }

    void nullSlotRule()
    {
        OmCamera camera = withSlots({});
        // A size can fill a slot without a URL, but a zero height leaves it null.
        camera.setStreamSize(1, QSize(640, 0));
        QVERIFY(!camera.hasStream(1));
        camera.setStreamSize(1, QSize(640, 480));
        QVERIFY(camera.hasStream(1));
        camera.setStreamUrl(2, "/ld");
        QVERIFY(camera.hasStream(2));
        // Indexes outside the five slots read empty and write nothing.
        camera.setStreamUrl(9, "/x");
        QVERIFY(camera.streamUrl(9).isEmpty());
        QVERIFY(!camera.hasStream(-1));
    }

    void streamFallback_data()
    {
        QTest::addColumn<QList<int>>("filled");
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("chosen");
        QTest::newRow("md for hd") << QList<int>{1} << 0 << 1;
        QTest::newRow("md for ld") << QList<int>{1} << 2 << 1;
        QTest::newRow("ld for hd") << QList<int>{2} << 0 << 2;
        QTest::newRow("ld for md") << QList<int>{2} << 1 << 2;
        QTest::newRow("hd for ld") << QList<int>{0} << 2 << 0;
        // With no slot filled the answer is still an index, not -1: slot 2 for hd and slot 0 for
        // md.
        QTest::newRow("nothing, hd") << QList<int>{} << 0 << 2;
        QTest::newRow("nothing, md") << QList<int>{} << 1 << 0;
        // Slots 3 and 4 have no fallback: with just slot 0 filled, a request for 3 still gives 3.
        QTest::newRow("al even when null") << QList<int>{0} << 3 << 3;
        QTest::newRow("rp even when null") << QList<int>{0} << 4 << 4;
        QTest::newRow("7 as hd") << QList<int>{1} << 7 << 1;
        QTest::newRow("-1 as hd") << QList<int>{0} << -1 << 0;
        QTest::newRow("own slot") << QList<int>{0, 1, 2} << 1 << 1;
    }
    void streamFallback()
    {
        QFETCH(QList<int>, filled);
        QFETCH(int, requested);
        QFETCH(int, chosen);
        const OmCamera camera = withSlots(filled);
        QCOMPARE(camera.availableStreamIndex(requested), chosen);
        QCOMPARE(camera.stream(requested).url, camera.streamUrl(chosen));
    }

    void indexOfStreamId()
    {
        OmCamera camera = withSlots({1, 2});
        camera.setStreamId(0, 7);      // a null slot does not count
        camera.setStreamId(1, 7);
        camera.setStreamId(2, 7);
        // Slots 1 and 2 both carry id 7, and the lower index is returned.
        QCOMPARE(camera.indexOfStreamId(7), 1);
        QCOMPARE(camera.indexOfStreamId(8), -1);
    }

    void ranges()
    {
        OmCamera camera;
        OmCamera::PanTiltRange a;
        a.xMin = -3;
        OmCamera::PanTiltRange b;
        b.xMin = -2;
        camera.setRelativePanTiltRange(a, 3);
        camera.setRelativePanTiltRange(b, 2);
        QCOMPARE(camera.panTiltRange(OmCamera::RelativeMove).xMin, -2);
        QCOMPARE(camera.panTiltRange(5), OmCamera::PanTiltRange());
        QCOMPARE(camera.panTiltRange(OmCamera::AbsoluteMove).xMax, 100);
        QCOMPARE(camera.absolutePanTiltSpace(), 1);

        // The order is now turned round: after a range in space 2, one in space 3 changes neither
        // the number nor the range, so xMin stays -3. Spaces 0 and 1 below do replace it.
        camera.setAbsolutePanTiltRange(a, 2);
        camera.setAbsolutePanTiltRange(b, 3);
        QCOMPARE(camera.absolutePanTiltSpace(), 2);
        QCOMPARE(camera.panTiltRange(OmCamera::AbsoluteMove).xMin, -3);
        camera.setAbsolutePanTiltRange(b, 0);
        QCOMPARE(camera.absolutePanTiltSpace(), 0);
        camera.setAbsolutePanTiltRange(a, 1);
        QCOMPARE(camera.absolutePanTiltSpace(), 1);
        QCOMPARE(camera.panTiltRange(OmCamera::AbsoluteMove).xMin, -3);

        OmCamera::ZoomRange z;
        z.zMax = 9;
        camera.setContinuousZoomRange(z, 2);
        QCOMPARE(camera.zoomRange(OmCamera::ContinuousMove).zMax, 9);
        QCOMPARE(camera.absoluteZoomSpace(), 1);
    }

    void states()
    {
        OmCamera camera;
        camera.setAlarmState(3);
        QVERIFY(camera.isInAlarm() && !camera.isAlarmRecording());
        camera.setAlarmState(2);
        QVERIFY(camera.isInAlarm() && camera.isAlarmRecording());
        camera.setRecordingState(-1);
        QVERIFY(camera.hasRecordingError() && !camera.isRecording());
    }

    void equality()
    {
        OmCamera a = withSlots({0});
        OmCamera b = a;
        // The active tour is left out of equality, so a camera that merely moves to another tour
        // still compares equal.
        b.setActiveTour("t1");
        QCOMPARE(a, b);
        b = a;
        b.setStreamId(0, 3);
        QVERIFY(a != b);
        b = a;
        b.setPositionZ(4);
        QVERIFY(a != b);
        b = a;
        b.setTours({GuardTour("t", "T")});
        QVERIFY(a != b);
    }

    void presets()
    {
        // Order goes by name without regard to case; by character code "Banana" would come before
        // "apple". Names that differ in case alone are equivalent, whatever their ids.
        QVERIFY(Preset("1", "apple") < Preset("2", "Banana"));
        QVERIFY(!(Preset("1", "Same") < Preset("2", "same")));
        QVERIFY(!(Preset("2", "same") < Preset("1", "Same")));
        const QList<Preset> list{Preset("1", "A"), Preset("2", "B"), Preset("2", "C")};
        // Of two presets with the same id the first in the list is found.
        QCOMPARE(findPreset(list, "2").name(), QString("B"));
        QCOMPARE(findPreset({}, "2"), Preset());
    }
};

MODEL_SUITE(TestCamera);

#include "tst_camera.moc"
