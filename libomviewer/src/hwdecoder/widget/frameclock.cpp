#include "frameclock.h"

#include <QCoreApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

FrameClock::FrameClock(QWidget *window) : QObject(window)
{
    setObjectName(QStringLiteral("FrameClock"));
    const QScreen *screen = window->screen();
    const double refresh = screen ? screen->refreshRate() : 0.0;
    if (refresh > 0)
        m_tickMs = std::max(MinTickMs, int(std::lround(1000.0 / refresh)));
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FrameClock::onTick);
    m_origin.start();
}

QEvent::Type FrameClock::drawAheadEvent()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

FrameClock *FrameClock::of(QWidget *widget)
{
    QWidget *window = widget->window();
    if (auto *clock = window->findChild<FrameClock *>(QStringLiteral("FrameClock"),
                                                      Qt::FindDirectChildrenOnly))
        return clock;
    return new FrameClock(window);
}

void FrameClock::requestPaint(QWidget *widget, int lateMs)
{
    if (std::find(m_pending.begin(), m_pending.end(), widget) == m_pending.end())
        m_pending.emplace_back(widget);
    // The first tick after the paint was due. A request that comes after that tick (its timer
    // was held up by a long pass or a stalled paint) is served at once: left for the next tick,
    // the late viewers would join the pass of the others and make it longer, which holds their
    // timers up again, and the window would stay at every other tick.
    const qint64 now = m_origin.elapsed();
    const qint64 dueAt = now - std::max(0, lateMs);
    const qint64 tickAt = (dueAt / m_tickMs + 1) * m_tickMs;
    const int delay = int(std::max<qint64>(0, tickAt - now));
    if (!m_timer.isActive() || delay < m_timer.remainingTime())
        m_timer.start(delay);
}

void FrameClock::onTick()
{
    // Taken first: a paint that asks again belongs to the next tick.
    std::vector<QPointer<QWidget>> due;
    due.swap(m_pending);
    for (const QPointer<QWidget> &widget : due) {
        QEvent drawAhead(drawAheadEvent());
        if (widget)
            QCoreApplication::sendEvent(widget, &drawAhead);
    }
    for (const QPointer<QWidget> &widget : due) {
        if (widget)
            widget->update();
    }
}
