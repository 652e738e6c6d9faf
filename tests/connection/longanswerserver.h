#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>

// Answers every request with a body of `total` bytes, written only as the client takes them, so
// that the test server holds no more than what is under way. The body is announced by its
// Content-Length, or sent in chunks without one.
class LongAnswerServer : public QTcpServer
{
public:
    static constexpr qint64 PieceBytes = 1024 * 1024;

    LongAnswerServer(qint64 total, bool announced) : m_total(total), m_announced(announced)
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
private:
    void serve(QTcpSocket *socket)
    {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            m_request += socket->readAll();
            if (m_started || !m_request.contains("\r\n\r\n"))
                return;
            m_started = true;
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
            head += m_announced ? "Content-Length: " + QByteArray::number(m_total) + "\r\n\r\n"
                                : QByteArray("Transfer-Encoding: chunked\r\n\r\n");
            socket->write(head);
            writeMore(socket);
        });
        connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { writeMore(socket); });
    }

    void writeMore(QTcpSocket *socket)
    {
        // One piece waits in the socket at most.
        if (socket->bytesToWrite() > PieceBytes || m_written >= m_total)
            return;
        const qint64 size = qMin(PieceBytes, m_total - m_written);
        const QByteArray piece(size, ' ');
        socket->write(m_announced ? piece
                                  : QByteArray::number(size, 16) + "\r\n" + piece + "\r\n");
        m_written += size;
        if (m_written >= m_total && !m_announced)
            socket->write("0\r\n\r\n");
    }

    const qint64 m_total;
    const bool m_announced;
    QByteArray m_request;
    bool m_started = false;
    qint64 m_written = 0;
};
