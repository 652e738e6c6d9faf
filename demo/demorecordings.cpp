/*
 * Computes what was recorded and when instead of storing it: gaps and periodic alarms follow from
 * the time, the camera id and fixed periods, and the raised alarms alone are kept, in m_raised.
 * isRecorded is the base on which the searches, runs, spans, bars and periodic alarms rest. The
 * history is a window of 24 hours that ends at the clock's present, so it slides between two
 * calls, and a time that was recorded a moment ago can have fallen out of it.
 */
#include "demorecordings.h"

#include <QDateTime>

#include <algorithm>

namespace {

qint64 systemNow()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Keeps the remainder at 0 or above, where C++ gives it the sign of the dividend: -5 over a period
// of 20 gives 15, not -5. Times before an offset thus still land in the right place of their
// period.
qint64 floorMod(qint64 value, qint64 period)
{
    const qint64 rest = value % period;
    return rest < 0 ? rest + period : rest;
}

// Samples per slot of a bar: enough to tell a part of a slot from all of it.
constexpr int Samples = 16;

} // namespace

DemoRecordings::DemoRecordings(const QList<int> &cameraIds, qint64 (*now)())
    : m_cameraIds(cameraIds), m_now(now ? now : systemNow)
{
}

qint64 DemoRecordings::now() const
{
    return m_now();
}

// Each camera has its gaps and alarms at times of its own, so the bars of a mosaic differ.
qint64 DemoRecordings::gapOffset(int cameraId) const
{
    // Camera 4 has its gaps 68 minutes into the period; camera 11 comes to 187 minutes, which
    // wraps to 7.
    return floorMod(qint64(cameraId) * 17 * 60 * 1000, GapPeriodMs);
}

qint64 DemoRecordings::alarmOffset(int cameraId) const
{
    return floorMod(qint64(cameraId) * 3 * 60 * 1000, AlarmPeriodMs);
}

bool DemoRecordings::isRecorded(int cameraId, qint64 time) const
{
    if (time < firstRecorded() || time >= now())
        return false;
    if (cameraId == m_continuous)
        return true;
    // The gap is the first 6 minutes of a three-hour period counted from the camera's offset; the
    // rest of the period is recorded.
    return floorMod(time - gapOffset(cameraId), GapPeriodMs) >= GapMs;
}

bool DemoRecordings::isAlarm(int cameraId, qint64 time) const
{
    if (!isRecorded(cameraId, time))
        return false;
    if (floorMod(time - alarmOffset(cameraId), AlarmPeriodMs) < AlarmMs)
        return true;
    return std::any_of(m_raised.begin(), m_raised.end(), [&](const Alarm &alarm) {
        return alarm.cameraId == cameraId && time >= alarm.time && time < alarm.time + alarm.length;
    });
}

qint64 DemoRecordings::nextRecorded(int cameraId, qint64 time, int direction) const
{
    if (time < firstRecorded())
        return direction > 0 ? nextRecorded(cameraId, firstRecorded(), direction) : -1;
    if (time >= now())
        return direction < 0 ? nextRecorded(cameraId, now() - 1, direction) : -1;
    if (isRecorded(cameraId, time))
        return time;
    // Two minutes into a gap, forward gives the first millisecond after it, 4 minutes on, and
    // backward the last one before it, 2 minutes and 1 ms ago. Either can lie outside the history,
    // hence the check of the target.
    const qint64 intoGap = floorMod(time - gapOffset(cameraId), GapPeriodMs);
    const qint64 target = direction > 0 ? time - intoGap + GapMs : time - intoGap - 1;
    return isRecorded(cameraId, target) ? target : -1;
}

qint64 DemoRecordings::recordedRun(int cameraId, qint64 time, int direction) const
{
    if (!isRecorded(cameraId, time))
        return 0;
    if (cameraId == m_continuous)
        return direction > 0 ? now() - time : time - firstRecorded() + 1;
    const qint64 intoPeriod = floorMod(time - gapOffset(cameraId), GapPeriodMs);
    if (direction > 0)
        return std::min(GapPeriodMs - intoPeriod, now() - time);
    // A backward run counts the millisecond at `time` itself: 10 minutes into the period, 6 of
    // them gap, leave 4 minutes and 1 ms.
    return std::min(intoPeriod - GapMs + 1, time - firstRecorded() + 1);
}

