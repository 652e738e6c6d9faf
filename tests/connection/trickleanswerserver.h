#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// Answers every request with status 200 and a body of `total` bytes announced by its
// Content-Length, written `piece` bytes every `intervalMs`: a server that trickles its answer,
// or sends it slowly but steadily. After `quietAfter` bytes it sends nothing more, and with
// `closeAfter` it then closes the connection, the answer cut short.
class TrickleAnswerServer : public QTcpServer
{
public:
    struct Pace
    {
        qint64 total = 0;
        qint64 piece = 1;
        int intervalMs = 50;
        qint64 quietAfter = -1;
        bool closeAfter = false;
    };

    explicit TrickleAnswerServer(const Pace &pace) : m_pace(pace)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                serve(socket);
        });
    }

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path));
    }

    int requests() const { return m_requests; }

private:
    void serve(QTcpSocket *socket)
    {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto *request = new QByteArray;
        connect(socket, &QObject::destroyed, socket, [request] { delete request; });
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            *request += socket->readAll();
            if (!request->contains("\r\n\r\n"))
                return;
            request->clear();
            ++m_requests;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                          + QByteArray::number(m_pace.total) + "\r\n\r\n");
            auto *timer = new QTimer(socket);
            auto *written = new qint64(0);
            connect(timer, &QObject::destroyed, timer, [written] { delete written; });
            connect(timer, &QTimer::timeout, socket, [this, socket, timer, written] {
                const qint64 limit = m_pace.quietAfter >= 0 ? m_pace.quietAfter : m_pace.total;
                if (*written >= limit) {
                    timer->stop();
                    if (m_pace.closeAfter)
                        socket->disconnectFromHost();
                    return;
                }
                const qint64 size = qMin(m_pace.piece, limit - *written);
                socket->write(QByteArray(size, ' '));
                *written += size;
            });
            timer->start(m_pace.intervalMs);
        });
    }

    const Pace m_pace;
    int m_requests = 0;
};
