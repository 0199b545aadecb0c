#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class QIODevice;

// Writes to a device on a thread of its own, in the order given, while the
// caller reads and checks what comes next: a join then keeps both cores busy,
// one copying in, the other copying out. At most MaxQueuedBytes wait; a write
// that fails fails every later call, so that the caller learns of it at its
// next write or wait.
class WriteBehind
{
public:
    static constexpr qsizetype MaxQueuedBytes = 4 << 20;

    // The device is not owned, and is the thread's alone until wait() returns
    // or the object is destroyed.
    explicit WriteBehind(QIODevice *device);
    // Ends the thread; what is still queued is not written.
    ~WriteBehind();
    WriteBehind(const WriteBehind &) = delete;
    WriteBehind &operator=(const WriteBehind &) = delete;

    // Starts the thread; false when the system gives none.
    bool start();
    // Queues `bytes`, which lie in `holder`: it keeps them until written.
    // False once a write failed.
    bool write(QByteArray holder, QByteArrayView bytes);
    // Returns when everything queued is written: false when a write failed.
    bool wait();
    // A buffer whose bytes went out, for the caller to fill again (no fresh
    // pages to fault in), or a null one.
    QByteArray takeSpare();

    // Writes all n bytes to the device, or returns false with the system's
    // reason in the device's errorString().
    static bool writeAll(QIODevice *device, const char *bytes, qint64 n);

private:
    struct Pending
    {
        QByteArray holder;
        QByteArrayView bytes;
    };
    void run();

    QIODevice *m_device;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Pending> m_queue;
    qsizetype m_queuedBytes = 0;
    bool m_writing = false;
    bool m_failed = false;
    bool m_quit = false;
    QList<QByteArray> m_spare;
    std::thread m_thread;
};
