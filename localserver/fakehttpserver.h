#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

// One request as the test server received it.
struct FakeRequest
{
    QByteArray method;
    QString path;          // percent-decoded path
    QByteArray rawPath;    // path as sent
    QByteArray query;      // query as sent, without the "?"
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The value of a header, compared without regard to case; empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // A query item, fully decoded.
    QString queryItem(const QString &key) const;
};

// The answer of a route.
struct FakeReply
{
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0;
    // The body in chunks of chunked transfer encoding, without a Content-Length.
    bool chunked = false;
    // The body written pieceBytes at a time, one piece every pieceMs.
    int pieceBytes = 0;
    int pieceMs = 0;
    // The connection closed once this many bytes of the body are written (a cut answer).
    qint64 closeAfter = -1;
    // The Content-Length announced in place of the body's own size.
    qint64 announcedLength = -1;
    // The status line's reason phrase in place of the usual one; an empty one leaves "500 ".
    std::optional<QByteArray> reason = std::nullopt;
};

// An HTTP/1.1 server on 127.0.0.1 that stands in for a recording server: a route table
// (method, path, optional exact query) answers with scripted replies, the latest requests are
// recorded, and an unknown route gets 404. With a certificate it speaks TLS only.
class FakeHttpServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<FakeReply(const FakeRequest &)>;

    explicit FakeHttpServer(QObject *parent = nullptr);
    ~FakeHttpServer() override;

    // Listens on the port (a random one when 0); with a certificate and key the server speaks TLS.
    bool listen(const QSslCertificate &certificate = QSslCertificate(),
                const QSslKey &key = QSslKey(), quint16 port = 0);
    quint16 port() const;
    // Stops as a stopped server does: the port is refused and the open connections are cut.
    // listen() again, on the same port, brings it back with its routes.
    void close();
    bool isTls() const { return !m_certificate.isNull(); }
    // "http://127.0.0.1:<port>" or "https://..."; with a user and a password in the user info
    // when given.
    QUrl url(const QString &user = QString(), const QString &password = QString()) const;

    // An empty query matches any query; otherwise the raw query must be equal.
    void route(const QByteArray &method, const QString &path, const FakeReply &reply,
               const QByteArray &query = QByteArray());
    void route(const QByteArray &method, const QString &path, int status,
               const QByteArray &body = QByteArray(), const QByteArray &query = QByteArray());
    void route(const QByteArray &method, const QString &path, const Handler &handler,
               const QByteArray &query = QByteArray());
    // Answers the requests that no route matches (404 "not found" without one), at once or
    // later through `respond`.
    using Responder = std::function<void(const FakeReply &)>;
    using Fallback = std::function<void(const FakeRequest &, const Responder &respond)>;
    void setFallback(const Fallback &fallback) { m_fallback = fallback; }
    void removeRoutes(const QByteArray &method, const QString &path);
    void clearRoutes();

    // The "Date" header of every answer; the current time when invalid.
    void setDate(const QDateTime &date) { m_date = date; }
    static QByteArray httpDate(const QDateTime &date);

    // The requests received, the oldest first: only the last KeptRequests, so that a server that
    // runs for long (the demo server) does not grow with every request; a test sends far fewer.
    static constexpr int KeptRequests = 1000;
    const QList<FakeRequest> &requests() const { return m_requests; }
    QList<FakeRequest> requests(const QString &path) const;
    int count(const QString &path) const { return requests(path).size(); }
    void clearRequests() { m_requests.clear(); }

signals:
    void requestReceived(const FakeRequest &request);

private:
    struct Route
    {
        QByteArray method;
        QString path;
        QByteArray query;
        Handler handler;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const FakeRequest &request);
    void write(QTcpSocket *socket, const FakeReply &reply);
    // Writes the body from offset on, piece by piece when the reply asks for it.
    void writeBody(QTcpSocket *socket, const FakeReply &reply, qint64 offset);

    QTcpServer *m_server = nullptr;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QList<Route> m_routes;
    Fallback m_fallback;
    QList<FakeRequest> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QDateTime m_date;
};
