#pragma once

#include "tasks/filetask.h"
#include "tasks/xtaskpool.h"

#include <QObject>

// The start sequence, the stop sequence and the receiver's test that every
// window uses for its one job on its one-thread pool.
class TaskController
{
public:
    TaskController();
    ~TaskController();
    TaskController(const TaskController &) = delete;
    TaskController &operator=(const TaskController &) = delete;

    // Stops and deletes a previous job still held, then queues `task` (which the
    // controller now owns) with its sign_task connected to `slot` of `receiver`
    // (a member function, or a function object run in `receiver`'s thread).
    template <typename Receiver, typename Slot>
    void start(FileTask *task, const Receiver *receiver, Slot slot)
    {
        adopt(task);
        QObject::connect(task, &FileTask::sign_task, receiver, slot, Qt::AutoConnection);
        m_pool->start(task, 0);
    }

    // New job number, drop queued jobs, raise the stop flags, wait, delete.
    void stop();

    // A record counts only when it comes from the current job under its number.
    bool accepts(const FileTaskSign &info) const;

    FileTask *task() const { return m_task; }
    int taskId() const { return m_taskId; }
    XTaskPool *pool() const { return m_pool; }

private:
    // Makes `task` the current job under the current number.
    void adopt(FileTask *task);

    int m_taskId = 0;
    FileTask *m_task = nullptr;
    XTaskPool *m_pool = nullptr;
};
