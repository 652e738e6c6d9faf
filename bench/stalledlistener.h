#pragma once

#include <QtGlobal>

#include <atomic>
#include <thread>
#include <vector>

// A loopback listener that never serves. FullAcceptQueue: its accept queue is filled and nothing
// is accepted, so a further connect gets no answer at all (the kernel drops its SYN), as with an
// unreachable address, without ever leaving 127.0.0.1. SilentPeer: connections are accepted and
// then left without a byte.
class StalledListener
{
public:
    enum Mode { FullAcceptQueue, SilentPeer };

    explicit StalledListener(Mode mode);
    ~StalledListener();
    StalledListener(const StalledListener &) = delete;
    StalledListener &operator=(const StalledListener &) = delete;

    // False when the accept queue could not be filled.
    bool isReady() const { return m_ready; }
    quint16 port() const { return m_port; }

private:
    bool fillAcceptQueue();
    void acceptLoop();

    int m_listener = -1;
    quint16 m_port = 0;
    bool m_ready = false;
    std::vector<int> m_sockets; // fillers and accepted connections
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};
