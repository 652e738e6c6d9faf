#include "connection/serverclock.h"

#include <algorithm>

qint64 ServerClock::read(qint64 sentMs, qint64 receivedMs, qint64 serverMs)
{
    // The server's clock stood between serverMs and the end of that second at some moment
    // between the request and the answer.
    const qint64 low = std::min(sentMs, receivedMs) - serverMs - (ResolutionMs - 1);
    const qint64 high = receivedMs - serverMs;
    if (m_read && low <= m_high && high >= m_low) {
        m_low = std::max(m_low, low);
        m_high = std::min(m_high, high);
    } else {
        m_low = low;
        m_high = high;
        m_read = true;
    }
    if (m_low <= 0 && m_high >= 0)
        return 0;
    return m_low + (m_high - m_low) / 2;
}
