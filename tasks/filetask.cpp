#include "tasks/filetask.h"

void TaskSignBase::fillFrom(FileTask *sender)
{
    taskId = sender->taskId;
    task = sender;
    code = sender->code;
    message = sender->message;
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
