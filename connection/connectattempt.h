#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class QHostInfo;
class QSocketNotifier;
class QTimer;

// One TCP connection attempt to a server, closed again without a byte sent: it tells whether a
// server that refused the last request takes connections again. Qt's own sockets try every
// address of a host twice before they report a refusal, so a request to a server that is away
// costs two attempts; this one tries each address once.
class ConnectAttempt : public QObject
{
    Q_OBJECT

public:
    // A server that neither accepts nor refuses within this time counts as not reached.
    static constexpr int TimeoutMs = 10000;

    explicit ConnectAttempt(QObject *parent = nullptr);
    ~ConnectAttempt() override;

    // Starts the attempt; one already running is dropped without its signal.
    void start(const QString &host, quint16 port);
    void abort();

signals:
    // Once per start: whether an address of the host took the connection.
    void finished(bool reached);

private:
    void onLookedUp(const QHostInfo &info);
    void tryNextAddress();
    void onWritable();
    void closeSocket();
    void finish(bool reached);

    QList<QHostAddress> m_addresses;
    quint16 m_port = 0;
    int m_lookupId = -1;
    int m_socket = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_timeout = nullptr;
};
