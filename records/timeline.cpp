/*
 * Draws a time interval as a strip of bars with a tick scale, a cursor and a hover pointer, and
 * lets the operator pan, zoom and move the cursor. The interval's span and the widget's width turn
 * times into pixels and back. A new interval passes through changeInterval, which checks it,
 * records the old one and marks the bars stale and the scale dirty for the next paintEvent. At
 * intervalChangedByUser the bars are emptied, and the strip stays pale until setBar delivers new
 * ones. Painting also sets the cursor's hit area, which the mouse code reads.
 */
#include "records/timeline.h"

#include "profiles/profilesettings.h"
#include "records/cursortimeformat.h"
#include "records/playbacksettings.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cstdlib>

namespace {

const QColor backgroundColour(0x47, 0x47, 0x47);
const QColor barsAreaColour(0x36, 0x36, 0x36);
const QColor regularColour(0x7E, 0xD3, 0x21);
const QColor alarmColour(0xD0, 0x01, 0x1B);
const QColor indexColour(0x00, 0xB7, 0xFF);
const QColor fullMarkColour(0xFF, 0x90, 0x00);
const QColor marksColour(0x99, 0x00, 0xFF);
const QColor handleColour(0x95, 0xC3, 0xC2);
const QColor textColour(0xEE, 0xEE, 0xEE);
const QColor pointerColour(255, 165, 0, 153);
const QColor selectionColour(0, 0, 255, 50);

// Copied by position into Metrics by applyMetrics, so both tables need the same six values in the
// same order.
constexpr int fullMetrics[] = {36, 11, 11, 8, 2, 4};
constexpr int compactMetrics[] = {25, 7, 7, 5, 1, 2};

qint64 absMs(qint64 value)
{
    return value < 0 ? -value : value;
}

} // namespace

Timeline::Timeline(QWidget *parent)
    : QWidget(parent)
    , m_zone(QTimeZone::utc())
    , m_locale(PlaybackSettings::dateLocale())
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    m_begin = now.addSecs(-3600);
    m_end = now;
    m_cursor = now.addSecs(-1800);
    setFullSize(true);

    // Without tracking, moves would arrive only with a button held, and there would be no hover
    // pointer.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);

    m_pointerTimer.setSingleShot(true);
    m_pointerTimer.setInterval(100);
    connect(&m_pointerTimer, &QTimer::timeout, this, &Timeline::onPointerTimeout);
    // Connected first, so that the bars are emptied before outside slots run; one of those may
    // already deliver new bars.
    connect(this, &Timeline::intervalChangedByUser, this, &Timeline::clearBars);

    m_menu = new QMenu(this);
    m_zoomAction = m_menu->addAction(tr("Zoom in"), this, &Timeline::zoomToSelection);
    m_backAction = m_menu->addAction(tr("Back to previous interval"), this, &Timeline::backToPreviousInterval);
    m_tripleAction = m_menu->addAction(tr("Tripler the current interval"), this, &Timeline::tripleInterval);

    updateHoverFormat();
    if (ProfileSettings *profile = PlaybackSettings::profile())
        connect(profile, &ProfileSettings::dateFormatCursorTimeLineChanged, this, &Timeline::updateHoverFormat);
}

// Conversions ------------------------------------------------------------------------------------

qint64 Timeline::spanMsecs() const
{
    // Zero stands for an unusable interval; toPixels and the wheel check for it before they divide
    // by the span.
    if (!m_begin.isValid() || !m_end.isValid())
        return 0;
    return m_begin.msecsTo(m_end);
}

qint64 Timeline::toMsecs(int px) const
{
    // A strip without width stands for no time at all.
    if (width() < 1)
        return 0;
    // Multiplied before dividing, in 64 bits, to keep the fraction: with an hour on 1200 pixels,
    // 300 px gives 3600000 * 300 / 1200 = 900000 ms, a quarter of an hour.
    return spanMsecs() * px / width();
}

