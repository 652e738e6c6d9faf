#pragma once

#include "records/scaleentry.h"

#include <QList>
#include <QTimeZone>

// The two lists of the records timeline's scale for one interval on a strip of a given width:
// the ticks (groups of G entries, the first of each group a labelled major tick) and the day
// labels. During a pan the ticks slide and grow group by group instead of being recomputed.
class TimelineScale
{
public:
    // Longest interval that still gets ticks.
    static constexpr qint64 MaximumTickedSpanMs = 259200000;

    // Where and how the scale is laid out.
    struct Frame
    {
        QDateTime begin;
        QDateTime end;
        int width = 0;
        QTimeZone zone;
        bool utc = false;
    };

    void computeTicks(const Frame &frame);
    void shiftTicks(const Frame &frame, int dx);
    void computeDayLabels(const Frame &frame, const QString &dayMonthFormat);

    const QList<ScaleEntry> &ticks() const { return m_ticks; }
    const QList<ScaleEntry> &dayLabels() const { return m_dayLabels; }
    int ticksPerMajor() const { return m_ticksPerMajor; }
    qint64 minorStepMs() const { return m_minorStepMs; }
    int minorSpacing() const { return m_minorSpacing; }

    static qint64 spanMsecs(const Frame &frame);
    // Pixels for a duration; 0 for an empty interval or a strip without width.
    static qint64 toPixels(const Frame &frame, qint64 ms);

private:
    QString tickLabel(const Frame &frame, const QDateTime &time) const;

    QList<ScaleEntry> m_ticks;
    QList<ScaleEntry> m_dayLabels;
    int m_ticksPerMajor = 0;
    qint64 m_minorStepMs = 0;
    int m_minorSpacing = 0;
    QString m_tickFormat;
};
