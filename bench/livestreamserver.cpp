/*
 * Plays a list of recorded packets as an endless live stream over HTTP on the loopback address.
 * The constructor splits the packets into a prologue, sent once to each client, and frames, which
 * are repeated at a fixed interval with their due time written into them. One thread accepts
 * clients and starts a further thread for each. Every wait is cut into short slices, so that
 * setting m_stopping ends all threads soon and the destructor can join them.
 */
#include "livestreamserver.h"

#include "wallclock.h"

#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

// No content length is given: in HTTP/1.0 the body then lasts until the connection closes, which
// suits a stream without end.
const QByteArray OkHeader = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n";
const int PollMillis = 20;

bool isFrame(const QByteArray &packet)
{
    // The 14 bytes cover the type bytes tested here and the time that serve writes at offsets 6 to
    // 13.
    return packet.size() >= 14 && (packet[0] == 'H' || packet[0] == '5' || packet[0] == 'M')
        && (packet[5] == 'I' || packet[5] == 'P' || packet[5] == 'O');
}

void sleepUntil(int64_t wallMicros, const std::atomic<bool> &stopping)
{
    for (;;) {
        const int64_t left = wallMicros - wallClockMicros();
        if (left <= 0 || stopping)
            return;
        // Sleeps at most 20 ms at a time, to notice a stop during a long wait.
        std::this_thread::sleep_for(std::chrono::microseconds(std::min<int64_t>(left, 20000)));
    }
}

} // namespace

// fps must be above 0; 25 gives an interval of 40000 microseconds.
LiveStreamServer::LiveStreamServer(const QList<QByteArray> &packets, int fps)
    : m_intervalMicros(1000000 / fps)
{
    for (const QByteArray &p : packets)
        (isFrame(p) ? m_frames : m_prologue).append(p);
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(m_listener, reinterpret_cast<sockaddr *>(&address), size) < 0 || listen(m_listener, 64) < 0) {
        close(m_listener);
        m_listener = -1;
        return;
    }
    // The socket was bound with port 0, so the system picked a free port, which is read back here
    // for url().
    getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size);
    m_port = ntohs(address.sin_port);
    // Started last, when the packet lists are complete: the threads read them without a lock.
    m_acceptThread = std::thread(&LiveStreamServer::acceptLoop, this);
}

LiveStreamServer::~LiveStreamServer()
{
    m_stopping = true;
    // Once the accept thread has ended, nothing more is added to m_connections, so the loop below
    // needs no lock.
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    for (std::thread &t : m_connections)
        t.join();
    if (m_listener >= 0)
        close(m_listener);
}

QByteArray LiveStreamServer::url() const
{
    return "http://127.0.0.1:" + QByteArray::number(m_port) + "/live/1";
}

void LiveStreamServer::stall(int milliseconds)
{
    // A new call replaces the end of the one before, even with an earlier time.
    m_stalledUntil = wallClockMicros() + int64_t(milliseconds) * 1000;
}

void LiveStreamServer::acceptLoop()
{
    while (!m_stopping) {
        pollfd waitFor{m_listener, POLLIN, 0};
        if (poll(&waitFor, 1, PollMillis) <= 0)
            continue;
        const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connections.emplace_back(&LiveStreamServer::serve, this, client);
    }
}

bool LiveStreamServer::readRequest(int client)
{
    QByteArray request;
    // Reads up to the blank line that ends the headers. The request is not looked at, so any path
    // gets the stream.
    while (!m_stopping && !request.contains("\r\n\r\n")) {
        pollfd waitFor{client, POLLIN, 0};
        if (poll(&waitFor, 1, PollMillis) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        request.append(buffer, int(n));
    }
    return !m_stopping;
}

bool LiveStreamServer::sendAll(int client, const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size() && !m_stopping) {
        pollfd waitFor{client, POLLOUT, 0};
        if (poll(&waitFor, 1, PollMillis) <= 0)
            continue;
        // MSG_NOSIGNAL turns a client that has gone into an error instead of a SIGPIPE that would
        // end the process; MSG_DONTWAIT keeps a full buffer from blocking past a stop.
        const ssize_t n = send(client, bytes.constData() + sent, size_t(bytes.size() - sent),
                               MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return sent == bytes.size();
}

void LiveStreamServer::serve(int client)
{
    // Once open is false, the remaining sends are skipped and the socket is closed at the end.
    bool open = readRequest(client) && sendAll(client, OkHeader);
    for (const QByteArray &p : std::as_const(m_prologue))
        open = open && sendAll(client, p);
    const int64_t start = wallClockMicros();
    for (int64_t i = 0; open && !m_frames.isEmpty(); ++i) {
        // Due times count from the start, so delays do not add up. After a stall the late frames
        // go out back to back with their old times: 1000 ms at 40000 microseconds holds back about
        // 25 frames.
        const int64_t due = start + i * m_intervalMicros;
        sleepUntil(due, m_stopping);
        sleepUntil(m_stalledUntil, m_stopping);
        if (m_stopping)
            break;
        // A copy: data() detaches it, so the stamp does not reach the list shared with other
        // connections.
        QByteArray frame = m_frames[int(i % m_frames.size())];
        // Seconds and the rest in microseconds, both big-endian: 5250000 is written as 5 and
        // 250000.
        qToBigEndian(quint32(due / 1000000), frame.data() + 6);
        qToBigEndian(quint32(due % 1000000), frame.data() + 10);
        open = sendAll(client, frame);
    }
    close(client);
}
