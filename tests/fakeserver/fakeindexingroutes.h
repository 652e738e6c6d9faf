#pragma once

#include "localserver/fakehttpserver.h"

#include <QByteArray>
#include <QList>

// The re-indexing routes of a recording server on a FakeHttpServer: the indexing job resource
// of API v1 ("/api/v1/cameras/<id>/indexing" and the job URL it hands out) and the legacy
// process script "/lib/js/procs.php" (req=run, list and kill).
class FakeIndexingRoutes
{
public:
    static constexpr char JobPath[] = "/api/v1/indexing/jobs/1";

    explicit FakeIndexingRoutes(FakeHttpServer *server);

    // v1: the answer to the job creation of a camera; 201 with "Location" = JobPath by default.
    void addCamera(int cameraId);
    void setStartReply(const FakeReply &reply) { m_startReply = reply; }
    // v1: answers to the polls of the job, in turn; the last one repeats.
    void setPollReplies(const QList<FakeReply> &replies) { m_pollReplies = replies; }
    void setCancelStatus(int status) { m_cancelStatus = status; }

    // Legacy: the body of the run answer ("obj.pid = 4242;" by default) and the process list.
    void setRunAnswer(const QByteArray &body) { m_runAnswer = body; }
    void setProcessLines(const QList<QByteArray> &lines) { m_processLines = lines; }
    void setListStatus(int status) { m_listStatus = status; }

    static FakeReply jobReply(int status, const QByteArray &json);

private:
    FakeReply onProcs(const FakeRequest &request);

    FakeHttpServer *m_server = nullptr;
    FakeReply m_startReply;
    QList<FakeReply> m_pollReplies;
    int m_cancelStatus = 200;
    QByteArray m_runAnswer = "obj.pid = 4242;";
    QList<QByteArray> m_processLines;
    int m_listStatus = 200;
};
