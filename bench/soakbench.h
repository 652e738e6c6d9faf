#pragma once

class BenchTable;
class LiveStreamServer;

// A long run of a mosaic of live streams with a stall of each kind every minute: the GUI thread
// blocked for 2 s (a stalled paint), the network held back for 2 s (the frames then arrive in a
// burst), and the window hidden for 5 s. Per minute: latency, resident memory, pictures shown,
// and how long after each stall the latency of every viewer was back under 300 ms.
class SoakBench
{
public:
    SoakBench(BenchTable &table, LiveStreamServer &server, int viewers);
    void run(int minutes);

private:
    BenchTable &m_table;
    LiveStreamServer &m_server;
    int m_viewers;
};
