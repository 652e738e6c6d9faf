#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QTimer>

#include <algorithm>

// Conditions that replace fixed waits: once they hold, whatever the code under test was going to
// do has been done, so "nothing else happened" can be checked at once.
namespace SettledWaits {

// Whether none of the object's timers with that interval is running: for a player's coalescing
// timers, every command the calls so far make has been written; for its reconnection timer, no
// reconnection is pending.
inline bool noTimerRunning(const QObject *owner, int interval)
{
    const QList<QTimer *> timers = owner->findChildren<QTimer *>();
    return std::none_of(timers.cbegin(), timers.cend(), [interval](const QTimer *timer) {
        return timer->isActive() && timer->interval() == interval;
    });
}

// Whether every answer to the requests of a connection has been handled: replies are released
// once their handler has run.
inline bool answersHandled(const QObject *connection)
{
    return connection->findChildren<QNetworkReply *>().isEmpty();
}

} // namespace SettledWaits
