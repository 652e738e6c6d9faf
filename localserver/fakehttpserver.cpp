/*
 * Runs a small scriptable HTTP/1.1 server on the loopback address, with or without TLS. Bytes
 * collect in one buffer per connection until a full request is there; the request is then parsed,
 * recorded, announced by signal and matched against the route list, newest route first. The chosen
 * handler returns a FakeReply, which is sent at once, after a delay, in pieces or cut short. A
 * request without a route goes to the fallback if one is set, and otherwise gets a 404. Everything
 * runs on Qt signals and timers, so the owner needs a running event loop.
 */
#include "localserver/fakehttpserver.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 410: return "Gone";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

// Names compare without regard to case, and the first match wins when a header is repeated. An
// absent header and an empty one both give an empty array; hasHeader tells them apart.
QByteArray FakeRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

bool FakeRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString FakeRequest::queryItem(const QString &key) const
{
    return QUrlQuery(QString::fromLatin1(query)).queryItemValue(key, QUrl::FullyDecoded);
}

FakeHttpServer::FakeHttpServer(QObject *parent) : QObject(parent) {}

FakeHttpServer::~FakeHttpServer() = default;

bool FakeHttpServer::listen(const QSslCertificate &certificate, const QSslKey &key, quint16 port)
{
    m_certificate = certificate;
    m_key = key;
    if (isTls()) {
        auto *server = new QSslServer(this);
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(certificate);
        config.setPrivateKey(key);
        // Clients are not asked for a certificate of their own.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(config);
        m_server = server;
    } else {
        m_server = new QTcpServer(this);
    }
    // A TLS socket is queued only once its handshake is done, after newConnection would have
    // fired. This signal comes when nextPendingConnection really has a socket to give.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this,
            &FakeHttpServer::onNewConnection);
    // With port 0 the system picks a free port, which port() and url() report afterwards.
    return m_server->listen(QHostAddress::LocalHost, port);
}

void FakeHttpServer::close()
{
    if (!m_server)
        return;
    for (auto it = m_buffers.cbegin(); it != m_buffers.cend(); ++it) {
        // Aborting emits disconnected, whose handler removes the socket from m_buffers. Cutting
        // the signals first keeps the map unchanged while this loop walks over it.
        it.key()->disconnect(this);
        it.key()->abort();
    }
    m_buffers.clear();
    // The connections are children of the listening server and go with it.
    m_server->close();
    m_server->deleteLater();
    // From here port() returns 0, and listen can create a new server. Routes and recorded requests
    // are kept.
    m_server = nullptr;
}

quint16 FakeHttpServer::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

QUrl FakeHttpServer::url(const QString &user, const QString &password) const
{
    QUrl url;
    url.setScheme(isTls() ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port());
    // Decoded mode takes the name and password as literal text, so characters such as "@" or "%"
    // are escaped in the URL instead of being read as syntax.
    if (!user.isEmpty())
        url.setUserName(user, QUrl::DecodedMode);
    if (!password.isEmpty())
        url.setPassword(password, QUrl::DecodedMode);
    return url;
}

void FakeHttpServer::route(const QByteArray &method, const QString &path, const FakeReply &reply,
                           const QByteArray &query)
{
    // A fixed reply becomes a handler that returns a copy of it, so answer has one kind of route
    // to deal with.
    route(method, path, [reply](const FakeRequest &) { return reply; }, query);
}

void FakeHttpServer::route(const QByteArray &method, const QString &path, int status,
                           const QByteArray &body, const QByteArray &query)
{
    FakeReply reply;
    reply.status = status;
    reply.body = body;
    route(method, path, reply, query);
}

// The method is stored in upper case, while path and query are kept as given. The path must be in
// decoded form, because it is compared with the decoded path of the request.
void FakeHttpServer::route(const QByteArray &method, const QString &path, const Handler &handler,
                           const QByteArray &query)
{
    // A later route for the same request takes precedence.
    m_routes.prepend({method.toUpper(), path, query, handler});
}

void FakeHttpServer::removeRoutes(const QByteArray &method, const QString &path)
{
    m_routes.erase(std::remove_if(m_routes.begin(), m_routes.end(),
                                  [&](const Route &r) {
                                      // The query is not compared, so this removes the routes of a
                                      // path for all its queries.
                                      return r.method == method.toUpper() && r.path == path;
                                  }),
                   m_routes.end());
}

void FakeHttpServer::clearRoutes()
{
    m_routes.clear();
}

