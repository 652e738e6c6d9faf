/*
 * Lays out the scale in pixels for one frame. Tick layout picks a step from the table by zoom,
 * starts at a round wall-clock time and appends whole groups until the right edge is passed. It
 * also stores the group size, step, spacing and label format, which sliding the ticks reuses, so a
 * slide needs an earlier layout at the same span and width. Day labels are built afresh on their
 * own and share only the duration-to-pixel conversion.
 */
#include "records/timelinescale.h"

#include "core/utils.h"

#include <QtGlobal>

#include <cmath>

namespace {

constexpr qint64 Second = 1000;
constexpr qint64 Minute = 60 * Second;
constexpr qint64 Hour = 60 * Minute;
constexpr qint64 Day = 24 * Hour;

// Steps of the tick band by the milliseconds that 60 pixels stand for.
struct TickStep
{
    // Inclusive upper bound. Rows must stay in ascending order, because the first one that fits is
    // taken. Each bound equals its row's major step, which keeps labelled ticks about 60 pixels
    // apart or more, and each minor step divides its major.
    qint64 upToMsPer60Px;
    qint64 minor;
    qint64 major;
};

constexpr TickStep tickSteps[] = {
    {15 * Second, 15 * Second, 15 * Second},
    {Minute, 15 * Second, Minute},
    {5 * Minute, Minute, 5 * Minute},
    {15 * Minute, 5 * Minute, 15 * Minute},
    {30 * Minute, 15 * Minute, 30 * Minute},
    {Hour, 30 * Minute, Hour},
    {3 * Hour, Hour, 3 * Hour},
    {6 * Hour, 3 * Hour, 6 * Hour},
    {12 * Hour, 6 * Hour, 12 * Hour},
};

QDateTime shown(const TimelineScale::Frame &frame, const QDateTime &time)
{
    // The instant stays the same; only the clock it is read on changes.
    return frame.utc ? time.toUTC() : time.toTimeZone(frame.zone);
}

// A wall-clock time on a date, in UTC or in the frame's zone.
QDateTime wallClock(const TimelineScale::Frame &frame, const QDate &date, const QTime &time)
{
    return frame.utc ? QDateTime(date, time, Qt::UTC) : QDateTime(date, time, frame.zone);
}

} // namespace

qint64 TimelineScale::spanMsecs(const Frame &frame)
{
    if (!frame.begin.isValid() || !frame.end.isValid())
        return 0;
    return frame.begin.msecsTo(frame.end);
}

qint64 TimelineScale::toPixels(const Frame &frame, qint64 ms)
{
    const qint64 span = spanMsecs(frame);
    if (span < 1 || frame.width < 1)
        return 0;
    // Multiplying first keeps the precision: 15 minutes of an hour on 600 pixels give 150.
    // Negative durations give negative positions, left of the strip.
    return ms * frame.width / span;
}

QString TimelineScale::tickLabel(const Frame &frame, const QDateTime &time) const
{
    return Utils::formatDateTime(shown(frame, time), m_tickFormat);
}

void TimelineScale::computeTicks(const Frame &frame)
{
    m_ticks.clear();
    m_ticksPerMajor = 0;
    m_minorStepMs = 0;
    m_minorSpacing = 0;

    const qint64 span = spanMsecs(frame);
    const int width = frame.width;
    if (span > MaximumTickedSpanMs || width < 1 || span <= 0)
        return;

    // One hour on 600 pixels gives 360000 ms, six minutes, so the 15-minute row is chosen with
    // 5-minute minors. From 10:07 the first tick falls on 10:00 at x = -70, with majors 150 pixels
    // apart.
    const qint64 msPer60Px = span * 60 / width;
    const QDateTime t = shown(frame, frame.begin);
    const int hour = t.time().hour();
    const int minute = t.time().minute();

    qint64 minor = 6 * Hour;
    qint64 major = Day;
    QDate firstDate = t.date();
    QTime firstTime(0, 0);
    bool found = false;
    for (const TickStep &step : tickSteps) {
        if (msPer60Px > step.upToMsPer60Px)
            continue;
        minor = step.minor;
        major = step.major;
        if (major <= Minute)
            firstTime = QTime(hour, minute);
        else if (major < Hour)
            firstTime = QTime(hour, minute - minute % int(major / Minute));
        else
            firstTime = QTime(hour - hour % int(major / Hour), 0);
        found = true;
        break;
    }
    // Past the last row the major step is a day, and ticks start at the midnight after the
    // beginning.
    if (!found)
        firstDate = firstDate.addDays(1);

    // A major step narrower than a pixel (a strip of one or two pixels) gets no ticks: the
    // spacing would divide by zero and the ticks could not slide.
    const qint64 majorPx = width * major / span;
    // The second test also drops ticks when one major step is wider than the strip: 10 seconds on
    // 600 pixels make a 15-second step 900 pixels wide.
    if (majorPx < 1 || width / majorPx == 0)
        return;

    const QDateTime first = wallClock(frame, firstDate, firstTime);
    const qint64 offset = t.msecsTo(first);
    m_ticksPerMajor = int(major / minor);
    m_minorStepMs = minor;
    m_minorSpacing = int(width * minor / span);
    // Set before the loop below, since the labels are made with it.
    m_tickFormat = major < Minute ? QStringLiteral("hh:mm:ss") : QStringLiteral("hh:mm");
    if (frame.utc)
        m_tickFormat += QStringLiteral(" UTC");

    // Only whole groups are added, so the list size stays a multiple of the group size, as sliding
    // expects.
    while (m_ticks.isEmpty() || m_ticks.last().x < width) {
        for (int k = 0; k < m_ticksPerMajor; ++k) {
            const qint64 m = m_ticks.size();
            ScaleEntry entry;
            entry.time = frame.begin.addMSecs(minor * m + offset);
            entry.x = int(toPixels(frame, frame.begin.msecsTo(entry.time)));
            if (k == 0) {
                entry.extent = 8;
                entry.label = tickLabel(frame, entry.time);
            } else {
                entry.extent = 4;
            }
            m_ticks.append(entry);
        }
    }
}

