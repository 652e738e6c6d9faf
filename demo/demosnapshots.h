#pragma once

#include <QJsonObject>
#include <QMap>
#include <QObject>

#include <functional>

class FakeHttpServer;
struct FakeReply;
struct FakeRequest;

// The server's snapshots ("/api/v1.1/snapshots"): taken of a camera at a time with a comment,
// listed page by page, their comment changed, removed; the picture, and the report, is the
// camera's recorded picture at that time, served as the alarm pictures are.
class DemoSnapshots : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxSnapshots = 500;
    static constexpr int PageSize = 20;

    DemoSnapshots(FakeHttpServer *http, const std::function<bool(int cameraId)> &knownCamera,
                  QObject *parent = nullptr);

    void install();
    // The snapshots taken in [from, to), ms since the epoch.
    int count(qint64 from, qint64 to) const;

private:
    FakeReply create(const FakeRequest &request);
    FakeReply search(const FakeRequest &request) const;
    FakeReply update(int id, const FakeRequest &request);
    FakeReply remove(int id);
    void addRoutes(int id);

    FakeHttpServer *m_http;
    std::function<bool(int)> m_knownCamera;
    QMap<int, QJsonObject> m_snapshots;
    int m_lastId = 0;
};
