#pragma once

#include <QByteArray>
#include <QList>

// What the demo cameras have recorded: the last 24 hours before now, continuous but for a gap of
// a few minutes every three hours, with alarm spans every twenty minutes and the alarms the
// server raises while it runs. Times are milliseconds since the epoch; the spans follow the
// clock, so a restarted server tells the same past.
class DemoRecordings
{
public:
    static constexpr qint64 HistoryMs = 24 * 3600 * 1000LL;
    static constexpr qint64 GapPeriodMs = 3 * 3600 * 1000LL;
    static constexpr qint64 GapMs = 6 * 60 * 1000LL;
    static constexpr qint64 AlarmPeriodMs = 20 * 60 * 1000LL;
    static constexpr qint64 AlarmMs = 30 * 1000LL;

    // How an alarm is acknowledged, in the words of the control channel's alarm lines.
    enum Acknowledgement { NoRecord = 0, ByHand = 1, Automatic = 2 };
    // The alarms the server raised that it keeps, the newest ones.
    static constexpr int MaxRaised = 2000;

    struct Alarm
    {
        int cameraId = 0;
        qint64 time = 0;
        qint64 length = 0;
        int acknowledgement = Automatic;
        bool acknowledged = false; // by an operator, for an alarm acknowledged by hand
    };

    // The cameras whose alarms the whole history lists; `now` stands for the clock in tests,
    // by default the system's.
    explicit DemoRecordings(const QList<int> &cameraIds, qint64 (*now)() = nullptr);

    // A camera that records without gaps: the one that raises alarms while the server runs, so
    // that each of its alarms has a recorded picture whatever the time of day.
    void setContinuous(int cameraId) { m_continuous = cameraId; }

    qint64 now() const;
    qint64 firstRecorded() const { return now() - HistoryMs; }
    bool isRecorded(int cameraId, qint64 time) const;
    bool isAlarm(int cameraId, qint64 time) const;
    // Where playback that reaches `time` goes on: `time` itself when it is recorded, else the
    // end (forward) or the start (backward) of the gap it falls in; -1 past the recordings.
    qint64 nextRecorded(int cameraId, qint64 time, int direction) const;
    // How long from `time` the recording goes on without a gap in that direction.
    qint64 recordedRun(int cameraId, qint64 time, int direction) const;
    struct Span
    {
        qint64 start = 0;
        qint64 length = 0;
    };
    // The recorded parts of [from, to), in time order.
    QList<Span> recordedSpans(int cameraId, qint64 from, qint64 to) const;

    // A timeline bar of `slotCount` letters over [from, to): "A" for nothing, "B" to "Q" for a part
    // of the slot, "S" for all of it.
    QByteArray regularBar(int cameraId, qint64 from, qint64 to, int slotCount) const;
    QByteArray alarmBar(int cameraId, qint64 from, qint64 to, int slotCount) const;

    // The alarms that start in [from, to), newest first, of one camera (0: every camera).
    QList<Alarm> alarms(qint64 from, qint64 to, int cameraId = 0) const;
    // An alarm the server raised while running.
    void addAlarm(const Alarm &alarm);
    // An operator acknowledged the camera's alarm that started at `time`; false when the server
    // raised no such alarm.
    bool acknowledge(int cameraId, qint64 time);
    // The raised alarms, oldest first: those of the recorded history, at most MaxRaised.
    QList<Alarm> raised() const { return m_raised; }
    void setRaised(const QList<Alarm> &alarms);

private:
    qint64 gapOffset(int cameraId) const;
    qint64 alarmOffset(int cameraId) const;
    template<typename Covered>
    QByteArray bar(qint64 from, qint64 to, int slotCount, Covered covered) const;
    void trimRaised();

    QList<int> m_cameraIds;
    qint64 (*m_now)();
    int m_continuous = 0;
    QList<Alarm> m_raised;
};