qint64 Timeline::toPixels(qint64 ms) const
{
    const qint64 span = spanMsecs();
    if (span < 1)
        return 0;
    return ms * width() / span;
}

int Timeline::xOf(const QDateTime &time) const
{
    return int(toPixels(m_begin.msecsTo(time)));
}

// Interval, cursor and pointer -------------------------------------------------------------------

Timeline::Change Timeline::changeInterval(const QDateTime &begin, const QDateTime &end, bool byUser)
{
    // Nothing is touched until the checks are passed. Moves under a second on both ends are no
    // change, unless the time display was switched; an interval has to last a second at least, so
    // that 999 ms is refused and 1000 ms taken; and its span may not exceed MaximumSpanMs.
    Change change;
    if (!begin.isValid() || !end.isValid())
        return change;
    const qint64 beginMove = absMs(m_begin.msecsTo(begin));
    const qint64 endMove = absMs(m_end.msecsTo(end));
    if (beginMove <= 999 && endMove <= 999 && !m_utcChanged)
        return change;
    if (end.addSecs(-1) < begin)
        return change;
    if (begin.msecsTo(end) > MaximumSpanMs)
        return change;
    // More than a second on either end goes into the history; a change of exactly 1000 ms is taken
    // but not recorded. The oldest pairs drop out beyond HistoryLimit.
    if (beginMove > 1000 || endMove > 1000) {
        m_history.append(qMakePair(m_begin, m_end));
        change.recorded = true;
    }
    while (m_history.size() > HistoryLimit)
        m_history.removeFirst();

    m_begin = begin;
    m_end = end;
    m_barsStale = true;
    m_layoutDirty = true;
    // A UTC switch lets one unchanged interval through, so that the scale is drawn again.
    m_utcChanged = false;
    // The cursor may lie outside the new interval and is pulled to its nearer end, without a
    // signal.
    m_cursor = clamped(m_cursor);
    change.accepted = true;
    if (byUser)
        emit intervalChangedByUser(m_begin, m_end);
    update();
    return change;
}

QDateTime Timeline::clamped(const QDateTime &time) const
{
    if (time < m_begin)
        return m_begin;
    if (time > m_end)
        return m_end;
    return time;
}

void Timeline::setInterval(const QDateTime &begin, const QDateTime &end)
{
    changeInterval(begin, end, false);
}

void Timeline::moveCursor(const QDateTime &time, bool byUser)
{
    // While the operator drags the cursor, the player's positions wait for the release.
    QDateTime &target = (m_draggingCursor && !byUser) ? m_pendingCursor : m_cursor;
    // Clamped when parked as well; mouseReleaseEvent copies the parked time into m_cursor without
    // another check.
    target = clamped(time);
    if (byUser)
        emit cursorMovedByUser(m_cursor);
    update();
}

void Timeline::setCursorTime(const QDateTime &time)
{
    moveCursor(time, false);
}

void Timeline::movePointer(const QDateTime &time, bool byUser)
{
    m_pointer = time;
    if (byUser)
        emit pointerMovedByUser(m_pointer);
    update();
}

void Timeline::setPointerTime(const QDateTime &time)
{
    movePointer(time, false);
}

void Timeline::clearPointer()
{
    movePointer(QDateTime(), true);
}

void Timeline::onPointerTimeout()
{
    // Polls every 100 ms while the mouse is over the widget, and so finds out that it has left
    // even if no further move event comes.
    if (rect().contains(mapFromGlobal(QCursor::pos())))
        m_pointerTimer.start();
    else
        clearPointer();
}

// Bars and flags ---------------------------------------------------------------------------------

PlayerBar Timeline::bar(int type) const
{
    return m_bars[qBound(0, type, 2)];
}

// One new bar of any type ends the stale state for all three and drops the pan offset, so the data
// handed in has to match the interval as it is now.
void Timeline::setBar(int type, const PlayerBar &bar)
{
    m_bars[qBound(0, type, 2)] = bar;
    m_barsStale = false;
    m_panOffset = 0;
    update();
}

