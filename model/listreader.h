#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

template<class T>
class QFutureWatcher;

// Reads the answer of a list into objects by key and compares them with the objects held. The
// list of a large site (tens of MiB of JSON) is read on a worker thread, so that the window goes
// on answering meanwhile; a small one at once, as its answer comes. Only the reading of the
// latest answer is handed over: one overtaken by a newer answer, or whose reader has gone, ends
// on its thread unseen. Made for the camera, group, screen, command and device lists
// (listreader.cpp).
template<class Map>
class ListReader : public QObject
{
public:
    // Reads an answer's body into fresh (each object equal to the held one of its key kept as
    // that one, insertKeepingHeld); false for a body that is no list, whose objects read before
    // the fault are then dropped, and with the operator's text in refusal for a list refused for
    // what it holds (JsonElementReader's bounds). It may run on a worker thread, and so uses
    // nothing but its arguments and what it captured by value (an object keeps the address of
    // its connection, never reads through it).
    using Read = std::function<bool(const QByteArray &body, const Map &held, Map &fresh,
                                    QString &refusal)>;

    // What a reading found: the objects, and how they differ from the held ones of its start.
    struct Result
    {
        bool readable = false;
        // Why a list that is not readable was refused for what it holds; empty for one that is
        // no list.
        QString refusal;
        Map basis;
        Map fresh;
        Map added;
        Map updated;
        Map removed;
    };
    using Done = std::function<void(const Result &result)>;

    // A body of this size or more is read on a worker thread (the camera list of some 110
    // cameras, the command list of some 2,000 commands); below it the reading takes a fraction of
    // a millisecond. A site's command and screen lists of 5,000 entries, read at once, held the
    // window some 20 ms each, and longer on a busy machine.
    static constexpr qsizetype ThreadedBytes = 64 * 1024;

    explicit ListReader(Done done);
    ~ListReader() override;

    // Reads body with read and compares the objects with held, then hands the result to done:
    // at once for a small body, from the event loop for a large one. A reading still under way
    // is dropped.
    void start(const QByteArray &body, const Read &read, const Map &held);

private:
    static Result readList(const QByteArray &body, const Read &read, const Map &held);
    void drop();

    Done m_done;
    QFutureWatcher<Result> *m_watcher = nullptr;
};
