#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <string>

class BenchTable;
class HwViewer;

// How long HwViewer::Stop blocks the GUI thread, per source kind: maximum and median over
// repeated starts and stops. Every peer is on 127.0.0.1.
class StopBench
{
public:
    StopBench(BenchTable &table, const QString &liveUrl, const QList<QByteArray> &packets,
              const QString &clipPath, int repeats);
    void run();

private:
    // Starts an engine on the URL, waits until ready() holds (or the time runs out) and times
    // its Stop. Returns the milliseconds; reached tells whether it was ready.
    double timeStop(const std::string &url, const std::function<bool(HwViewer &)> &ready,
                    int waitMs, bool &reached);
    void measure(const QString &kind, const std::string &url,
                 const std::function<bool(HwViewer &)> &ready, int waitMs);
    void webSocket();

    BenchTable &m_table;
    QString m_liveUrl;
    QList<QByteArray> m_packets;
    QString m_clipPath;
    int m_repeats;
};
