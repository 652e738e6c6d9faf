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

void FrameClock::requestPaint(QWidget *widget)
{
    if (std::find(m_pending.begin(), m_pending.end(), widget) == m_pending.end())
        m_pending.emplace_back(widget);
    if (m_timer.isActive())
        return;
    const qint64 sinceTick = m_origin.elapsed() % m_tickMs;
    m_timer.start(int(m_tickMs - sinceTick));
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
