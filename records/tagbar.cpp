/*
 * Lays tags out on a strip by a linear scale between the interval's two ends, and finds tags by
 * time. Tags are sorted, then filtered into the list that painting and searching both read; period
 * counts replace them when set instead. A tag covers a capture window centred on its time, whose
 * length depends on the interval and the strip's width, so both must be set before a search. The
 * searches remember the neighbours they found and try them first on the next call, then fall back
 * on a bisection.
 */
#include "records/tagbar.h"

#include <QCursor>
#include <QDebug>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

TagBar::TagBar(QWidget *parent)
    : QWidget(parent)
{
    qRegisterMetaType<TagModel>("TagModel");
    m_colors.insert(TagModel::Alarm, QColor(0xD0, 0x01, 0x1B));
    m_colors.insert(TagModel::Snapshot, QColor(0x9A, 0x16, 0xC1));
    // Without tracking, move events come only while a button is held, and resting the mouse would
    // show nothing.
    setAttribute(Qt::WA_MouseTracking);
    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setInterval(200);
    connect(&m_hoverTimer, &QTimer::timeout, this, &TagBar::showTagUnderCursor);
}

// Conversions ------------------------------------------------------------------------------------

qint64 TagBar::spanMsecs() const
{
    if (!m_begin.isValid() || !m_end.isValid())
        return 0;
    return m_begin.msecsTo(m_end);
}

// Multiplies before dividing to keep the integer precision: 60000 ms on a 600 pixel strip of one
// hour is 60000 * 600 / 3600000 = 10. An invalid, empty or reversed interval gives 0.
qint64 TagBar::toPixels(qint64 ms) const
{
    const qint64 span = spanMsecs();
    if (span < 1)
        return 0;
    return ms * width() / span;
}

qint64 TagBar::toMsecs(int px) const
{
    // A strip without width stands for no time at all.
    if (width() < 1)
        return 0;
    return spanMsecs() * px / width();
}

void TagBar::updateCaptureWindow()
{
    // The window is 4000 ms unless that spans fewer than 4 pixels; then it is the time 4 pixels
    // stand for. One hour on 900 pixels: 4000 * 900 / 3600000 gives 1, so the window becomes
    // 3600000 * 4 / 900 = 16000 ms. The searches use the widened window too.
    m_captureWindow = toPixels(4000) > 3 ? 4000 : int(toMsecs(4));
}

// Content ----------------------------------------------------------------------------------------

void TagBar::setInterval(const QDateTime &begin, const QDateTime &end)
{
    m_begin = begin;
    m_end = end;
    updateCaptureWindow();
}

void TagBar::setTags(const QList<TagModel> &tags)
{
    m_allTags = tags;
    // The searches rely on this order, and applyFilter keeps it.
    std::sort(m_allTags.begin(), m_allTags.end(),
              [](const TagModel &a, const TagModel &b) { return a.time < b.time; });
    m_counts.clear();
    applyFilter();
}

void TagBar::setTagCounts(const QList<TagCount> &counts)
{
    // Tags and counts exclude each other. The indices may go stale here, because each search
    // handles an empty list before using them.
    m_allTags.clear();
    m_tags.clear();
    m_counts = counts;
    update();
}

void TagBar::setFilter(int mask)
{
    m_filter = mask;
    applyFilter();
}

void TagBar::applyFilter()
{
    // Rebuilt from the full list, so a wider mask brings tags back. The indices pointed into the
    // old list and are dropped with it.
    m_tags.clear();
    for (const TagModel &tag : qAsConst(m_allTags)) {
        if (tag.type & m_filter)
            m_tags.append(tag);
    }
    m_previous = m_current = m_next = -1;
    update();
}

void TagBar::setColors(const QMap<int, QColor> &colors)
{
    // The keys matter too: paintEvent draws one column of counts for each key, in ascending order.
    m_colors = colors;
}

// Searches ---------------------------------------------------------------------------------------

bool TagBar::isBefore(const QDateTime &time, int index) const
{
    return time < m_tags.at(index).time.addMSecs(-halfWindow());
}

bool TagBar::isAfter(const QDateTime &time, int index) const
{
    return m_tags.at(index).time.addMSecs(halfWindow()) < time;
}

