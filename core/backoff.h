#pragma once

// The wait before something that failed is tried again: a first wait, doubled with each failure
// in a row up to a cap, and spread at random by up to a fifth either way, so that the clients of
// a site that lost their server do not all come back to it at the same moment. A success starts
// the series again from the first wait. A plain value; the delays may be asked from any thread.
class Backoff
{
public:
    struct Policy
    {
        int firstMs;
        int capMs;
    };
    // A server's session: its login is tried again after 1 s, doubling up to 10 s.
    static constexpr Policy Session{1000, 10000};
    // A stream or playback channel that fails while its server's session stands: up to 30 s.
    static constexpr Policy Stream{1000, 30000};
    // How far either way the spread moves a wait, in per cent.
    static constexpr int SpreadPercent = 20;

    explicit Backoff(Policy policy) : m_policy(policy) {}

    // The wait after `failures` failed attempts in a row (1 for the first failure), spread.
    static int delayMs(Policy policy, int failures);
    // The same before the spread: the first wait doubled failures - 1 times, at most the cap.
    static int nominalMs(Policy policy, int failures);

    // Counts one more failure and gives the wait before the next attempt.
    int next();
    void reset() { m_failures = 0; }
    int failures() const { return m_failures; }

private:
    Policy m_policy;
    int m_failures = 0;
};
