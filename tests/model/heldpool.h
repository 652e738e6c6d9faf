#pragma once

#include <QCoreApplication>
#include <QSemaphore>
#include <QThreadPool>

// Takes every thread of the global pool until released, so that a list read meanwhile waits
// for a thread: the test sees the collection while the reading has not ended.
class HeldPool
{
public:
    HeldPool() : m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < m_threads; ++i) {
            QThreadPool::globalInstance()->start([this] {
                m_started.release();
                m_gate.acquire();
            });
        }
        m_started.acquire(m_threads);
    }
    ~HeldPool() { release(); }

    // Lets the threads go, waits until what was queued meanwhile has run, and hands its results
    // over to the objects that wait for them.
    void release()
    {
        if (m_released)
            return;
        releaseThreads();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // The same, leaving the results unseen until the next turn of the event loop.
    void releaseThreads()
    {
        if (m_released)
            return;
        m_released = true;
        m_gate.release(m_threads);
        QThreadPool::globalInstance()->waitForDone();
    }

private:
    const int m_threads;
    QSemaphore m_started;
    QSemaphore m_gate;
    bool m_released = false;
};