void Timeline::clearBars()
{
    for (PlayerBar &bar : m_bars)
        bar.clear();
}

void Timeline::setCurrentBar(int type)
{
    m_currentBar = type;
}

// Modes 0, 1 and 2 keep the cursor and pointer flags of the mode before. An unknown number is
// stored but changes no flag.
void Timeline::setDisplayMode(int mode)
{
    m_displayMode = mode;
    switch (mode) {
    case 0:
    case 1:
        setFullSize(true);
        m_bandsVisible = true;
        break;
    case 2:
        setFullSize(false);
        m_bandsVisible = false;
        break;
    case 3:
        setFullSize(true);
        m_bandsVisible = true;
        m_cursorVisible = true;
        m_pointerVisible = true;
        break;
    case 4:
        setFullSize(false);
        m_bandsVisible = true;
        m_cursorVisible = false;
        m_pointerVisible = false;
        break;
    case 5:
        setFullSize(true);
        m_bandsVisible = true;
        m_cursorVisible = false;
        m_pointerVisible = true;
        break;
    case 6:
        setFullSize(false);
        m_bandsVisible = true;
        m_cursorVisible = true;
        m_pointerVisible = true;
        break;
    default:
        break;
    }
    updateGeometry();
}

// Besides the metrics, this decides whether the mouse is taken: without full size, presses are
// ignored and hovering sets no pointer.
void Timeline::setFullSize(bool fullSize)
{
    m_fullSize = fullSize;
    applyMetrics();
}

// A low timeline draws its bars in the compact metrics and still takes the operator's input.
void Timeline::applyMetrics()
{
    const int *values = m_fullSize && !m_lowRoom ? fullMetrics : compactMetrics;
    m_metrics = Metrics{values[0], values[1], values[2], values[3], values[4], values[5]};
}

void Timeline::setBandsVisible(bool visible)
{
    m_bandsVisible = visible;
}

void Timeline::setLowRoom(bool low)
{
    if (m_lowRoom == low)
        return;
    m_lowRoom = low;
    applyMetrics();
    update();
    updateGeometry();
}

void Timeline::setCursorVisible(bool visible)
{
    m_cursorVisible = visible;
}

void Timeline::setPointerVisible(bool visible)
{
    m_pointerVisible = visible;
}

void Timeline::setTimeZone(const QTimeZone &zone)
{
    m_zone = zone;
}

void Timeline::setUtc(bool utc)
{
    // Raises the flag that lets changeInterval take the same interval once more, which marks the
    // scale for a new layout.
    m_utcChanged = utc != m_utc;
    m_utc = utc;
}

void Timeline::setMetadataMode(bool on)
{
    m_metadataMode = on;
}

void Timeline::setMarks(const QList<QDateTime> &marks)
{
    m_marks = marks;
    update();
}

// Operator actions -------------------------------------------------------------------------------

void Timeline::handleShiftPress(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Shift || event->modifiers() != Qt::ShiftModifier || !m_pointer.isValid())
        return;
    // The hit area is four pixels from cx - 2 to cx + 1, so left + width / 2 is the cursor's x
    // again. With the cursor at 300 and the pointer at 420 the selection starts at 300 and is 120
    // wide.
    const int centre = m_cursorHit.left() + m_cursorHit.width() / 2;
    const int px = xOf(m_pointer);
    m_selection = QRect(qMin(px, centre), m_cursorHit.top(), std::abs(centre - px), height());
    update();
}

void Timeline::handleShiftRelease(QKeyEvent *)
{
}

void Timeline::zoomToSelection()
{
    // QRect::right() is left + width - 1: for 120 pixels from 300 it is 419, so one is added to
    // reach 420. Both times are worked out before changeInterval moves m_begin.
    const QDateTime begin = m_begin.addMSecs(toMsecs(m_selection.left()));
    const QDateTime end = m_begin.addMSecs(toMsecs(m_selection.right() + 1));
    m_selection = QRect();
    changeInterval(begin, end, true);
}