// HTTP dates need English day and month names, hence the C locale, and the literal GMT is correct
// because the time is converted to UTC first.
QByteArray FakeHttpServer::httpDate(const QDateTime &date)
{
    return QLocale::c()
        .toString(date.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
        .toLatin1();
}

QList<FakeRequest> FakeHttpServer::requests(const QString &path) const
{
    QList<FakeRequest> result;
    for (const FakeRequest &r : m_requests) {
        if (r.path == path)
            result.append(r);
    }
    return result;
}

void FakeHttpServer::onNewConnection()
{
    // One signal can stand for several queued connections, so the queue is emptied.
    while (m_server->hasPendingConnections()) {
        QTcpSocket *socket = m_server->nextPendingConnection();
        if (!socket)
            return;
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
        // Data may have arrived before readyRead was connected, and no further signal would come
        // for it if the client is now waiting for an answer.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void FakeHttpServer::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // One read can hold part of a request or several of them. The loop takes off complete requests
    // and leaves an unfinished rest in the buffer for the next readyRead.
    for (;;) {
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        FakeRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        const QByteArray target = first.value(1);
        const int q = target.indexOf('?');
        request.rawPath = q < 0 ? target : target.left(q);
        request.query = q < 0 ? QByteArray() : target.mid(q + 1);
        request.path = QUrl::fromPercentEncoding(request.rawPath);
        // Without a Content-Length header the request counts as having no body.
        qsizetype length = 0;
        for (int i = 1; i < lines.size(); ++i) {
            // Lines were split at the line feed alone, so trimming also removes the carriage
            // return.
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        // The 4 is the blank line's "\r\n\r\n". With the headers ending at 40 and a length of 10,
        // the request is complete at 54 bytes; until then nothing is consumed and the headers are
        // parsed again on the next read.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        // The record is bounded: the oldest request makes room once KeptRequests are held.
        if (m_requests.size() >= KeptRequests)
            m_requests.removeFirst();
        m_requests.append(request);
        // Emitted before the route lookup, so a directly connected slot can still set the route
        // that answers this very request.
        emit requestReceived(request);
        answer(socket, request);
    }
}

void FakeHttpServer::answer(QTcpSocket *socket, const FakeRequest &request)
{
    FakeReply reply;
    reply.status = 404;
    reply.body = "{\"error\":\"not found\"}";
    bool routed = false;
    // Newer routes stand first, so stopping at the first match lets them win. A route without a
    // query takes any query; one with a query needs the exact, still encoded string.
    for (const Route &r : qAsConst(m_routes)) {
        if (r.method == request.method && r.path == request.path
            && (r.query.isEmpty() || r.query == request.query)) {
            reply = r.handler(request);
            routed = true;
            break;
        }
    }
    if (!routed && m_fallback) {
        // The fallback may call back long after this method has returned, when the client may be
        // gone. The guard turns null if the socket is deleted, and the state check covers one that
        // is closed but not yet deleted.
        QPointer<QTcpSocket> guard(socket);
        m_fallback(request, [this, guard](const FakeReply &late) {
            if (guard && guard->state() == QAbstractSocket::ConnectedState)
                write(guard, late);
        });
        return;
    }
    if (reply.delayMs > 0) {
        QPointer<QTcpSocket> guard(socket);
        // The reply is captured by value, since the local one is gone when the timer fires.
        QTimer::singleShot(reply.delayMs, this, [this, guard, reply] {
            if (guard && guard->state() == QAbstractSocket::ConnectedState)
                write(guard, reply);
        });
    } else {
        write(socket, reply);
    }
}

void FakeHttpServer::write(QTcpSocket *socket, const FakeReply &reply)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
                     + reply.reason.value_or(reasonPhrase(reply.status)) + "\r\n";
    bool hasDate = false;
    bool hasType = false;
    for (const auto &h : reply.headers) {
        hasDate |= h.first.compare("Date", Qt::CaseInsensitive) == 0;
        hasType |= h.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
        out += h.first + ": " + h.second + "\r\n";
    }
    // A route can supply its own Date, even a wrong one; otherwise the fixed m_date is used if
    // valid, and the current time if not.
    if (!hasDate) {
        const QDateTime date = m_date.isValid() ? m_date : QDateTime::currentDateTimeUtc();
        out += "Date: " + httpDate(date) + "\r\n";
    }
    if (!hasType)
        out += "Content-Type: application/json\r\n";
    if (reply.chunked) {
        out += "Transfer-Encoding: chunked\r\n\r\n";
    } else {
        // The announced length may differ from the body on purpose, for example to let a client
        // wait for bytes that never come. A negative value means the real size.
        const qint64 length = reply.announcedLength >= 0 ? reply.announcedLength : reply.body.size();
        out += "Content-Length: " + QByteArray::number(length) + "\r\n\r\n";
    }
    socket->write(out);
    writeBody(socket, reply, 0);
}

// Sends the body from offset on, one piece per call, and schedules itself for the rest. When the
// last byte is out it either closes the connection or ends the chunked body.
void FakeHttpServer::writeBody(QTcpSocket *socket, const FakeReply &reply, qint64 offset)
{
    // closeAfter limits how many body bytes are sent: 0 sends the headers alone, and a value
    // beyond the body sends all of it and still closes.
    const qint64 end = reply.closeAfter >= 0 ? qMin<qint64>(reply.closeAfter, reply.body.size())
                                             : reply.body.size();
    const qint64 piece = reply.pieceBytes > 0 ? reply.pieceBytes : reply.body.size() - offset;
    // A chunk announces its whole size, also when the answer is cut inside it.
    const qint64 announced = qMin<qint64>(piece, reply.body.size() - offset);
    // With a 10-byte body, pieces of 4 and closeAfter 6, the first call sends 4 bytes. The second
    // sends 2 but, when chunked, announces 4 and leaves out the closing line break, so the client
    // sees a chunk broken off.
    const QByteArray part = reply.body.mid(offset, qMin(piece, end - offset));
    if (!part.isEmpty()) {
        if (!reply.chunked)
            socket->write(part);
        else if (part.size() < announced)
            socket->write(QByteArray::number(announced, 16) + "\r\n" + part);
        else
            socket->write(QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n");
    }
    offset += part.size();
    if (offset < end) {
        QPointer<QTcpSocket> guard(socket);
        // The next piece waits for pieceMs, and the guard drops the rest if the client has left by
        // then.
        QTimer::singleShot(reply.pieceMs, this, [this, guard, reply, offset] {
            if (guard && guard->state() == QAbstractSocket::ConnectedState)
                writeBody(guard, reply, offset);
        });
        return;
    }
    // A cut answer ends without the final zero chunk, so a client can tell that a chunked body is
    // incomplete.
    if (reply.closeAfter >= 0) {
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    // The empty chunk ends the body. The connection stays open for further requests.
    if (reply.chunked)
        socket->write("0\r\n\r\n");
}
