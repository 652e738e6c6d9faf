#include "model/listreader.h"

#include "model/keyedmaps.h"
#include "model/omcamera.h"
#include "model/omcommand.h"
#include "model/omdevice.h"
#include "model/omgroup.h"
#include "model/omscreen.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// The reading of a large list frees tens of MiB at once on two threads: the worker's document and
// the objects that the new list replaces. glibc keeps such memory for the process instead of
// giving it back, so that each reload of a large site's lists left the client hundreds of MiB
// larger than before it (700 MB held at 50,000 cameras, 930 MB after the first reload).
void giveBackFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace

template<class Map>
ListReader<Map>::ListReader(Done done) : m_done(std::move(done))
{
}

// A reading under way goes on to its end on its thread; its result is dropped there.
template<class Map>
ListReader<Map>::~ListReader() = default;

template<class Map>
void ListReader<Map>::start(const QByteArray &body, const Read &read, const Map &held)
{
    drop();
    if (body.size() < ThreadedBytes) {
        m_done(readList(body, read, held));
        return;
    }
    // The worker is given copies: the body and the held map are shared, not copied, and the
    // held map parts from the worker's copy at its first change here.
    m_watcher = new QFutureWatcher<Result>(this);
    QObject::connect(m_watcher, &QFutureWatcherBase::finished, this, [this] {
        // Taken out of the future, whose store would keep the replaced objects until the
        // watcher's deletion.
        Result result = m_watcher->future().takeResult();
        drop();
        m_done(result);
        // The objects that the list replaced are freed and their memory given back on a worker
        // thread: at 50,000 cameras the two took a tenth of a second of the window's time.
        QThreadPool::globalInstance()->start([spent = std::move(result)]() mutable {
            spent = Result();
            giveBackFreedMemory();
        });
    });
    m_watcher->setFuture(QtConcurrent::run(&ListReader::readList, body, read, held));
}

template<class Map>
void ListReader<Map>::drop()
{
    if (!m_watcher)
        return;
    // Released later: drop may run inside the watcher's own signal.
    m_watcher->disconnect(this);
    m_watcher->deleteLater();
    m_watcher = nullptr;
}

template<class Map>
typename ListReader<Map>::Result ListReader<Map>::readList(const QByteArray &body, const Read &read,
                                                           const Map &held)
{
    Result result;
    result.readable = read(body, held, result.fresh, result.refusal);
    if (!result.readable) {
        // What was read before the fault is no list.
        result.fresh = Map();
        return result;
    }
    result.basis = held;
    mergeKeyedMaps(held, result.fresh, result.added, result.updated, result.removed);
    return result;
}

template class ListReader<OmCameraMap>;
template class ListReader<OmGroupMap>;
template class ListReader<OmScreenMap>;
template class ListReader<OmCommandMap>;
template class ListReader<OmDeviceMap>;