void Timeline::backToPreviousInterval()
{
    if (m_history.isEmpty())
        return;
    // The pair is consumed first, so that a full history loses nothing to the change; the
    // interval being left is recorded like any other change and taken out again.
    const QPair<QDateTime, QDateTime> previous = m_history.takeLast();
    // The recorded flag tells whether changeInterval has appended the interval being left;
    // removing without asking could take out an older pair.
    if (changeInterval(previous.first, previous.second, true).recorded)
        m_history.removeLast();
}

void Timeline::tripleInterval()
{
    // An hour from 12:00 to 13:00 becomes 11:00 to 14:00. changeInterval refuses the step when
    // three spans exceed MaximumSpanMs.
    const qint64 span = spanMsecs();
    changeInterval(m_begin.addMSecs(-span), m_end.addMSecs(span), true);
}

void Timeline::pan(int dx)
{
    // A positive dx moves on in time: dragging from x 500 to 480 gives 20, which at an hour on
    // 1200 pixels is a minute. The bars keep their old data and are drawn 20 pixels further left.
    const qint64 ms = toMsecs(dx);
    changeInterval(m_begin.addMSecs(ms), m_end.addMSecs(ms), true);
    m_scale.shiftTicks(frame(), dx);
    // The ticks have just been shifted, so the layout that changeInterval asked for is called off;
    // the day labels are computed here instead.
    m_layoutDirty = false;
    m_panOffset -= dx;
    computeDayLabels();
    update();
}

void Timeline::runContextMenu(const QPoint &globalPos)
{
    const bool selectionValid = m_selection.isValid();
    m_zoomAction->setEnabled(selectionValid);
    m_backAction->setEnabled(!selectionValid && !m_history.isEmpty());
    m_tripleAction->setEnabled(true);
    // The cell may be replaced while the menu is open (a mosaic changing level): the timeline is
    // then gone and must not be touched.
    const QPointer<Timeline> self(this);
    m_menu->exec(globalPos);
    if (!self)
        return;
    QTimer::singleShot(1000, this, [this] { setFocus(Qt::OtherFocusReason); });
}

// A press position of (0, 0) stands for no button held, which is what mouseMoveEvent tests.
void Timeline::resetMouseState()
{
    m_pressPos = QPoint(0, 0);
    m_lastPos = QPoint(0, 0);
    m_draggingCursor = false;
    m_panned = false;
    setCursor(Qt::ArrowCursor);
}

// Events -----------------------------------------------------------------------------------------

void Timeline::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const bool pressed = m_pressPos != QPoint(0, 0);
    // Hovering. Over the cursor's handle the pointer is taken away and m_onCursorHandle set, from
    // which the next press knows whether to drag the cursor or to pan.
    if (!pressed && m_fullSize) {
        if (m_cursorHit.contains(pos)) {
            m_onCursorHandle = true;
            movePointer(QDateTime(), true);
            setCursor(Qt::OpenHandCursor);
        } else {
            m_onCursorHandle = false;
            movePointer(m_begin.addMSecs(toMsecs(pos.x())), true);
            setCursor(Qt::ArrowCursor);
        }
        if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) {
            const int centre = m_cursorHit.left() + m_cursorHit.width() / 2;
            m_selection = QRect(qMin(pos.x(), centre), m_cursorHit.top(), std::abs(centre - pos.x()), height());
        } else {
            m_selection = QRect();
        }
        update();
    } else if (pressed && pos.x() != m_lastPos.x()) {
        if (m_draggingCursor) {
            moveCursor(m_begin.addMSecs(toMsecs(pos.x())), true);
        } else {
            emit timeLineIsMoving();
            // The pan signals once, at the release.
            const bool blocked = blockSignals(true);
            // With signals blocked clearBars does not run either, so the old bars stay, pale, and
            // follow the mouse until the release.
            pan(m_lastPos.x() - pos.x());
            m_panned = true;
            blockSignals(blocked);
        }
    }
    if (pressed)
        m_lastPos = pos;
    m_pointerTimer.start();
}

