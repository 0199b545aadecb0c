/*
 * Runs a split job on a pool thread, waits for it, and turns the records it sent into one result.
 * The records are sorted into lists while the job runs; the part files, the exit code and the
 * message are taken from those lists once it is over.
 */
#include "splitrun.h"

#include "split/textsplittask.h"
#include "tasks/xtaskpool.h"

#include <QFile>

SplitRun runSplit(const XCfgTextSplit &settings,
                  const std::function<void(TextSplitTask *, const FileTaskSign &)> &onSign,
                  qsizetype chunkBytes, qint64 progressInterval, const SplitOptions &options,
                  const std::function<void(TextSplitTask &)> &setUp)
{
    SplitRun run;
    LogCapture log;
    {
        XTaskPool pool;
        pool.setMaxThreadCount(1);
        TextSplitTask task;
        task.settings = settings;
        task.options = options;
        task.progressInterval = progressInterval;
        task.options = options;
        if (chunkBytes > 0)
            task.setChunkBytes(chunkBytes);
        if (setUp)
            setUp(task);
        // The task object belongs to this thread but sends from the pool's. A queued call would
        // wait for an event loop that is blocked in waitForDone(), so the connection must be
        // direct. The lists need no lock, as this thread does nothing but wait meanwhile.
        QObject::connect(&task, &FileTask::sign_task, &task,
                         [&](const FileTaskSign &info) {
                             if (info.kind == FileTaskSign::TaskProgress)
                                 run.progress.append(info);
                             else
                                 run.signs.append(info);
                             if (onSign)
                                 onSign(&task, info);
                         },
                         Qt::DirectConnection);
        pool.start(&task, 0);
        pool.waitForDone();
    }
    run.log = log.lines();
    for (const FileTaskSign &info : std::as_const(run.signs)) {
        // Files are read after the job has ended, so a part that was reported but is no longer on
        // disk, or never was, is left out.
        if (info.kind == FileTaskSign::ItemFinished && QFile::exists(info.target))
            run.parts.append(readFile(info.target));
        if (info.kind == FileTaskSign::TaskFinished) {
            run.code = info.code;
            run.message = info.message;
        }
    }
    return run;
}

XCfgTextSplit splitSettings(const QString &file, const QString &dir, int way)
{
    XCfgTextSplit settings;
    settings.File = file;
    settings.Path = dir;
    settings.SplitWay = way;
    settings.PartExpandLineEnd = false;
    settings.IgnoreEmptyLine = false;
    return settings;
}
