/*
 * Listens on a loopback port in one of two ways: with an accept queue filled up, so that a further
 * connect gets no answer, or with a thread that accepts connections and then neither reads nor
 * writes. The sockets made either way are kept open until destruction, since closing them would
 * end the stall.
 */
#include "stalledlistener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const int MaxFillers = 16;
const int ConnectWaitMillis = 300;

} // namespace

StalledListener::StalledListener(Mode mode)
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // Backlog 0: the kernel keeps a single connection waiting to be accepted.
    if (bind(m_listener, reinterpret_cast<sockaddr *>(&address), size) < 0 || listen(m_listener, 0) < 0)
        return;
    // The address was bound with port 0, which lets the kernel choose a free one; this reads back
    // its choice.
    getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size);
    m_port = ntohs(address.sin_port);
    if (mode == FullAcceptQueue) {
        m_ready = fillAcceptQueue();
    } else {
        m_ready = true;
        m_thread = std::thread(&StalledListener::acceptLoop, this);
    }
}

StalledListener::~StalledListener()
{
    m_stopping = true;
    // The thread appends to m_sockets without a lock, so it must have ended before the sockets are
    // closed.
    if (m_thread.joinable())
        m_thread.join();
    for (int s : m_sockets)
        close(s);
    if (m_listener >= 0)
        close(m_listener);
}

// Connects until a connect stays unanswered: from then on the queue is full.
bool StalledListener::fillAcceptQueue()
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(m_port);
    for (int i = 0; i < MaxFillers; ++i) {
        // A nonblocking connect returns at once with EINPROGRESS, so the wait for an answer can be
        // limited by poll.
        const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (s < 0)
            return false;
        m_sockets.push_back(s);
        if (connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
            continue;
        if (errno != EINPROGRESS)
            return false;
        pollfd waitFor{s, POLLOUT, 0};
        // A result other than 0 means that the socket reported something within 300 ms, so another
        // filler is tried, up to 16.
        if (poll(&waitFor, 1, ConnectWaitMillis) == 0)
            return true; // no answer: the queue is full
    }
    return false;
}

void StalledListener::acceptLoop()
{
    while (!m_stopping) {
        pollfd waitFor{m_listener, POLLIN, 0};
        // The wait of 20 ms bounds how long the destructor waits for the thread to see m_stopping.
        if (poll(&waitFor, 1, 20) <= 0)
            continue;
        const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0)
            m_sockets.push_back(client);
    }
}