// A positive dx moves the ticks left and opens room on the right; a negative one does the reverse.
// Times stay with their ticks, and only the copies added at the opening edge get new times and
// labels.
void TimelineScale::shiftTicks(const Frame &frame, int dx)
{
    if (m_ticks.isEmpty() || m_ticksPerMajor < 1)
        return;
    const int sign = dx < 0 ? -1 : 1;
    const int width = frame.width;
    const int groupWidth = m_ticksPerMajor * m_minorSpacing;
    const qint64 majorMs = m_minorStepMs * m_ticksPerMajor;
    const int majorPx = int(toPixels(frame, majorMs));

    for (ScaleEntry &entry : m_ticks)
        entry.x -= dx;
    // Puts the edge that needs new ticks at the front, so both directions share the loops below;
    // the order is restored at the end.
    if (dx >= 0)
        std::reverse(m_ticks.begin(), m_ticks.end());

    // Whole groups are added one major step beyond the group at the leading edge; a step that
    // rounds to no pixel at all could never reach the edge.
    if (majorPx >= 1) {
        while (dx >= 0 ? m_ticks.first().x < width + groupWidth : m_ticks.first().x > 0) {
            const QList<ScaleEntry> edgeGroup = m_ticks.mid(0, m_ticksPerMajor);
            for (int j = 0; j < edgeGroup.size(); ++j) {
                ScaleEntry copy = edgeGroup.at(j);
                copy.x += sign * majorPx;
                copy.time = copy.time.addMSecs(sign * majorMs);
                if (!copy.label.isEmpty())
                    copy.label = tickLabel(frame, copy.time);
                // Inserting at j keeps the group's inner order and leaves the newest group in
                // front, where the next pass copies it.
                m_ticks.insert(j, copy);
            }
        }
    }
    // Groups well beyond the other edge go, but one always stays as the source for later copies.
    while (m_ticks.size() > m_ticksPerMajor
           && (dx < 0 ? m_ticks.last().x > width + groupWidth : m_ticks.last().x < -groupWidth)) {
        m_ticks.remove(m_ticks.size() - m_ticksPerMajor, m_ticksPerMajor);
    }

    if (dx >= 0)
        std::reverse(m_ticks.begin(), m_ticks.end());
}

void TimelineScale::computeDayLabels(const Frame &frame, const QString &dayMonthFormat)
{
    m_dayLabels.clear();
    const int width = frame.width;

    if (frame.begin.date() == frame.end.date() || width < 1) {
        ScaleEntry entry;
        const QString format = dayMonthFormat.startsWith(QLatin1String("MM"))
                                   ? QStringLiteral("MMMM d, yyyy")
                                   : QStringLiteral("d MMMM yyyy");
        entry.label = Utils::formatDateTime(shown(frame, frame.begin), format);
        entry.time = frame.begin;
        entry.x = 0;
        entry.extent = width;
        m_dayLabels.append(entry);
        return;
    }

    const QDateTime t = shown(frame, frame.begin);
    const QDateTime nextMidnight = wallClock(frame, t.date().addDays(1), QTime(0, 0));
    // The first block is cut short at the next midnight, so later blocks begin on day boundaries.
    const int firstWidth = int(toPixels(frame, frame.begin.msecsTo(nextMidnight)));

    const qint64 dayPx = toPixels(frame, Day);
    qint64 step = 1;
    qint64 block = dayPx;
    if (dayPx >= 1 && dayPx < 100) {
        // With 30 pixels to a day, step is 3 and a block 90 pixels.
        step = qint64(100.0 / double(dayPx));
        block = dayPx * step;
    } else if (dayPx < 1) {
        // A day narrower than a pixel: as many days per block as make about 100 pixels.
        const double msPerPx = double(spanMsecs(frame)) / width;
        // 1000 days on 500 pixels give two days per pixel, so step is 200 and a block 100 pixels.
        step = qMax<qint64>(1, qint64(std::ceil(100.0 * msPerPx / double(Day))));
        block = toPixels(frame, step * Day);
    }
    // A zero block would keep the loop below from advancing.
    block = qMax<qint64>(block, 1);

    int x = 0;
    int w = firstWidth;
    QDateTime time = frame.begin;
    while (x < width) {
        ScaleEntry entry;
        entry.label = Utils::formatDateTime(shown(frame, time), dayMonthFormat);
        entry.time = time;
        entry.x = x;
        entry.extent = w;
        m_dayLabels.append(entry);
        time = time.addDays(step);
        x += w;
        // The last block is clipped to the strip's right edge.
        w = x + block <= width ? int(block) : width - x;
    }
}
