/*
 * Plays an indexing job and the process script with answers a test can change at any time. A POST
 * for an added camera returns m_startReply, whose "Location" leads the client to JobPath, where
 * GET polls the job and DELETE cancels it. The handlers read the members when a request comes in
 * and hold a pointer to this object, so it has to live as long as requests may arrive.
 */
#include "fakeindexingroutes.h"

FakeIndexingRoutes::FakeIndexingRoutes(FakeHttpServer *server) : m_server(server)
{
    m_startReply.status = 201;
    m_startReply.headers.append(qMakePair(QByteArray("Location"), QByteArray(JobPath)));
    m_pollReplies.append(jobReply(200, R"({"status": 1, "p100": 0})"));

    m_server->route("GET", QString::fromLatin1(JobPath), [this](const FakeRequest &) {
        // With replies A and B the polls get A, B, B and so on; an empty list gives a default
        // FakeReply.
        const FakeReply reply = m_pollReplies.value(0);
        if (m_pollReplies.size() > 1)
            m_pollReplies.removeFirst();
        return reply;
    });
    m_server->route("DELETE", QString::fromLatin1(JobPath), [this](const FakeRequest &) {
        FakeReply reply;
        reply.status = m_cancelStatus;
        return reply;
    });
    m_server->route("GET", QStringLiteral("/lib/js/procs.php"),
                    [this](const FakeRequest &request) { return onProcs(request); });
}

void FakeIndexingRoutes::addCamera(int cameraId)
{
    // All cameras share m_startReply, and so the one job. A reply set by a test replaces it whole,
    // "Location" included.
    m_server->route("POST", QStringLiteral("/api/v1/cameras/%1/indexing").arg(cameraId),
                    [this](const FakeRequest &) { return m_startReply; });
}

FakeReply FakeIndexingRoutes::jobReply(int status, const QByteArray &json)
{
    FakeReply reply;
    reply.status = status;
    reply.body = json;
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return reply;
}

FakeReply FakeIndexingRoutes::onProcs(const FakeRequest &request)
{
    FakeReply reply;
    const QString req = request.queryItem(QStringLiteral("req"));
    // Other values of req, "kill" among them, get a default FakeReply.
    if (req == QLatin1String("run")) {
        reply.body = m_runAnswer;
    } else if (req == QLatin1String("list")) {
        reply.status = m_listStatus;
        for (const QByteArray &line : qAsConst(m_processLines))
            reply.body += line + '\n';
    }
    return reply;
}
