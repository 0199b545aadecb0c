#pragma once

#include "tasks/filetasksign.h"

#include <QString>

// What the split engine tells the job running it: the records it sends and the
// outcome that goes with each. The engine knows nothing else of the job.
class SplitReport
{
public:
    virtual ~SplitReport() = default;

    // A part file has been created and opened.
    virtual void partStarted(const QString &input, const QString &part) = 0;
    // A part file has been closed, or could not be created: code 0 and no
    // message when it is complete, -1 and the failure text when it failed
    // before its file was made, XTask::RemovedCode and the failure text when a
    // failure cut it short and its file was removed, XTask::StoppedCode when a
    // stop did. A preview measures the part instead of writing it: its figures.
    virtual void partFinished(const QString &input, const QString &part, int code, const QString &message,
                              const PartFigures &figures) = 0;
    // `done` of `total` input bytes read, after every read.
    virtual void bytesRead(qint64 done, qint64 total) = 0;
    // A finding of the chapter audit about part `part`, once the parts are done.
    virtual void finding(qint64 part, const QString &text) = 0;
};