bool TagBar::isIn(const QDateTime &time, int index) const
{
    // Both ends belong to the window: with 4000 ms, a tag at 10:00:02 holds the times from
    // 10:00:00 to 10:00:04.
    return !isBefore(time, index) && !isAfter(time, index);
}

TagModel TagBar::tagAt(int index) const
{
    return index >= 0 && index < m_tags.size() ? m_tags.at(index) : TagModel();
}

void TagBar::logIndices(bool found) const
{
    qDebug().nospace() << "found=" << (found ? "true" : "false") << " m_previous=" << m_previous
                       << " m_current=" << m_current << " m_next=" << m_next;
}

void TagBar::locate(const QDateTime &time, int &previous, int &current, int &next) const
{
    // Where windows overlap, the first one tested wins: the first tag, then the last, then the
    // bisection's probes.
    previous = current = next = -1;
    const int n = int(m_tags.size());
    if (n > 0) {
        if (isBefore(time, 0)) {
            next = 0;
        } else if (isIn(time, 0)) {
            current = 0;
            if (n > 1)
                next = 1;
        } else if (n == 1) {
            previous = 0;
        } else {
            const int last = n - 1;
            if (isAfter(time, last)) {
                previous = last;
            } else if (isIn(time, last)) {
                current = last;
                previous = n - 2;
            } else if (n == 2) {
                previous = 0;
                next = 1;
            } else {
                // The time lies after lo and before hi.
                int lo = 0;
                int hi = last;
                // The middle g equals lo only once hi is lo + 1, which ends the search in a gap. A
                // hit is neither lo nor hi, so it has a neighbour on both sides. With tags at 0,
                // 10, 20, 30 and 40 s, windows of 4 s and a time of 25 s: g = 2 moves lo to 2, g =
                // 3 moves hi to 3, and g = 2 again gives previous 2 and next 3.
                for (;;) {
                    const int g = (lo + hi) / 2;
                    if (isIn(time, g)) {
                        current = g;
                        previous = g - 1;
                        next = g + 1;
                        break;
                    }
                    if (isAfter(time, g)) {
                        if (g == lo) {
                            previous = lo;
                            next = hi;
                            break;
                        }
                        lo = g;
                    } else {
                        hi = g;
                    }
                }
            }
        }
    }
    qDebug().nospace() << "previous=" << previous << "  current=" << current << "  next=" << next;
}

TagModel TagBar::currentTag(const QDateTime &time)
{
    const int n = int(m_tags.size());
    qDebug() << "TagBar::currentTag : size=" << n;
    if (n == 0) {
        m_previous = m_current = m_next = -1;
        return TagModel();
    }

    bool found = false;
    const auto advance = [this, n] {
        m_current = m_next;
        m_previous = m_next - 1;
        m_next = m_next + 1 < n ? m_next + 1 : -1;
    };
    // The remembered indices serve only with a neighbour on both sides; at either end of the list,
    // or after a filter change, locate does the work.
    if (m_previous >= 0 && m_next >= 0 && m_previous < n && m_next < n && m_current < n) {
        if (isBefore(time, m_previous) || isAfter(time, m_next)) {
            found = false;
        } else if (isIn(time, m_previous)) {
            // One step back: previous 2 and next 4 around current 3 become 1 and 3 around 2.
            // m_previous changes last, as the others are taken from it.
            m_current = m_previous;
            m_next = m_previous + 1;
            m_previous = m_previous - 1;
            found = true;
        } else if (m_current < 0) {
            if (!isBefore(time, m_next))
                advance();
            found = true;
        } else if (isBefore(time, m_current)) {
            m_next = m_current;
            m_current = -1;
            found = true;
        } else if (isIn(time, m_current)) {
            found = true;
        } else if (isBefore(time, m_next)) {
            m_previous = m_current;
            m_current = -1;
            found = true;
        } else {
            advance();
            found = true;
        }
    }
    logIndices(found);
    if (!found)
        locate(time, m_previous, m_current, m_next);
    return tagAt(m_current);
}

