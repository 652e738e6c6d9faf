#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>

#include <functional>

class FakeHttpServer;
struct FakeReply;
struct FakeRequest;

// The server's protected recordings ("/api/v1.2/precords"): listed by camera and span, created
// for a span with its comment, removed whole or one protected period at a time.
class DemoProtects : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxRecords = 200;

    DemoProtects(FakeHttpServer *http, const std::function<bool(int cameraId)> &knownCamera,
                 QObject *parent = nullptr);

    void install();

private:
    struct Record
    {
        int cameraId = 0;
        QString type;                // "r" the regular track, "a" the alarms' track
        qint64 from = 0;
        qint64 to = 0;
        QString comment;
    };

    FakeReply create(const FakeRequest &request);
    FakeReply search(const FakeRequest &request) const;
    // Removes the records of the query's camera, track and span; `what` names them in the answer.
    FakeReply remove(const FakeRequest &request, const QString &what);
    static QJsonObject objectOf(const Record &record);

    FakeHttpServer *m_http;
    std::function<bool(int)> m_knownCamera;
    QList<Record> m_records;
};