void Timeline::mousePressEvent(QMouseEvent *event)
{
    if (!m_fullSize) {
        event->ignore();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_pressPos = m_lastPos = event->position().toPoint();
        if (m_onCursorHandle) {
            // Emptied so that the release does not jump to a position left over from an earlier
            // drag.
            m_pendingCursor = QDateTime();
            m_draggingCursor = true;
            setCursor(Qt::ClosedHandCursor);
        }
    } else if (event->button() == Qt::RightButton) {
        runContextMenu(event->globalPosition().toPoint());
    }
}

void Timeline::mouseReleaseEvent(QMouseEvent *event)
{
    // Three endings: a drag of the handle takes the player position that waited, if there is one;
    // a pan sends the signal held back so far; a plain click moves the cursor to the clicked time.
    if (m_onCursorHandle) {
        if (m_pendingCursor.isValid())
            m_cursor = m_pendingCursor;
    } else if (m_panned) {
        emit intervalChangedByUser(m_begin, m_end);
    } else if (m_fullSize && event->button() == Qt::LeftButton) {
        moveCursor(m_begin.addMSecs(toMsecs(event->position().toPoint().x())), true);
    }
    resetMouseState();
}

void Timeline::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A disabled widget gets no mouse release, so a drag under way has to be ended here.
    if (event->type() == QEvent::EnabledChange)
        resetMouseState();
}

void Timeline::wheelEvent(QWheelEvent *event)
{
    if (m_displayMode == 2 || m_displayMode == 6) {
        QWidget::wheelEvent(event);
        return;
    }
    // The animation runs from 0 to a tenth of the span, and each step is worked out from the
    // interval and the cursor's share at the start, so that rounding does not add up. An hour with
    // the cursor halfway ends with begin and end 180000 ms further in, at 54 minutes; turning the
    // other way widens it.
    const qint64 span = spanMsecs();
    if (span <= 0)
        return;
    const QDateTime begin0 = m_begin;
    const QDateTime end0 = m_end;
    const qint64 direction = event->angleDelta().y() >= 0 ? 1 : -1;
    // Held as a double: a tenth of a long interval does not fit the 32 bits of an int.
    const double endValue = double(direction * (span / 10));
    const double cursorPercent = double(m_begin.msecsTo(m_cursor)) * 100.0 / double(span);

    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(endValue);
    animation->setDuration(250);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this, animation, begin0, end0, cursorPercent](const QVariant &value) {
                wheelStep(animation, value.toDouble(), begin0, end0, cursorPercent);
            });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    event->accept();
}

void Timeline::wheelStep(QVariantAnimation *animation, double value, const QDateTime &begin0,
                         const QDateTime &end0, double cursorPercent)
{
    const double lastValue = animation->endValue().toDouble();
    const bool last = animation->currentValue().toDouble() == lastValue;
    const QPair<qint64, qint64> moves = wheelMoves(value, cursorPercent, last);
    movePointer(QDateTime(), true);
    if (!last) {
        // A step that comes within a second of the target on both ends would leave the last
        // step too small to be taken, and the zoom would end short of it: such a step waits.
        const QPair<qint64, qint64> target = wheelMoves(lastValue, cursorPercent, true);
        if (absMs(moves.first - target.first) <= 999 && absMs(moves.second - target.second) <= 999)
            return;
    }
    changeInterval(begin0.addMSecs(moves.first), end0.addMSecs(moves.second), true);
}

