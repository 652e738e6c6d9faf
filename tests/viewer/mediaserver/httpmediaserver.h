#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>

#include <atomic>
#include <thread>

// A scripted HTTP/1.0 media server on 127.0.0.1 (or ::1): records each request, then plays the
// same script on every connection: writes with pauses (split headers, split packets, silence,
// bursts), then closes or holds the connection open.
class HttpMediaServer
{
public:
    struct Step
    {
        QByteArray bytes;
        int delayMs = 0; // pause before the write
        // The pause counts from when the previous write was due, not from when it was made: a
        // server that fell behind on a busy machine writes at once and keeps the stream's clock,
        // as a live source does.
        bool onClock = false;
    };

    explicit HttpMediaServer(bool ipv6 = false);
    ~HttpMediaServer();
    HttpMediaServer(const HttpMediaServer &) = delete;
    HttpMediaServer &operator=(const HttpMediaServer &) = delete;

    bool isListening() const { return m_listener >= 0; }
    quint16 port() const { return m_port; }
    void setScript(const QList<Step> &steps, bool closeAtEnd);

    QList<QByteArray> requests() const;
    // Milliseconds since the server started, one per accepted connection.
    QList<qint64> connectionTimes() const;
    int connections() const;

    static QByteArray okHeader() { return "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n"; }
    // Packets written 1000 / fps ms apart after the header, on the stream's clock.
    static QList<Step> paced(const QList<QByteArray> &packets, int fps);

private:
    void acceptLoop();
    void serve(int client);

    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
    mutable QMutex m_mutex;
    QList<Step> m_steps;
    bool m_closeAtEnd = true;
    QList<QByteArray> m_requests;
    QList<qint64> m_connectionTimes;
    qint64 m_startMs = 0;
};
