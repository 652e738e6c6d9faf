#pragma once

#include "model/omcamera.h"

#include <QByteArray>
#include <QObject>

#include <functional>

template<class T>
class QFutureWatcher;

// Reads the answer of a camera list into cameras and compares them with the cameras held. The
// list of a large site (tens of MiB of JSON) is read on a worker thread, so that the window goes
// on answering meanwhile; a small one at once, as its answer comes. Only the reading of the
// latest answer is handed over: one overtaken by a newer answer, or whose reader has gone, ends
// on its thread unseen.
class CameraListReader : public QObject
{
    Q_OBJECT

public:
    // Reads an answer's body into fresh; false for a body that is no camera list. It may run on
    // a worker thread, and so uses nothing but its arguments and what it captured by value (a
    // camera keeps the address of its connection, never reads through it).
    using Read = std::function<bool(const QByteArray &body, OmCameraMap &fresh)>;

    // What a reading found: the cameras, and how they differ from the held ones of its start.
    struct Result
    {
        bool readable = false;
        OmCameraMap basis;
        OmCameraMap fresh;
        OmCameraMap added;
        OmCameraMap updated;
        OmCameraMap removed;
    };
    using Done = std::function<void(const Result &result)>;

    // A body of this size or more is read on a worker thread (the list of some 1,700 cameras);
    // below it the reading takes less time than a frame and keeps the order of the answers.
    static constexpr qsizetype ThreadedBytes = 1024 * 1024;

    explicit CameraListReader(Done done);
    ~CameraListReader() override;

    // Reads body with read and compares the cameras with held, then hands the result to done:
    // at once for a small body, from the event loop for a large one. A reading still under way
    // is dropped.
    void start(const QByteArray &body, const Read &read, const OmCameraMap &held);

private:
    static Result readList(const QByteArray &body, const Read &read, const OmCameraMap &held);
    void drop();

    Done m_done;
    QFutureWatcher<Result> *m_watcher = nullptr;
};
