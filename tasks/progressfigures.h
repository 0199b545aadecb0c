#pragma once

#include <QString>
#include <QtGlobal>

class FileTaskSign;

// What a TaskProgress record tells a person: how far, how fast, how long still.
struct ProgressFigures
{
    int percent = 0;          // 0 to 100
    double megabytesPerSecond = 0;
    qint64 secondsLeft = -1;  // -1 while too little has been read to tell
    // A total of -1: the input's length is not known (standard input), and
    // neither is how far or how long still; only how much and how fast.
    bool lengthKnown = true;
    qint64 bytesDone = 0;

    static ProgressFigures of(const FileTaskSign &info);
    static ProgressFigures of(qint64 done, qint64 total, qint64 msecsElapsed);

    // "12.0 MB read", in decimal megabytes with one decimal.
    QString doneText() const;
    // "85.3 MB/s" with one decimal.
    QString speedText() const;
    // "m:ss", or "h:mm:ss" from an hour on; empty when unknown.
    QString timeLeftText() const;
};
