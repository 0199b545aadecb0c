#include "tasks/filetask.h"

void TaskSignBase::fillFrom(FileTask *sender)
{
    taskId = sender->taskId;
    task = sender;
    code = sender->code;
    message = sender->message;
    reason = sender->reason;
    encoding = sender->encoding;
    warning = sender->warning;
}

void registerFileTaskSign()
{
    qRegisterMetaType<FileTaskSign>("FileTaskSign");
    qRegisterMetaType<FileTaskSign>("FileTaskSign&");
}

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
    m_progressClock.invalidate();
    emitTaskStarted();
    doTask();
    emitTaskFinished();
}

void FileTask::requestStop()
{
    stopRequested = true;
}

void FileTask::send(int kind, FileTreeItem *item, const QString &source, const QString &target)
{
    FileTaskSign info;
    info.fillFrom(this);
    info.kind = kind;
    info.item = item;
    info.source = source;
    info.target = target;
    if (kind == FileTaskSign::ItemFinished)
        info.figures = figures;
    Q_EMIT sign_task(info);
}

void FileTask::emitTaskStarted()
{
    send(FileTaskSign::TaskStarted, nullptr, QString(), QString());
}

void FileTask::emitTaskFinished()
{
    send(FileTaskSign::TaskFinished, nullptr, QString(), QString());
}

void FileTask::emitItemStarted(FileTreeItem *item)
{
    send(FileTaskSign::ItemStarted, item, QString(), QString());
}

void FileTask::emitItemFinished(FileTreeItem *item)
{
    send(FileTaskSign::ItemFinished, item, QString(), QString());
}

void FileTask::emitItemStarted(const QString &source, const QString &target)
{
    send(FileTaskSign::ItemStarted, nullptr, source, target);
}

void FileTask::emitItemFinished(const QString &source, const QString &target)
{
    send(FileTaskSign::ItemFinished, nullptr, source, target);
}

void FileTask::reportProgress(qint64 done, qint64 total)
{
    // A window repaints and a terminal rewrites its line for each record: a
    // few a second are enough, however fast the reads come.
    if (m_progressClock.isValid() && m_progressClock.elapsed() < progressInterval)
        return;
    m_progressClock.start();
    FileTaskSign info;
    info.fillFrom(this);
    info.kind = FileTaskSign::TaskProgress;
    info.bytesDone = done;
    info.bytesTotal = total;
    info.msecsElapsed = m_runClock.isValid() ? m_runClock.elapsed() : 0;
    Q_EMIT sign_task(info);
}
