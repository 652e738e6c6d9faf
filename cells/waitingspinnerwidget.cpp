/*
 * Paints a ring of rounded lines whose brightest line moves on by one at each timer tick, with a
 * fading trail behind it. start() and stop() set m_spinning, but the timer runs only while the
 * widget is also visible, which followVisibility decides after each show, hide, start or stop. The
 * setters recompute the fixed size or the tick interval that depends on them. On request the
 * spinner centres itself on its parent and disables the parent while it spins.
 */
#include "cells/waitingspinnerwidget.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// The smallest speed kept: below it the interval would overflow.
constexpr double MinimumRevolutionsPerSecond = 0.001;

} // namespace

WaitingSpinnerWidget::WaitingSpinnerWidget(QWidget *parent, bool centreOnParent, bool disableParent)
    : QWidget(parent), m_timer(new QTimer(this)), m_centreOnParent(centreOnParent), m_disableParent(disableParent)
{
    connect(m_timer, &QTimer::timeout, this, &WaitingSpinnerWidget::rotate);
    updateSize();
    updateTimer();
    hide();
}

void WaitingSpinnerWidget::setColour(const QColor &colour)
{
    m_colour = colour;
}

void WaitingSpinnerWidget::setRoundness(double roundness)
{
    // Used as a percentage by drawRoundedRect with Qt::RelativeSize, hence the range 0 to 100.
    m_roundness = std::clamp(roundness, 0.0, 100.0);
}

void WaitingSpinnerWidget::setMinimumOpacity(double percent)
{
    m_minimumOpacity = percent;
}

void WaitingSpinnerWidget::setTrailPercentage(double percent)
{
    m_trailPercentage = percent;
}

void WaitingSpinnerWidget::setRevolutionsPerSecond(double revolutionsPerSecond)
{
    m_revolutionsPerSecond = std::max(revolutionsPerSecond, MinimumRevolutionsPerSecond);
    updateTimer();
}

void WaitingSpinnerWidget::setLineCount(int lineCount)
{
    // The count is a divisor in timerInterval and paintEvent, so it must not reach 0. The counter
    // restarts because its old value may lie beyond the new last line.
    m_lineCount = std::max(lineCount, 1);
    m_counter = 0;
    updateTimer();
}

void WaitingSpinnerWidget::setLineLength(int length)
{
    m_lineLength = length;
    updateSize();
}

void WaitingSpinnerWidget::setLineWidth(int width)
{
    m_lineWidth = width;
    updateSize();
}

void WaitingSpinnerWidget::setInnerRadius(int radius)
{
    m_innerRadius = radius;
    updateSize();
}

int WaitingSpinnerWidget::timerInterval() const
{
    // One revolution takes one tick per line: 12 lines at 1.5 revolutions per second give 1000 /
    // 18, cut to 55 ms.
    return int(1000.0 / (m_lineCount * m_revolutionsPerSecond));
}

void WaitingSpinnerWidget::start()
{
    centre();
    // The trail starts again from line 0 unless it was already turning.
    if (!m_spinning)
        m_counter = 0;
    // Set before show(), so that the show event already finds the spinner turning. The
    // followVisibility call at the end covers a widget that was visible before, for which show()
    // sends no event.
    m_spinning = true;
    show();
    if (parentWidget() && m_disableParent)
        parentWidget()->setEnabled(false);
    followVisibility();
}

void WaitingSpinnerWidget::stop()
{
    m_spinning = false;
    m_counter = 0;
    hide();
    if (parentWidget() && m_disableParent)
        parentWidget()->setEnabled(true);
    followVisibility();
}

bool WaitingSpinnerWidget::isTicking() const
{
    // Tells whether the timer runs, not whether start() was called: a started spinner in a hidden
    // tab is not ticking.
    return m_timer->isActive();
}

void WaitingSpinnerWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followVisibility();
}

// Also sent when an ancestor is hidden (a tab left, a cell's box put away, a window closed).
void WaitingSpinnerWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    followVisibility();
}

void WaitingSpinnerWidget::followVisibility()
{
    // isVisible() is also false when an ancestor is hidden. The counter is left alone, so the
    // trail goes on from where it stood. The isActive() checks keep a repeated start() from
    // restarting the current interval.
    const bool seen = m_spinning && isVisible();
    if (seen && !m_timer->isActive())
        m_timer->start();
    else if (!seen && m_timer->isActive())
        m_timer->stop();
}

void WaitingSpinnerWidget::rotate()
{
    ++m_counter;
    if (m_counter >= m_lineCount)
        m_counter = 0;
    update();
}

QColor WaitingSpinnerWidget::lineColour(int index) const
{
    // Counts how many ticks ago the line was the brightest, wrapping round the ring: with 12
    // lines, counter 2 and index 11, -9 becomes 3.
    int distance = m_counter - index;
    if (distance < 0)
        distance += m_lineCount;
    if (distance == 0)
        return m_colour;
    const int threshold = int(std::ceil((m_lineCount - 1) * m_trailPercentage / 100.0));
    const double minimumAlpha = m_minimumOpacity / 100.0;
    QColor colour = m_colour;
    if (distance > threshold) {
        colour.setAlphaF(float(minimumAlpha));
        return colour;
    }
    const double alpha = m_colour.alphaF();
    // Fades linearly towards the minimum. With 12 lines and a 50 percent trail the threshold is
    // ceil(5.5) = 6; from alpha 1 to a minimum of 0.1, distance 3 gives 1 - 3 * 0.9 / 7, about
    // 0.61. Dividing by threshold + 1 keeps the last trail line, about 0.23, above the minimum.
    const double faded = alpha - distance * (alpha - minimumAlpha) / (threshold + 1);
    colour.setAlphaF(float(std::clamp(faded, 0.0, 1.0)));
    return colour;
}

void WaitingSpinnerWidget::paintEvent(QPaintEvent *)
{
    // Repeated at each paint so the spinner follows a parent resized while it turns.
    centre();
    QPainter painter(this);
    painter.fillRect(rect(), Qt::transparent);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    if (m_counter >= m_lineCount)
        m_counter = 0;
    const int centre = m_innerRadius + m_lineLength;
    for (int i = 0; i < m_lineCount; ++i) {
        // Each line starts from the unrotated coordinates; without save and restore the rotations
        // would add up.
        painter.save();
        painter.translate(centre, centre);
        painter.rotate(i * 360.0 / m_lineCount);
        painter.translate(m_innerRadius, 0);
        painter.setBrush(lineColour(i));
        painter.drawRoundedRect(QRect(0, -(m_lineWidth / 2), m_lineLength, m_lineWidth), m_roundness,
                                m_roundness, Qt::RelativeSize);
        painter.restore();
    }
}

void WaitingSpinnerWidget::updateSize()
{
    // Room for two opposite lines and the hole between them: radius 10 and length 10 give a side
    // of 40.
    const int side = 2 * (m_innerRadius + m_lineLength);
    setFixedSize(side, side);
}

void WaitingSpinnerWidget::updateTimer()
{
    m_timer->setInterval(timerInterval());
}

void WaitingSpinnerWidget::centre()
{
    if (parentWidget() && m_centreOnParent)
        move(parentWidget()->width() / 2 - width() / 2, parentWidget()->height() / 2 - height() / 2);
}
