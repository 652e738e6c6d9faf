#pragma once

#include "hwdecoder/omviewer.h"

#include <atomic>

// The rule of a cell's stream after it failed or ended: tried again after the stream back-off's
// waits while its server's session stands, and not at all while the session is being tried
// again, when it waits for the session and goes at once once it is back. Set on the GUI thread,
// read by the stream's thread.
class StreamRetryGate : public RetryGate
{
public:
    int64_t pauseMicros(int failures) const override;
    bool isHeld() const override { return m_held; }
    void setHeld(bool held) { m_held = held; }

private:
    std::atomic<bool> m_held{false};
};
