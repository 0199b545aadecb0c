#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

class FileTask;
class FileTreeItem; // a row of the window's file list; only an identity here

// What a part of a split preview would hold, measured by the engine without
// writing it. Characters are UTF-16 code units, as the split counts them.
struct PartFigures
{
    qint64 chars = -1; // -1: not a preview
    qint64 bytes = -1; // also of a part written, when it was written whole
    QString firstLine; // of the part's own text, head and header left out; at most FirstLineUnits
    bool longerLine = false; // the line goes on past firstLine

    static constexpr qsizetype FirstLineUnits = 60;
    bool isSet() const { return chars >= 0; }
    // firstLine, with "…" when it goes on.
    QString shownLine() const { return longerLine ? firstLine + QChar(0x2026) : firstLine; }
};

// Common part of a progress record: which job sent it and its outcome so far.
struct TaskSignBase
{
    Q_GADGET
public:
    // The numbers are what jobs and windows agree on; None is a default record's,
    // which every receiver ignores.
    enum class Kind : qint32 {
        None = 0,
        TaskStarted = 10001,
        TaskFinished = 10002,
        ItemStarted = 10003,
        ItemFinished = 10004,
        // How much of the input has been read so far; a window may ignore it.
        TaskProgress = 10005,
        // Something to check about one finished item of the job (a split's
        // part by its number), in `warning`; nothing failed.
        ItemNote = 10006,
    };
    Q_ENUM(Kind)

    TaskSignBase() = default;
    // A record of `kind` with the sender's number, outcome and input as they are now.
    TaskSignBase(Kind kind, FileTask *sender);

    Kind kind = Kind::None;
    int taskId = 0;
    FileTask *task = nullptr;
    int code = 0;
    QString message;
    QString reason; // see XTask::reason
    // For a job's input: the encoding it was read with, and what went wrong
    // in reading it without failing the job (a guessed codec, bytes replaced).
    QString encoding;
    QString warning;
};

// Progress record a job sends to its window through sign_task. Jobs make each
// record whole with the function of its kind; tests may also set fields.
class FileTaskSign : public TaskSignBase
{
public:
    // The kinds under the names every reader uses: FileTaskSign::TaskStarted.
    static constexpr Kind TaskStarted = Kind::TaskStarted;
    static constexpr Kind TaskFinished = Kind::TaskFinished;
    static constexpr Kind ItemStarted = Kind::ItemStarted;
    static constexpr Kind ItemFinished = Kind::ItemFinished;
    static constexpr Kind TaskProgress = Kind::TaskProgress;
    static constexpr Kind ItemNote = Kind::ItemNote;

    FileTaskSign() = default;
    FileTaskSign(const FileTaskSign &) = default;
    FileTaskSign &operator=(const FileTaskSign &) = default;
    ~FileTaskSign() = default;

    static FileTaskSign taskStarted(FileTask *sender);
    static FileTaskSign taskFinished(FileTask *sender);
    // Of an input row of a join.
    static FileTaskSign itemStarted(FileTask *sender, FileTreeItem *item);
    static FileTaskSign itemFinished(FileTask *sender, FileTreeItem *item);
    // Of a part file of a split, the finished one with what was measured of it.
    static FileTaskSign itemStarted(FileTask *sender, const QString &source, const QString &target);
    static FileTaskSign itemFinished(FileTask *sender, const QString &source, const QString &target,
                                     const PartFigures &figures);
    static FileTaskSign taskProgress(FileTask *sender, qint64 bytesDone, qint64 bytesTotal, qint64 msecsElapsed);
    // About part `number` of a split of `source`.
    static FileTaskSign itemNote(FileTask *sender, const QString &source, qint64 number, const QString &note);

    QString source;
    QString target;
    FileTreeItem *item = nullptr;
    // ItemFinished of a preview; of a split's part written, its bytes only.
    PartFigures figures;

    // TaskProgress only: bytes of input read, of how many in all, and the
    // milliseconds since the job began.
    qint64 bytesDone = 0;
    qint64 bytesTotal = 0;
    qint64 msecsElapsed = 0;

    // ItemNote only: the number of the part it is about, from 1.
    qint64 itemNumber = 0;

private:
    FileTaskSign(const TaskSignBase &common, FileTreeItem *item, const QString &source, const QString &target,
                 const PartFigures &figures);
    FileTaskSign(const TaskSignBase &common, qint64 bytesDone, qint64 bytesTotal, qint64 msecsElapsed);
};

Q_DECLARE_METATYPE(FileTaskSign)

// Registers the record for queued delivery, under its name and as "FileTaskSign&".
void registerFileTaskSign();
