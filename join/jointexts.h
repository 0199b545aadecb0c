#pragma once

#include <QString>

// Fixed texts of the join job. Failures as the user reads them in the status
// label; log lines as the text before the quoted path they name.
namespace jointexts {
inline QString cannotCreateOutput() { return QStringLiteral("无法创建合并的新文件。"); }
inline QString cannotOpenInput() { return QStringLiteral("无法打开要合并的文件。"); }
inline QString cannotDetectInput() { return QStringLiteral("无法检测文件的编码格式。"); }
inline QString readFailed() { return QStringLiteral("读取要合并的文件失败。"); }
inline QString writeFailed() { return QStringLiteral("写入合并的新文件失败。"); }
inline QString stopped() { return QStringLiteral("合并已停止，合并的新文件没有写入。"); }
inline QString outputIsInput() { return QStringLiteral("合并后的新文件不能是要合并的文件之一。"); }
inline QString notRegularInput() { return QStringLiteral("要合并的文件不是普通文件（目录、设备、管道或套接字），无法合并。"); }
inline QString nothingJoined() { return QStringLiteral("没有一个文件能够合并，合并的新文件没有写入。"); }
inline QString inputsSkipped(int count) { return QStringLiteral("有 %1 个文件未能合并。").arg(count); }
// An input left out, and the system's words for why.
inline QString inputReason(const QString &path, const QString &reason)
{
    return QStringLiteral("%1：%2").arg(path, reason);
}

inline QString logReadFailed() { return QStringLiteral("读取要合并的文件失败："); }
inline QString logWriteFailed() { return QStringLiteral("写入合并的新文件失败："); }
inline QString logOutputIsInput() { return QStringLiteral("合并后的新文件是要合并的文件之一："); }
inline QString logNothingJoined() { return QStringLiteral("没有一个文件能够合并，未写入："); }
inline QString logNotRegularInput() { return QStringLiteral("要合并的文件不是普通文件："); }
inline QString logCannotCreateOutput() { return QStringLiteral("无法创建合并的新文件："); }
inline QString logCannotOpenInput() { return QStringLiteral("无法打开要合并的文件："); }
inline QString logCannotDetectInput() { return QStringLiteral("无法检测文件的编码格式："); }
// The parts of one split, detected as one text: how many, the first one, the answer.
inline QString logGroupEncoding(qsizetype parts)
{
    return QStringLiteral("同一分割的 %1 个分卷一起检测编码：").arg(parts);
}
inline QString logKeptOwnEncoding() { return QStringLiteral("分卷不能按同一分割的编码读取，保留自己的编码："); }
}
