#pragma once

#include <QRunnable>
#include <QSemaphore>
#include <QThreadPool>

#include <functional>

// One job at a time for a helper pool. When its result is needed and the pool
// has not started it yet (its thread waits for a core on a busy machine), this
// thread takes it back and does it itself instead of waiting.
class Handoff : public QRunnable
{
public:
    Handoff() { setAutoDelete(false); }

    void start(QThreadPool *pool, std::function<void()> job)
    {
        m_pool = pool;
        m_job = std::move(job);
        m_pool->start(this);
    }
    // Returns when the job is done, here or on the pool. Not through the
    // pool's waitForDone(), which also ends its threads: every piece would
    // then start a thread afresh, and often take its job back before it ran.
    void finish()
    {
        if (m_pool->tryTake(this))
            m_job();
        else
            m_done.acquire();
    }

    void run() override
    {
        m_job();
        m_done.release();
    }

private:
    QThreadPool *m_pool = nullptr;
    std::function<void()> m_job;
    QSemaphore m_done;
};