QPair<qint64, qint64> Timeline::wheelMoves(double value, double cursorPercent, bool last)
{
    // Ctrl alone makes the zoom four times larger: two fifths of the span instead of a tenth. The
    // key is read at each step.
    if (QGuiApplication::keyboardModifiers() == Qt::ControlModifier)
        value *= 4;
    // The move is shared out by the cursor's place, so that the cursor keeps its x: at 25 % the
    // begin takes a quarter and the end three quarters. 5 seconds with the cursor halfway give 250
    // ms a side; as the last step this is below a second, the factor is 4, and 3 seconds remain.
    qint64 beginMove = qint64(value * cursorPercent / 100.0);
    qint64 endMove = qint64(-value * (100.0 - cursorPercent) / 100.0);
    if (last) {
        // The last step moves the nearer end by a full second at least, so that a short interval
        // still zooms. With the cursor on an end only the other end moves, and that one counts.
        qint64 smaller = qMin(absMs(beginMove), absMs(endMove));
        if (smaller == 0)
            smaller = qMax(absMs(beginMove), absMs(endMove));
        if (smaller >= 1 && smaller <= 999) {
            const double factor = 1000.0 / double(smaller);
            beginMove = qint64(double(beginMove) * factor);
            endMove = qint64(double(endMove) * factor);
        }
    }
    return {beginMove, endMove};
}

void Timeline::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_layoutDirty = true;
    update();
}

// Scale and painting -----------------------------------------------------------------------------

void Timeline::updateHoverFormat()
{
    m_dayMonthFormat = CursorTimeFormat::dayMonth();
    m_pointerFormat = CursorTimeFormat::pointer();
}

TimelineScale::Frame Timeline::frame() const
{
    return TimelineScale::Frame{m_begin, m_end, width(), m_zone, m_utc};
}

void Timeline::computeTicks()
{
    m_scale.computeTicks(frame());
}

void Timeline::computeDayLabels()
{
    m_scale.computeDayLabels(frame(), m_dayMonthFormat);
}

double Timeline::scale() const
{
    return PlaybackSettings::fontScale();
}

// At scale 1 with bands shown, the days take y 15 to 34, the ticks start at 34 and the bars at 62.
// Each area is placed from the bottom of the one above, so a change here moves the rest.
QRect Timeline::dayBand() const
{
    // Above the bands, the hover label's room; a low timeline shows no label and keeps none.
    return QRect(0, m_lowRoom ? 0 : 15, width(), bandsShown() ? int(20 * scale()) : 0);
}

QRect Timeline::tickBand() const
{
    return QRect(0, dayBand().bottom(), width(), bandsShown() ? int(25 * scale()) : 0);
}

QRect Timeline::barsArea() const
{
    return QRect(0, tickBand().bottom() + 4, width(), int(m_metrics.barsArea * scale()));
}

QSize Timeline::sizeHint() const
{
    // The heights must follow dayBand, tickBand and barsArea, or the fixed height would cut the
    // bars off. The width asked for is the present one.
    const double s = scale();
    const int bands = bandsShown() ? int(20 * s) + int(25 * s) : 0;
    return QSize(width(), dayBand().top() + bands + int(m_metrics.barsArea * s) + (m_lowRoom ? 0 : 4));
}

void Timeline::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    // Layout is put off to here, so that several changes between two paints cost one computation.
    if (m_layoutDirty) {
        m_layoutDirty = false;
        computeTicks();
        computeDayLabels();
    }
    if (!isEnabled())
        painter.setOpacity(0.8);
    painter.fillRect(rect(), backgroundColour);
    paintBars(painter);
    paintTicks(painter);
    paintDayBand(painter);
    paintCursorAndPointer(painter);
    if (m_selection.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(selectionColour);
        painter.drawRect(m_selection);
    }
}

