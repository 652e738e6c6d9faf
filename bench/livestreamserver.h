#pragma once

#include <QByteArray>
#include <QList>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// An endless live stream of the servers' media format over HTTP/1.0 on 127.0.0.1. Every
// connection gets the format header and parameter sets, then the clip's frames in a loop, each
// sent when it is due (one frame interval apart, on an absolute schedule so that the stream never
// drifts) and stamped with the wall-clock time it was due: a viewer's latency is then the time
// from then to when it shows the frame. A network stall holds every connection back; the frames
// that fell due meanwhile follow in a burst, as a stalled TCP connection delivers them.
class LiveStreamServer
{
public:
    // packets: as MediaPacketWriter::fromAnnexB gives them (header, parameters, frames).
    LiveStreamServer(const QList<QByteArray> &packets, int fps);
    ~LiveStreamServer();
    LiveStreamServer(const LiveStreamServer &) = delete;
    LiveStreamServer &operator=(const LiveStreamServer &) = delete;

    bool isListening() const { return m_listener >= 0; }
    quint16 port() const { return m_port; }
    QByteArray url() const;
    // Holds every connection back for the given time from now.
    void stall(int milliseconds);

private:
    void acceptLoop();
    void serve(int client);
    bool sendAll(int client, const QByteArray &bytes);
    bool readRequest(int client);

    QList<QByteArray> m_prologue; // header and parameter sets
    QList<QByteArray> m_frames;
    int64_t m_intervalMicros;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int64_t> m_stalledUntil{0};
    std::thread m_acceptThread;
    std::mutex m_mutex;
    std::vector<std::thread> m_connections;
};
