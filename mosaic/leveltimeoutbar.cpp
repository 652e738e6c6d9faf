/*
 * Paints a progress strip driven by a repeating timer that only prompts repaints; a separate
 * elapsed clock measures the time, so late ticks do not add up to an error. setDuration() comes
 * first, then start(); each tick copies the clock into m_elapsed, which paintEvent() turns into a
 * width.
 */
#include "mosaic/leveltimeoutbar.h"

#include <QPainter>

#include <algorithm>
#include <limits>

LevelTimeoutBar::LevelTimeoutBar(QWidget *parent) : QWidget(parent), m_timer(this)
{
    setFixedHeight(2);
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &LevelTimeoutBar::onTick);
}

void LevelTimeoutBar::setDuration(qint64 milliseconds)
{
    m_duration = std::clamp<qint64>(milliseconds, 0, MaxDuration);
    if (m_timer.isActive())
        stop();
}

void LevelTimeoutBar::start()
{
    stop();
    if (m_duration <= 0)
        return;
    // One repaint per pixel of progress, never more often than every 10 ms; a bar not laid out
    // yet counts as one pixel wide.
    const qint64 perPixel = m_duration / std::max(width(), 1);
    // 10 s on a bar 500 pixels wide ticks every 20 ms.
    m_timer.setInterval(int(std::clamp<qint64>(perPixel, MinInterval, std::numeric_limits<int>::max())));
    m_timer.start();
    m_clock.restart();
    update();
}

void LevelTimeoutBar::stop()
{
    m_timer.stop();
    m_elapsed = 0;
    update();
}

void LevelTimeoutBar::setRunning(bool running)
{
    if (running)
        start();
    else
        stop();
}

void LevelTimeoutBar::onTick()
{
    m_elapsed = m_clock.elapsed();
    if (m_elapsed < m_duration) {
        update();
        return;
    }
    // Stopped before the signal, so that a slot can set the next duration and start the bar again
    // at once.
    stop();
    emit timeout();
    update();
}

void LevelTimeoutBar::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    if (m_duration <= 0)
        return;
    const qint64 done = std::min(m_elapsed, m_duration);
    // 2500 of 10000 ms on 300 pixels fill 75; the product can exceed 32 bits.
    const int filled = int(qint64(width()) * done / m_duration);
    painter.fillRect(QRect(0, 0, filled, height()), palette().color(QPalette::WindowText));
}
