/*
 * Serves a prepared list of timed writes over plain loopback TCP. The constructor binds and starts
 * one thread, which accepts a client, reads its request up to the blank line, plays the script and
 * closes before it accepts the next. Script, requests and connection times are shared with the
 * test's thread under a mutex, while an atomic flag ends the thread. The waits are cut into short
 * slices so that the flag is noticed soon.
 */
#include "httpmediaserver.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

HttpMediaServer::HttpMediaServer(bool ipv6)
{
    m_startMs = QDateTime::currentMSecsSinceEpoch();
    m_listener = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return;
    const int yes = 1;
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // The port stays 0, so the system picks a free one; getsockname below reads back which.
    sockaddr_storage address{};
    socklen_t size = 0;
    if (ipv6) {
        auto *a = reinterpret_cast<sockaddr_in6 *>(&address);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_loopback;
        size = sizeof *a;
    } else {
        auto *a = reinterpret_cast<sockaddr_in *>(&address);
        a->sin_family = AF_INET;
        a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        size = sizeof *a;
    }
    if (bind(m_listener, reinterpret_cast<sockaddr *>(&address), size) < 0 || listen(m_listener, 8) < 0) {
        close(m_listener);
        m_listener = -1;
        return;
    }
    getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size);
    m_port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port
                        : reinterpret_cast<sockaddr_in *>(&address)->sin_port);
    // Started last, once the listener and port are set. After a failure above there is no thread,
    // which is why the destructor tests joinable.
    m_thread = std::thread(&HttpMediaServer::acceptLoop, this);
}

HttpMediaServer::~HttpMediaServer()
{
    // The order matters: the thread is joined before the listener closes, so it can't poll a
    // descriptor that is already gone.
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        close(m_listener);
}

void HttpMediaServer::setScript(const QList<Step> &steps, bool closeAtEnd)
{
    QMutexLocker lock(&m_mutex);
    m_steps = steps;
    m_closeAtEnd = closeAtEnd;
}

QList<QByteArray> HttpMediaServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QList<qint64> HttpMediaServer::connectionTimes() const
{
    QMutexLocker lock(&m_mutex);
    return m_connectionTimes;
}

int HttpMediaServer::connections() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_connectionTimes.size());
}

QList<HttpMediaServer::Step> HttpMediaServer::paced(const QList<QByteArray> &packets, int fps)
{
    QList<Step> steps{{okHeader(), 0}};
    // The division is in integers: 25 fps gives 40 ms, 30 fps gives 33 ms. An fps of 0 is not
    // allowed.
    for (const QByteArray &p : packets)
        steps.append({p, 1000 / fps, true});
    return steps;
}

void HttpMediaServer::acceptLoop()
{
    // One connection at a time is all a viewer opens.
    while (!m_stopping) {
        pollfd waitFor{m_listener, POLLIN, 0};
        if (poll(&waitFor, 1, 20) <= 0)
            continue;
        const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        {
            QMutexLocker lock(&m_mutex);
            m_connectionTimes.append(QDateTime::currentMSecsSinceEpoch() - m_startMs);
        }
        serve(client);
        close(client);
    }
}

void HttpMediaServer::serve(int client)
{
    QByteArray request;
    while (!m_stopping && !request.contains("\r\n\r\n")) {
        pollfd waitFor{client, POLLIN, 0};
        if (poll(&waitFor, 1, 20) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        // A client that leaves before the blank line is not recorded among the requests, though
        // its connection time already is.
        if (n <= 0)
            return;
        request.append(buffer, int(n));
    }
    QList<Step> steps;
    bool closeAtEnd = true;
    {
        QMutexLocker lock(&m_mutex);
        m_requests.append(request);
        // The script is copied, so a setScript during playback affects the next connection, and no
        // lock is held while sending.
        steps = m_steps;
        closeAtEnd = m_closeAtEnd;
    }
    QElapsedTimer clock;
    clock.start();
    qint64 due = 0;
    for (const Step &step : std::as_const(steps)) {
        // With due at 40, a delay of 40 and 100 ms elapsed, a step on the clock is due at 80 and
        // goes out at once; any other step is due at 140.
        due = (step.onClock ? due : clock.elapsed()) + step.delayMs;
        for (qint64 left = due - clock.elapsed(); left > 0 && !m_stopping; left = due - clock.elapsed())
            QThread::msleep(static_cast<unsigned long>(std::min<qint64>(5, left)));
        if (m_stopping)
            return;
        qsizetype sent = 0;
        while (sent < step.bytes.size()) {
            // A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
            // peer into an error return instead of a SIGPIPE that would end the test process.
            const ssize_t n = send(client, step.bytes.constData() + sent, size_t(step.bytes.size() - sent),
                                   MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += n;
        }
    }
    // Hold the connection until the client goes or the server stops.
    while (!closeAtEnd && !m_stopping) {
        pollfd waitFor{client, POLLIN, 0};
        if (poll(&waitFor, 1, 20) <= 0)
            continue;
        char buffer[256];
        if (recv(client, buffer, sizeof buffer, 0) <= 0)
            return;
    }
}
