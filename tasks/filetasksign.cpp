/*
 * Builds the records a job sends about itself, its items and its progress. Each factory first
 * makes the common part from the sender, then passes it to one of two private constructors: one
 * for job and item records, one for progress. Fields that a kind does not use keep their defaults,
 * so a receiver has to look at kind before it reads the rest.
 */
#include "tasks/filetasksign.h"

#include "tasks/filetask.h"

// Copies the sender's state, so a record still queued keeps its values when the job changes them
// later. The task pointer is not a copy: it is valid only as long as the job. A null sender gives
// zeros and empty strings.
TaskSignBase::TaskSignBase(Kind kind, FileTask *sender)
    : kind(kind),
      taskId(sender ? sender->taskId : 0),
      task(sender),
      code(sender ? sender->code : 0),
      message(sender ? sender->message : QString()),
      reason(sender ? sender->reason : QString()),
      encoding(sender ? sender->encoding : QString()),
      warning(sender ? sender->warning : QString())
{
}

FileTaskSign::FileTaskSign(const TaskSignBase &common, FileTreeItem *item, const QString &source,
                           const QString &target, const PartFigures &figures)
    : TaskSignBase(common), source(source), target(target), item(item), figures(figures)
{
}

FileTaskSign::FileTaskSign(const TaskSignBase &common, qint64 bytesDone, qint64 bytesTotal, qint64 msecsElapsed)
    : TaskSignBase(common), bytesDone(bytesDone), bytesTotal(bytesTotal), msecsElapsed(msecsElapsed)
{
}

FileTaskSign FileTaskSign::taskStarted(FileTask *sender)
{
    return FileTaskSign(TaskSignBase(TaskStarted, sender), nullptr, QString(), QString(), PartFigures());
}

FileTaskSign FileTaskSign::taskFinished(FileTask *sender)
{
    return FileTaskSign(TaskSignBase(TaskFinished, sender), nullptr, QString(), QString(), PartFigures());
}

FileTaskSign FileTaskSign::itemStarted(FileTask *sender, FileTreeItem *item)
{
    return FileTaskSign(TaskSignBase(ItemStarted, sender), item, QString(), QString(), PartFigures());
}

FileTaskSign FileTaskSign::itemFinished(FileTask *sender, FileTreeItem *item)
{
    return FileTaskSign(TaskSignBase(ItemFinished, sender), item, QString(), QString(), PartFigures());
}

FileTaskSign FileTaskSign::itemStarted(FileTask *sender, const QString &source, const QString &target)
{
    // The null item tells a part's record from a join row's, which carries the item and empty
    // paths.
    return FileTaskSign(TaskSignBase(ItemStarted, sender), nullptr, source, target, PartFigures());
}

FileTaskSign FileTaskSign::itemFinished(FileTask *sender, const QString &source, const QString &target,
                                        const PartFigures &figures)
{
    return FileTaskSign(TaskSignBase(ItemFinished, sender), nullptr, source, target, figures);
}

FileTaskSign FileTaskSign::taskProgress(FileTask *sender, qint64 bytesDone, qint64 bytesTotal, qint64 msecsElapsed)
{
    return FileTaskSign(TaskSignBase(TaskProgress, sender), bytesDone, bytesTotal, msecsElapsed);
}

FileTaskSign FileTaskSign::itemNote(FileTask *sender, const QString &source, qint64 number, const QString &note)
{
    FileTaskSign sign(TaskSignBase(ItemNote, sender), nullptr, source, QString(), PartFigures());
    // Replaces the job's own warning, which the common part has just copied; the job's member
    // stays as it was.
    sign.warning = note;
    sign.itemNumber = number;
    return sign;
}

void registerFileTaskSign()
{
    // A queued connection stores a copy of its arguments, which Qt can make only for types its
    // meta-type system knows.
    qRegisterMetaType<FileTaskSign>("FileTaskSign");
    qRegisterMetaType<FileTaskSign>("FileTaskSign&");
}