QList<DemoRecordings::Span> DemoRecordings::recordedSpans(int cameraId, qint64 from, qint64 to) const
{
    QList<Span> spans;
    for (qint64 time = nextRecorded(cameraId, from, 1); time >= 0 && time < to;
         time = nextRecorded(cameraId, time, 1)) {
        const qint64 length = std::min(recordedRun(cameraId, time, 1), to - time);
        // The clock moves between the calls, so the start of the history may have passed `time`
        // and left a run of 0; no empty span is added then.
        if (length <= 0)
            break;
        spans.append({time, length});
        time += length;
    }
    return spans;
}

template<typename Covered>
QByteArray DemoRecordings::bar(qint64 from, qint64 to, int slotCount, Covered covered) const
{
    QByteArray letters(std::max(0, slotCount), 'A');
    if (slotCount <= 0 || to <= from)
        return letters;
    const double slotMs = double(to - from) / slotCount;
    for (int slot = 0; slot < slotCount; ++slot) {
        int hits = 0;
        // The samples sit in the middle of sixteenths: a slot of 1600 ms is asked at 50, 150 and
        // so on up to 1550 ms. Eight hits give the letter 'I'.
        for (int sample = 0; sample < Samples; ++sample)
            hits += covered(from + qint64(slotMs * (slot + (sample + 0.5) / Samples))) ? 1 : 0;
        if (hits == Samples)
            letters[slot] = 'S';
        else if (hits > 0)
            letters[slot] = char('A' + std::max(1, hits));
    }
    return letters;
}

QByteArray DemoRecordings::regularBar(int cameraId, qint64 from, qint64 to, int slotCount) const
{
    return bar(from, to, slotCount, [&](qint64 time) { return isRecorded(cameraId, time); });
}

QByteArray DemoRecordings::alarmBar(int cameraId, qint64 from, qint64 to, int slotCount) const
{
    return bar(from, to, slotCount, [&](qint64 time) { return isAlarm(cameraId, time); });
}

QList<DemoRecordings::Alarm> DemoRecordings::alarms(qint64 from, qint64 to, int cameraId) const
{
    from = std::max(from, firstRecorded());
    to = std::min(to, now());
    QList<Alarm> found;
    for (const Alarm &alarm : m_raised) {
        if ((cameraId == 0 || alarm.cameraId == cameraId) && alarm.time >= from && alarm.time < to)
            found.append(alarm);
    }
    const auto periodic = [&](int id) {
        const qint64 offset = alarmOffset(id);
        // Starts at the period's alarm at or before `from`; the check below drops it when it lies
        // before. An alarm that would start in a gap is left out too.
        for (qint64 time = from - floorMod(from - offset, AlarmPeriodMs); time < to; time += AlarmPeriodMs) {
            if (time >= from && isRecorded(id, time))
                found.append({id, time, AlarmMs});
        }
    };
    if (cameraId != 0) {
        periodic(cameraId);
    } else {
        for (int id : m_cameraIds)
            periodic(id);
    }
    std::sort(found.begin(), found.end(), [](const Alarm &a, const Alarm &b) {
        return a.time != b.time ? a.time > b.time : a.cameraId < b.cameraId;
    });
    return found;
}

void DemoRecordings::addAlarm(const Alarm &alarm)
{
    m_raised.append(alarm);
    trimRaised();
}

bool DemoRecordings::acknowledge(int cameraId, qint64 time)
{
    for (Alarm &alarm : m_raised) {
        if (alarm.cameraId == cameraId && alarm.time == time) {
            alarm.acknowledged = true;
            return true;
        }
    }
    return false;
}

void DemoRecordings::setRaised(const QList<Alarm> &alarms)
{
    m_raised = alarms;
    std::stable_sort(m_raised.begin(), m_raised.end(),
                     [](const Alarm &a, const Alarm &b) { return a.time < b.time; });
    trimRaised();
}

void DemoRecordings::trimRaised()
{
    // Alarms older than the recorded history have no recording left to show.
    const qint64 first = firstRecorded();
    m_raised.erase(std::remove_if(m_raised.begin(), m_raised.end(),
                                  [first](const Alarm &alarm) { return alarm.time < first; }),
                   m_raised.end());
    // Cuts from the front, so the oldest go first as long as the list is in time order. setRaised
    // sorts for this; addAlarm relies on its caller to add the newest last.
    if (m_raised.size() > MaxRaised)
        m_raised.erase(m_raised.begin(), m_raised.end() - MaxRaised);
}
