#pragma once

#include "join/textjointask.h"

#include <QObject>
#include <QStringList>

#include <functional>

// Rows are identities only; the job never dereferences them.
inline FileTreeItem *rowOf(int number)
{
    return reinterpret_cast<FileTreeItem *>(quintptr(number));
}

inline void addInputs(TextJoinTask &task, const QStringList &paths)
{
    for (int i = 0; i < paths.size(); ++i)
        task.items.append({rowOf(i + 1), paths.at(i)});
}

// One record as a short line: "start", "S2", "F2 -1 <message>", "end 0 ".
inline QString describe(const FileTaskSign &info)
{
    const QString outcome = QStringLiteral(" %1 %2").arg(info.code).arg(info.message);
    switch (info.kind) {
    case FileTaskSign::TaskStarted:
        return QStringLiteral("start");
    case FileTaskSign::TaskFinished:
        return QStringLiteral("end") + outcome;
    case FileTaskSign::ItemStarted:
        return QStringLiteral("S%1").arg(quintptr(info.item)) + (info.code || !info.message.isEmpty() ? outcome : QString());
    case FileTaskSign::ItemFinished:
        return QStringLiteral("F%1").arg(quintptr(info.item)) + (info.code || !info.message.isEmpty() ? outcome : QString());
    default:
        break;
    }
    return QStringLiteral("kind %1").arg(int(info.kind));
}

// Runs the job on this thread and returns its records in order; `hook` sees
// each record as it is sent.
inline QStringList runJoin(TextJoinTask &task,
                           const std::function<void(const FileTaskSign &)> &hook = {})
{
    QStringList records;
    QObject::connect(&task, &FileTask::sign_task, &task, [&](const FileTaskSign &info) {
        // Progress says nothing about the outcome; the tests that want it use the hook.
        if (info.kind != FileTaskSign::TaskProgress)
            records.append(describe(info));
        if (hook)
            hook(info);
    }, Qt::DirectConnection);
    task.run();
    QObject::disconnect(&task, &FileTask::sign_task, &task, nullptr);
    return records;
}
