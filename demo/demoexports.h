#pragma once

#include "demoplayerstream.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTemporaryDir>

#include <functional>

class DemoExportJob;
class DemoRecordings;
class FakeHttpServer;
struct FakeReply;
struct FakeRequest;

// The server's exports: a creation cuts the asked span of the camera's recordings into a file
// with ffmpeg, off the event loop and a few at a time; the export reports its progress, is
// downloaded under its own name, has its checksum computed, is archived and removed; and the
// export disks answer. Each export has its routes ("url", "url"/md5sum, "downloadUrl"), which go
// with it.
class DemoExports : public QObject
{
    Q_OBJECT

public:
    // At most this many exports are kept, this many cut at once, and none is longer.
    static constexpr int MaxExports = 20;
    static constexpr int MaxRunning = 2;
    // An hour: the records cell's interval at its start.
    static constexpr qint64 MaxLengthMs = 60 * 60 * 1000;

    // The pictures of a camera (an empty title for an unknown camera).
    using Pictures = std::function<DemoPlayerStream::Segment(int cameraId)>;

    DemoExports(FakeHttpServer *http, const DemoRecordings *recordings, const Pictures &pictures,
                QObject *parent = nullptr);
    ~DemoExports() override;

    void install();

private:
    struct Export
    {
        QJsonObject object;          // as the server lists it
        QString fileName;            // the name the download carries
        QString error;               // why the file could not be made
        DemoExportJob *job = nullptr;
    };

    FakeReply create(const FakeRequest &request);
    FakeReply search(const FakeRequest &request) const;
    FakeReply archive(int id);
    FakeReply remove(int id);
    FakeReply md5sum(int id);
    FakeReply download(int id) const;
    QString filePath(int id) const;
    void addRoutes(int id);
    void removeRoutes(int id);
    void startWaiting();
    void onJobEnded(int id, const QString &error);
    void setProgress(int id, int p100);

    FakeHttpServer *m_http;
    const DemoRecordings *m_recordings;
    Pictures m_pictures;
    QTemporaryDir m_files;
    QMap<int, Export> m_exports;
    QList<int> m_waiting;            // created, not yet cut, oldest first
    int m_lastId = 0;
};
