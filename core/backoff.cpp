/*
 * Computes retry waits: the capped doubling first, then the random spread.
 */
#include "core/backoff.h"

#include <QRandomGenerator>

#include <algorithm>

int Backoff::nominalMs(Policy policy, int failures)
{
    qint64 wait = policy.firstMs;
    // Stopping at the cap keeps long failure series from overflowing: 1000, 2000, 4000, 8000, then
    // 10000 for Session.
    for (int i = 1; i < failures && wait < policy.capMs; ++i)
        wait *= 2;
    return int(std::min<qint64>(wait, policy.capMs));
}

int Backoff::delayMs(Policy policy, int failures)
{
    const int nominal = nominalMs(policy, failures);
    // A nominal 1000 gives 800 to 1200; the spread follows the cap, so 10000 can become 12000.
    const int spread = nominal * SpreadPercent / 100;
    // The global generator may be used from every thread.
    return nominal - spread + int(QRandomGenerator::global()->bounded(2 * spread + 1));
}

int Backoff::next()
{
    ++m_failures;
    return delayMs(m_policy, m_failures);
}
