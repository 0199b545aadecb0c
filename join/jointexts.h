/*
 * Supplies the wording of a join's messages as inline functions that build a QString at each call.
 * The log texts end in a colon because the caller appends the quoted path; the others are
 * sentences for the user or fragments put into one. Texts with variable content fill numbered
 * places through QString::arg.
 */
#pragma once

#include <QString>
#include <QStringList>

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
    // Both values go into one arg call, which fills the places in a single pass: a path that
    // itself contains "%2" stays as it is instead of being replaced by the reason.
    return QStringLiteral("%1：%2").arg(path, reason);
}

// A split's manifest (STEM.sha256) and the parts it lists.
inline QString cannotReadManifest() { return QStringLiteral("无法读取校验清单。"); }
// The line number counts from 1, as an editor shows it; readSplitManifest passes 1 when the name
// or the first line is wrong.
inline QString badManifest(qsizetype line) { return QStringLiteral("不是分割的校验清单，或第 %1 行格式有误。").arg(line); }
inline QString severalManifests(const QStringList &names)
{
    return QStringLiteral("文件夹中有多个校验清单：%1").arg(names.join(QStringLiteral("、")));
}
// Takes entries already worded by the four part functions below and puts them in one sentence: two
// entries become "a.01.txt（缺失）；a.02.txt（已改动）" after the colon.
inline QString partsMismatch(const QStringList &problems)
{
    return QStringLiteral("块文件与校验清单不符：%1").arg(problems.join(QStringLiteral("；")));
}
// This and the next three word one entry of partsMismatch, so they carry no full stop of their
// own.
inline QString partMissing(const QString &path) { return QStringLiteral("%1（缺失）").arg(path); }
inline QString partChanged(const QString &path) { return QStringLiteral("%1（已改动）").arg(path); }
inline QString partUnreadable(const QString &path) { return QStringLiteral("%1（无法读取）").arg(path); }
inline QString partExtra(const QString &path) { return QStringLiteral("%1（清单未列出）").arg(path); }
inline QString notExact()
{
    return QStringLiteral("块文件不是源文件的原样字节（分割时添加了文字或表头、转换了编码或去掉了分割字符串），无法还原源文件。");
}
inline QString restoreNeedsManifest() { return QStringLiteral("还原源文件只能按校验清单的顺序合并其中列出的全部块文件。"); }
inline QString restoreWithTexts() { return QStringLiteral("还原源文件时不能添加文字或改动行。"); }
// Tells the user that the restored file is already deleted, so it fits only once the output has
// been dropped.
inline QString restoreMismatch() { return QStringLiteral("还原的文件与校验清单记录的源文件不符，已删除。"); }

// Followed by the manifest's path and then one problem, so a check that finds three problems logs
// this text three times.
inline QString logPartMismatch() { return QStringLiteral("块文件与校验清单不符："); }
inline QString logManifestChecked() { return QStringLiteral("块文件与校验清单相符："); }
inline QString logRestoreMismatch() { return QStringLiteral("还原的文件与校验清单记录的源文件不符："); }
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