TagModel TagBar::previousTag(const QDateTime &time)
{
    const int n = int(m_tags.size());
    qDebug() << "TagBar::previousTag : size=" << n;
    m_current = -1;
    m_next = -1;
    if (n == 0) {
        m_previous = -1;
        return TagModel();
    }
    // The old m_previous is a hint, good while the time is past its window but not past the
    // following one. A time inside the window of tag 3 answers tag 2 and notes 3 as current.
    if (m_previous >= 0 && m_previous < n && isAfter(time, m_previous)) {
        bool found = true;
        if (m_previous < n - 1) {
            const int following = m_previous + 1;
            if (isAfter(time, following)) {
                found = false;
            } else if (isBefore(time, following)) {
                m_next = following;
            } else {
                m_current = following;
                if (m_previous < n - 2)
                    m_next = m_previous + 2;
            }
        }
        logIndices(found);
        if (found)
            return tagAt(m_previous);
    }
    locate(time, m_previous, m_current, m_next);
    return tagAt(m_previous);
}

TagModel TagBar::nextTag(const QDateTime &time)
{
    const int n = int(m_tags.size());
    qDebug() << "TagBar::nextTag : size=" << n;
    m_current = -1;
    m_previous = -1;
    if (n == 0) {
        m_next = -1;
        return TagModel();
    }
    if (m_next >= 0 && m_next < n && isBefore(time, m_next)) {
        bool found = true;
        if (m_next >= 1) {
            const int preceding = m_next - 1;
            // At the very start of the preceding window the hint is dropped as well; locate, which
            // counts that instant as inside, then settles it.
            if (time <= m_tags.at(preceding).time.addMSecs(-halfWindow())) {
                found = false;
            } else if (isAfter(time, preceding)) {
                m_previous = preceding;
            } else {
                m_current = preceding;
                if (m_next >= 2)
                    m_previous = m_next - 2;
            }
        }
        logIndices(found);
        if (found)
            return tagAt(m_next);
    }
    locate(time, m_previous, m_current, m_next);
    return tagAt(m_next);
}

// Events -----------------------------------------------------------------------------------------

void TagBar::mouseMoveEvent(QMouseEvent *event)
{
    // Each move restarts the timer, so it fires only after the mouse has rested for its whole
    // interval.
    if (!m_tags.isEmpty())
        m_hoverTimer.start();
    QWidget::mouseMoveEvent(event);
}

void TagBar::showTagUnderCursor()
{
    const int x = mapFromGlobal(QCursor::pos()).x();
    const QDateTime time = m_begin.addMSecs(toMsecs(x));
    // Local indices keep hovering from disturbing those the searches remember.
    int previous = -1;
    int current = -1;
    int next = -1;
    locate(time, previous, current, next);
    if (current >= 0)
        emit tagToShow(m_tags.at(current));
}

void TagBar::showEvent(QShowEvent *event)
{
    updateCaptureWindow();
    QWidget::showEvent(event);
}

void TagBar::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    const int h = height();
    if (!m_tags.isEmpty()) {
        const int w = int(toPixels(m_captureWindow));
        const int half = w / 2;
        for (const TagModel &tag : qAsConst(m_tags)) {
            const int x = int(toPixels(m_begin.msecsTo(tag.time.addMSecs(-halfWindow()))));
            // QRect includes both corner points, hence the - 1: x = 100 and w = 10 fill pixels 100
            // to 109, with the white centre line on 104 and 105.
            painter.fillRect(QRect(QPoint(x, 0), QPoint(x + w - 1, h - 1)), m_colors.value(tag.type, Qt::gray));
            if (w > 8)
                painter.fillRect(QRect(QPoint(x + half - 1, 0), QPoint(x + half, h - 1)), Qt::white);
        }
    }
    if (!m_counts.isEmpty()) {
        QFont font = painter.font();
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        const QList<int> keys = m_colors.keys();
        const int k = int(keys.size());
        for (const TagCount &count : qAsConst(m_counts)) {
            if (!count.hasCounts() || k == 0)
                continue;
            const int x = int(toPixels(m_begin.msecsTo(count.from)));
            const int w = int(toPixels(count.from.msecsTo(count.to)));
            for (int i = 0; i < k; ++i) {
                const int key = keys.at(i);
                painter.setPen(m_colors.value(key));
                // The period is split into k equal columns: x = 50, w = 100 and k = 2 give 50 to
                // 99 and 100 to 149.
                const int left = x + i * w / k;
                const QRect rect(QPoint(left, 0), QPoint(left + w / k - 1, h - 1));
                painter.drawText(rect, Qt::AlignCenter, QString::number(count.counts.value(key, 0)));
            }
        }
    }
}
