/*
 * Hands buffers from a calling thread to one writing thread through a queue bounded by bytes. One
 * mutex guards the queue, the byte count and the flags, while the device itself is written with
 * the mutex released. start() has to come before a wait() on queued pieces, since only run()
 * empties the queue. A failed write sets a flag that is never cleared, and write() and wait()
 * report it.
 */
#include "join/writebehind.h"

#include "tasks/helperthread.h"

#include <QIODevice>

#include <utility>

namespace {
// Enough to hand every buffer in flight back for reuse.
constexpr qsizetype MaxSpares = 4;
}

WriteBehind::WriteBehind(QIODevice *device) : m_device(device)
{
}

WriteBehind::~WriteBehind()
{
    helperthread::quit(&m_thread, &m_mutex, &m_changed, &m_quit);
}

bool WriteBehind::writeAll(QIODevice *device, const char *bytes, qint64 n)
{
    qint64 written = device->write(bytes, n);
    // A write the system takes only part of leaves no error behind: the next
    // attempt at the rest goes through, or meets the failure and keeps its words.
    if (written >= 0 && written < n) {
        const qint64 more = device->write(bytes + written, n - written);
        if (more > 0)
            written += more;
    }
    return written == n;
}

bool WriteBehind::start()
{
    return helperthread::start(&m_thread, [this] { run(); });
}

bool WriteBehind::write(QByteArray holder, QByteArrayView bytes)
{
    if (bytes.isEmpty()) {
        // An empty piece is not queued, but it still reports an earlier failure.
        const std::lock_guard<std::mutex> lock(m_mutex);
        return !m_failed;
    }
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The limit is tested before the piece is added: with 3 MiB queued another 3 MiB still
        // goes in, and the next call waits until less than 4 MiB is left.
        m_changed.wait(lock, [this] { return m_failed || m_queuedBytes < MaxQueuedBytes; });
        if (m_failed)
            return false;
        // Moving the array moves its pointer, not its data, so the view stays valid.
        m_queue.push_back(Pending{ std::move(holder), bytes });
        m_queuedBytes += bytes.size();
    }
    m_changed.notify_all();
    return true;
}

bool WriteBehind::wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // An empty queue is not enough: the piece being written has already left it.
    m_changed.wait(lock, [this] { return m_queue.empty() && !m_writing; });
    return !m_failed;
}

QByteArray WriteBehind::takeSpare()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_spare.isEmpty() ? QByteArray() : m_spare.takeLast();
}

void WriteBehind::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_quit || !m_queue.empty(); });
        if (m_quit)
            return;
        Pending item = std::move(m_queue.front());
        m_queue.pop_front();
        m_writing = true;
        // The queue is still drained then, or wait() would never return.
        const bool skip = m_failed; // after a failure nothing more goes out
        lock.unlock();
        const qsizetype n = item.bytes.size();
        const bool written = skip || writeAll(m_device, item.bytes.data(), n);
        lock.lock();
        m_writing = false;
        // Subtracted only now, so the piece being written counts towards the limit.
        m_queuedBytes -= n;
        if (!written)
            m_failed = true;
        // A holder still shared elsewhere would be copied when refilled, so it is not kept.
        if (item.holder.isDetached() && m_spare.size() < MaxSpares)
            m_spare.append(std::move(item.holder));
        m_changed.notify_all();
    }
}
