#pragma once

#include <QMetaType>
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
    int kind = 0;
    int taskId = 0;
    FileTask *task = nullptr;
    int code = 0;
    QString message;
    QString reason; // see XTask::reason
    // For a job's input: the encoding it was read with, and what went wrong
    // in reading it without failing the job (a guessed codec, bytes replaced).
    QString encoding;
    QString warning;

    void fillFrom(FileTask *sender);
};

// Progress record a job sends to its window through sign_task.
class FileTaskSign : public TaskSignBase
{
public:
    enum Kind {
        TaskStarted = 10001,
        TaskFinished = 10002,
        ItemStarted = 10003,
        ItemFinished = 10004,
        // How much of the input has been read so far; a window may ignore it.
        TaskProgress = 10005,
    };

    FileTaskSign() = default;
    FileTaskSign(const FileTaskSign &) = default;
    FileTaskSign &operator=(const FileTaskSign &) = default;
    ~FileTaskSign() = default;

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
};

Q_DECLARE_METATYPE(FileTaskSign)

// Registers the record for queued delivery, under its name and as "FileTaskSign&".
void registerFileTaskSign();