void Timeline::paintBars(QPainter &painter)
{
    const double s = scale();
    const QRect area = barsArea();
    const int off = m_panOffset;
    const QRect alarmRect(QPoint(area.left() + off, area.top()),
                          QSize(area.width(), int(m_metrics.alarmBar * s)));
    const QRect regularRect(QPoint(area.left() + off, int((m_metrics.alarmBar + m_metrics.barGap) * s + area.top())),
                            QSize(area.width(), int(m_metrics.regularBar * s)));
    const QRect indexRect(QPoint(area.left() + off, area.top() - 20), QPoint(area.right() + off, area.bottom()));

    painter.save();
    // Pale while the bars wait for data of the new interval; restore() below ends the opacity.
    if (m_barsStale)
        painter.setOpacity(0.2);
    painter.fillRect(area, barsAreaColour);
    paintBar(painter, m_bars[0], regularRect, regularColour, true);
    paintBar(painter, m_bars[1], alarmRect, alarmColour, true);
    paintBar(painter, m_bars[2], indexRect, indexColour, false);

    // The strip runs from the first to the last mark, so the list has to be in order of time.
    if (!m_marks.isEmpty() && !m_marks.first().isNull() && !m_marks.last().isNull()) {
        const int stripHeight = int(m_metrics.strip * s);
        const int stripGap = int(m_metrics.stripGap * s);
        const int y0 = int((regularRect.bottom() + 1) + m_metrics.stripGap * s);
        painter.fillRect(QRect(QPoint(xOf(m_marks.first()), y0), QPoint(xOf(m_marks.last()) - 1, y0 + stripHeight - 1)),
                         marksColour);
        for (const QDateTime &mark : qAsConst(m_marks)) {
            const int x = xOf(mark);
            painter.fillRect(QRect(QPoint(x - 1, regularRect.top()),
                                   QPoint(x, regularRect.bottom() + stripHeight + stripGap)),
                             marksColour);
        }
    }
    painter.restore();
}

void Timeline::paintBar(QPainter &painter, const PlayerBar &bar, const QRect &rect, const QColor &colour,
                        bool fullHeight)
{
    const double s = scale();
    const qint64 n = bar.size();
    const qint64 w = rect.width();
    const int h = rect.height();
    const int stripHeight = int(m_metrics.strip * s);
    int i = 0;
    while (i < n) {
        if (!bar.hasData(i)) {
            ++i;
            continue;
        }
        // The whole run is drawn with the height and flags of its first slot; runLength has to be
        // at least 1, or the loop would stand still.
        const int run = bar.runLength(i);
        const int barHeight = fullHeight ? h : bar.heightAt(i, h);
        // Both divisions round up. With 100 pixels from x 0 for 30 slots, a run of 2 from slot 1
        // covers 4 to 3 + 7 = 10, and the next from slot 3 starts at 10: runs may overlap by a
        // pixel but leave no gap, and a short one still gets a pixel.
        const int x1 = int(rect.left() + (w * i + n - 1) / n);
        const int x2 = int(x1 - 1 + (w * run + n - 1) / n);
        painter.fillRect(QRect(QPoint(x1, rect.bottom() + 1 - barHeight), QPoint(x2, rect.bottom())), colour);
        if (bar.isLower(i) && !m_metadataMode) {
            const int y = int(m_metrics.stripGap * s + rect.bottom() + 1);
            painter.fillRect(QRect(QPoint(x1, y), QPoint(x2, y + stripHeight - 1)), indexColour);
        }
        if (bar.isFull(i))
            painter.fillRect(QRect(QPoint(x1, rect.bottom() + 1 - stripHeight), QPoint(x2, rect.bottom())),
                             fullMarkColour);
        i += run;
    }
}

void Timeline::paintTicks(QPainter &painter)
{
    if (!bandsShown())
        return;
    const QRect band = tickBand();
    painter.save();
    QFont font;
    font.setPixelSize(int(12 * scale()));
    painter.setFont(font);
    painter.setPen(textColour);
    const QFontMetrics metrics(font);
    for (const ScaleEntry &tick : m_scale.ticks()) {
        if (!tick.label.isEmpty()) {
            const int advance = metrics.horizontalAdvance(tick.label);
            painter.drawText(QPoint(tick.x - advance / 2, band.top() + tick.extent + metrics.height()), tick.label);
        }
        painter.drawLine(QPoint(tick.x, band.top()), QPoint(tick.x, band.top() + tick.extent));
    }
    painter.drawLine(QPoint(band.left(), band.top()), QPoint(band.right(), band.top()));
    painter.restore();
}

