#pragma once

#include "tasks/filetasksign.h"
#include "tasks/xtask.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

// One input of a job: the list row it came from (identity only, never touched
// by the job) and the absolute path of its file.
struct FileTaskItem
{
    FileTreeItem *item = nullptr;
    QString path;
};

// A job that runs once on a window's pool and reports through sign_task.
// The pool never deletes it: its window does.
class FileTask : public XTaskObject
{
    Q_OBJECT
public:
    explicit FileTask(QObject *parent = nullptr);
    ~FileTask() override;

    virtual int doTask();
    void run() override;

    // Raises every stop flag the job polls. Jobs with flags of their own add them.
    virtual void requestStop();

    void emitTaskStarted();
    void emitTaskFinished();
    void emitItemStarted(FileTreeItem *item);
    void emitItemFinished(FileTreeItem *item);
    void emitItemStarted(const QString &source, const QString &target);
    // A split's part, with what was measured of it (nothing for a part written
    // in pieces).
    void emitItemFinished(const QString &source, const QString &target, const PartFigures &figures = {});
    // A note about part `number` of `source`.
    void emitItemNote(const QString &source, qint64 number, const QString &note);
    // A TaskProgress record: `done` of `total` input bytes read. Called after
    // every read; sends one record at most every progressInterval ms.
    void reportProgress(qint64 done, qint64 total);

    // Tests set 0 to see every read.
    qint64 progressInterval = 100;
    // Off where nobody reads the record of an item's start (a command line
    // that prints finished parts only): it is then not even built.
    bool sendsItemStarts = true;

    QList<FileTaskItem> items;
    // Sent with the next records: see TaskSignBase.
    QString encoding;
    QString warning;

Q_SIGNALS:
    void sign_task(FileTaskSign info);

private:
    QElapsedTimer m_runClock;
    QElapsedTimer m_progressClock;
};
