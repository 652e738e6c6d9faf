/*
 * Pins down how an OmVideo behaves as a value: when it counts as null, when two records are equal,
 * how its times read, and whether it survives being copied around. Records are filled by hand
 * through setParameter, and ServerFixture lends the connection whose time zone from() and to()
 * apply. Two rules run through the tests: a stored parameter is kept as given, and only the
 * accessors convert it. Periods follow the same split between their public fields and their
 * accessors.
 */
#include "exportssuites.h"
#include "serverfixture.h"

#include "model/exports/omvideo.h"

#include <QtTest>

namespace {

// Carries a record through a queued connection, as the managers' signals do.
class Carrier : public QObject
{
    Q_OBJECT

signals:
    void carried(OmVideo video);
};

} // namespace

class TestOmVideo : public QObject
{
    Q_OBJECT

private slots:
    void nullUntilItHoldsSomething()
    {
        QVERIFY(OmVideo().isNull());
        OmVideo withParameter;
        // The value is a null string, so it is the presence of the key, not its content, that ends
        // the null state.
        withParameter.setParameter("comment", QString());
        QVERIFY(!withParameter.isNull());
        ServerFixture fixture;
        QVERIFY(!OmVideo(&fixture.connection).isNull());
        QVERIFY(!OmVideo().exports());
    }

    void equalOnlyToItsOwnCopies()
    {
        ServerFixture fixture;
        OmVideo first(&fixture.connection);
        first.setParameter("cameraId", 12);
        OmVideo second(&fixture.connection);
        second.setParameter("cameraId", 12);
        // Both records have the same connection and the same cameraId, yet differ: they were built
        // separately, and matching parameters alone do not make records equal.
        QVERIFY(first != second);

        OmVideo copy = first;
        QVERIFY(copy == first);
        // Comparing variants has to give the same verdict as comparing the records inside them.
        QVERIFY(QVariant::fromValue(copy) == QVariant::fromValue(first));
        QVERIFY(QVariant::fromValue(second) != QVariant::fromValue(first));
        // Writing to the copy must leave the original alone; a missing key then reads as an
        // invalid QVariant.
        copy.setParameter("comment", "gate");
        QVERIFY(copy != first);
        QCOMPARE(first.parameter("comment"), QVariant());

        OmVideo withPeriod = first;
        withPeriod.setPeriods({OmVideo::Period(&fixture.connection)});
        QVERIFY(withPeriod != first);
        OmVideo withSum = first;
        withSum.setMd5Sums({OmVideo::Md5Sum{"md5", "a.mkv", "abc"}});
        QVERIFY(withSum != first);
    }

    void keyHeldOnce()
    {
        OmVideo video;
        video.setParameter("comment", "first");
        video.setParameter("comment", "second");
        // A second write under the same key replaces the first, so one entry remains.
        QCOMPARE(video.parameters().size(), 1);
        QCOMPARE(video.parameter("comment").toString(), QString("second"));
    }

    void timesShownInTheServerZone()
    {
        ServerFixture fixture;
        fixture.connection.setTimeZone(QTimeZone(2 * 3600));
        OmVideo video(&fixture.connection);
        video.setParameter("from", at(10));
        // Two hours are 7200 seconds, so 10:00 UTC reads as 12:00. The comparison with at(10)
        // still holds because QDateTime compares instants, not wall clocks.
        QCOMPARE(video.from().offsetFromUtc(), 7200);
        QCOMPARE(video.from().time(), QTime(12, 0));
        QCOMPARE(video.from(), at(10));
        // The stored parameter is left as received.
        QCOMPARE(video.parameter("from").toDateTime().time(), QTime(10, 0));
        QVERIFY(video.to().isNull());

        // Without a connection there is no zone to apply, and the time reads as stored, at offset
        // 0.
        OmVideo alone;
        alone.setParameter("from", at(10));
        QCOMPARE(alone.from().time(), QTime(10, 0));
        QCOMPARE(alone.from().offsetFromUtc(), 0);

        OmVideo::Period period(&fixture.connection);
        period.fromTime = at(10);
        QCOMPARE(period.from().time(), QTime(12, 0));
        QCOMPARE(period.fromTime.time(), QTime(10, 0));
    }

    void connectionThatGoesAwayReadsAsNone()
    {
        // Declared outside the inner block so that it outlives the connection it is given there.
        OmVideo video;
        {
            ServerFixture fixture;
            fixture.connection.setTimeZone(QTimeZone(2 * 3600));
            video = OmVideo(&fixture.connection);
            video.setParameter("from", at(10));
        }
        // The record must notice that its connection was destroyed; from() then falls back to the
        // stored 10:00 instead of the shifted 12:00.
        QVERIFY(!video.connection());
        QVERIFY(!video.exports());
        QCOMPARE(video.from().time(), QTime(10, 0));
    }

    void periodsCompareStoredFields()
    {
        ServerFixture fixture;
        fixture.connection.setTimeZone(QTimeZone(3600));
        OmVideo::Period period(&fixture.connection);
        period.fromTime = at(10);
        period.toTime = at(11);
        period.comment = "kept";
        period.cameraId = 3;
        period.type = 'r';
        OmVideo::Period same = period;
        QVERIFY(same == period);
        same.cameraId = 4;
        QVERIFY(same != period);
        same = period;
        same.type = 'a';
        QVERIFY(same != period);
        // The same instant written in another zone is the same stored time.
        same = period;
        // 12:00 at UTC+2 is 10:00 UTC, the instant of at(10); one minute more, as in at(10, 1),
        // makes the periods differ.
        same.fromTime = at(12, 0, 2);
        QVERIFY(same == period);
        same.fromTime = at(10, 1);
        QVERIFY(same != period);
    }

    void travelsInVariantsAndQueuedSignals()
    {
        OmVideo video;
        video.setParameter("cameraId", 7);
        const QVariant variant = QVariant::fromValue(video);
        QCOMPARE(variant.value<OmVideo>(), video);

        Carrier carrier;
        OmVideo received;
        connect(&carrier, &Carrier::carried, &carrier,
                [&received](const OmVideo &v) { received = v; }, Qt::QueuedConnection);
        emit carrier.carried(video);
        // A queued emission only posts an event holding a copy of the record. The slot runs once
        // QTRY_COMPARE spins the event loop, so nothing has been received yet here.
        QVERIFY(received.isNull());
        QTRY_COMPARE(received, video);
    }
};

EXPORTS_SUITE(TestOmVideo);

#include "tst_omvideo.moc"
