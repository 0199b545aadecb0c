#pragma once

#include <QObject>
#include <QRunnable>
#include <QString>

#include <atomic>

// State a window and its job share. Only stopRequested is written by the window
// while the job runs, so it is the only atomic member.
class XTask : public QRunnable
{
public:
    ~XTask() override = default;

    static constexpr int StoppedCode = -2;
    // Of an item: a failure cut it short, and what it had written was removed.
    static constexpr int RemovedCode = -3;

    std::atomic<bool> stopRequested{false};
    int taskId = 0;
    // The job's result: 0 done, StoppedCode when a stop ended it before it was
    // done, any other negative value a failure.
    int code = 0;
    QString message;
    // Why it failed, in the system's or a library's words; empty when there
    // is nothing to add to the message.
    QString reason;
};

class XTaskObject : public QObject, public XTask
{
    Q_OBJECT
public:
    explicit XTaskObject(QObject *parent = nullptr) : QObject(parent) {}
    ~XTaskObject() override = default;
};
