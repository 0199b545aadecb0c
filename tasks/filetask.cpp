/*
 * Frames a job's work with its start and finish records and sends the records in between. run()
 * starts the clock, emits the start, calls the doTask() override and emits the finish, all on the
 * calling thread. Each record copies the job's state as it is emitted, so doTask() has to set
 * code, message and reason before it returns.
 */
#include "tasks/filetask.h"

FileTask::FileTask(QObject *parent) : XTaskObject(parent)
{
    setAutoDelete(false);
}

FileTask::~FileTask() = default;

int FileTask::doTask()
{
    return 0;
}

void FileTask::run()
{
    m_runClock.start();
    // An invalid clock lets the first report of the run through without waiting for the interval.
    m_progressClock.invalidate();
    emitTaskStarted();
    doTask();
    emitTaskFinished();
}

void FileTask::requestStop()
{
    // Only raises the flag and returns at once; the job ends when it next polls it.
    stopRequested = true;
}

void FileTask::emitTaskStarted()
{
    Q_EMIT sign_task(FileTaskSign::taskStarted(this));
}

void FileTask::emitTaskFinished()
{
    Q_EMIT sign_task(FileTaskSign::taskFinished(this));
}

void FileTask::emitItemStarted(FileTreeItem *item)
{
    if (!sendsItemStarts)
        return;
    Q_EMIT sign_task(FileTaskSign::itemStarted(this, item));
}

void FileTask::emitItemFinished(FileTreeItem *item)
{
    Q_EMIT sign_task(FileTaskSign::itemFinished(this, item));
}

void FileTask::emitItemStarted(const QString &source, const QString &target)
{
    if (!sendsItemStarts)
        return;
    Q_EMIT sign_task(FileTaskSign::itemStarted(this, source, target));
}

void FileTask::emitItemFinished(const QString &source, const QString &target, const PartFigures &figures)
{
    Q_EMIT sign_task(FileTaskSign::itemFinished(this, source, target, figures));
}

void FileTask::emitItemNote(const QString &source, qint64 number, const QString &note)
{
    Q_EMIT sign_task(FileTaskSign::itemNote(this, source, number, note));
}

void FileTask::reportProgress(qint64 done, qint64 total)
{
    // A window repaints and a terminal rewrites its line for each record: a
    // few a second are enough, however fast the reads come.
    if (m_progressClock.isValid() && m_progressClock.elapsed() < progressInterval)
        return;
    // Restarted only when a record goes out: with an interval of 100, calls at 0, 40 and 100 ms
    // send the first and the third.
    m_progressClock.start();
    const qint64 elapsed = m_runClock.isValid() ? m_runClock.elapsed() : 0;
    Q_EMIT sign_task(FileTaskSign::taskProgress(this, done, total, elapsed));
}
