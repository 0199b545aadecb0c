#pragma once

#include "logcapture.h"
#include "testfiles.h"

#include "settings/xcfgtextsplit.h"
#include "split/splitoptions.h"
#include "tasks/filetasksign.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What one split job left behind.
struct SplitRun
{
    QList<FileTaskSign> signs;   // every record but TaskProgress, in the order sent
    QList<FileTaskSign> progress; // the TaskProgress records
    QStringList log;             // the job's log lines
    QList<QByteArray> parts;     // part files in name order (from the ItemFinished records)
    int code = 0;                // of TaskFinished
    QString message;
};

// Runs a real TextSplitTask on a one-thread XTaskPool and waits for it. onSign is
// called on the job's thread for every record, and may stop the job. chunkBytes
// > 0 sets the bytes read at a time; progressInterval the job's record spacing;
// setUp may change the job before it starts.
SplitRun runSplit(const XCfgTextSplit &settings,
                  const std::function<void(class TextSplitTask *, const FileTaskSign &)> &onSign = {},
                  qsizetype chunkBytes = 0, qint64 progressInterval = 100,
                  const SplitOptions &options = SplitOptions(),
                  const std::function<void(class TextSplitTask &)> &setUp = {});

// Settings for a split of file into dir with the given way; other fields default.
XCfgTextSplit splitSettings(const QString &file, const QString &dir, int way);