void Timeline::paintDayBand(QPainter &painter)
{
    if (!bandsShown())
        return;
    const QRect band = dayBand();
    painter.save();
    QFont font;
    font.setPixelSize(int(12 * scale()));
    painter.setFont(font);
    painter.setPen(textColour);
    const QList<ScaleEntry> &labels = m_scale.dayLabels();
    for (int i = 0; i < labels.size(); ++i) {
        const ScaleEntry &entry = labels.at(i);
        if (entry.label.isEmpty())
            continue;
        const QRect block(QPoint(entry.x, band.top()), QPoint(entry.x + entry.extent - 1, band.bottom() - 2));
        // The index counts entries without a label too, so the shading goes by position in the
        // list.
        if (i % 2 == 0)
            painter.fillRect(block, backgroundColour.darker(125));
        painter.drawText(block, Qt::AlignHCenter | Qt::AlignVCenter, entry.label);
    }
    painter.restore();
}

void Timeline::paintCursorAndPointer(QPainter &painter)
{
    if (!m_cursorVisible) {
        // A cursor that is not drawn cannot be grabbed either.
        m_cursorHit = QRect();
    }
    if (!m_cursorVisible && !m_pointerVisible)
        return;
    const double s = scale();
    const int w = width();
    const int bottom = height() - 1;
    const int cx = xOf(m_cursor);
    // The drawn handle is 8 pixels wide and kept inside the widget: at a width of 800, a cursor at
    // 798 would start it at 794, and 792 is used.
    const int hx = cx - 4 > w - 8 ? w - 8 : qMax(cx - 4, 0);
    const QRect area = barsArea();

    if (m_cursorVisible) {
        int top = 0;
        int handleHeight = 0;
        switch (m_currentBar) {
        case 1:
            top = int(area.top() - 2 * s);
            handleHeight = int((m_metrics.alarmBar + 4) * s);
            break;
        case 2:
            top = int((m_metrics.barGap + m_metrics.alarmBar + m_metrics.regularBar + m_metrics.stripGap - 2) * s
                      + area.top());
            handleHeight = int((m_metrics.strip + 4) * s);
            break;
        default:
            top = int((m_metrics.alarmBar + m_metrics.barGap - 2) * s + area.top());
            handleHeight = int((m_metrics.regularBar + 4) * s);
            break;
        }
        painter.fillRect(QRect(QPoint(hx + 3, 0), QPoint(hx + 4, bottom)), Qt::white);
        const QRect handle(hx, top, 8, handleHeight);
        painter.fillRect(handle, handleColour);
        painter.save();
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(handle);
        painter.restore();
        // Follows the cursor's true x and not the shifted handle; the mouse and selection code
        // take the centre from it.
        m_cursorHit = QRect(QPoint(cx - 2, 0), QPoint(cx + 1, bottom));
    }

    if (m_pointerVisible && m_pointer.isValid()) {
        const int px = xOf(m_pointer);
        const QRect pointer(QPoint(px - 2, 0), QPoint(px + 1, bottom));
        // Within three pixels of the cursor the pointer is left out with its label.
        if (pointer.intersects(m_cursorHit))
            return;
        if (bandsShown()) {
            const QString text = m_utc
                                     ? m_locale.toString(m_pointer.toUTC(), m_pointerFormat + QStringLiteral(" UTC"))
                                     : m_locale.toString(m_pointer.toTimeZone(m_zone), m_pointerFormat);
            const QSize size = painter.fontMetrics().size(Qt::TextSingleLine, text);
            QRect label(QPoint(px + 2, 0), size);
            // No room on the right: the label ends just left of the pointer, which begins at px -
            // 2.
            if (label.right() > w - 1)
                label.moveRight(px - 3);
            painter.fillRect(label, pointerColour);
            painter.setPen(textColour);
            painter.drawText(QRectF(label), text);
        }
        painter.fillRect(pointer, pointerColour);
    }
}
