#pragma once

#include "split/splitways.h"

#include <QString>
#include <QStringList>

// Fixed texts of the split job. Failures as the user reads them in the status
// label; log lines as the text before what they name.
namespace splittexts {
inline QString cannotCreateDir() { return QStringLiteral("无法创建保存文件的目录"); }
inline QString notRegularSource() { return QStringLiteral("源文件不是普通文件（目录、设备、管道或套接字），无法分割。"); }
inline QString pipedPartCount() { return QStringLiteral("按块文件个数分割需要先知道源文件的长度，无法分割标准输入。"); }
inline QString cannotOpenSource() { return QStringLiteral("无法打开源文件。"); }
inline QString sourceEmpty() { return QStringLiteral("源文件为空或无法读取数据。"); }
inline QString unknownEncoding() { return QStringLiteral("无法识别源文件的编码格式。"); }
inline QString cannotDecode() { return QStringLiteral("无法解码源文件。"); }
inline QString decodeFailed() { return QStringLiteral("源文件转码失败。"); }
inline QString cannotCreatePart() { return QStringLiteral("无法创建块文件"); }
inline QString readFailed() { return QStringLiteral("读取源文件数据失败。"); }
inline QString cannotWritePart() { return QStringLiteral("无法写入块文件"); }
// A part given to a filter command in place of a file.
inline QString filterFailed(const QString &command, int status)
{
    return QStringLiteral("过滤命令“%1”以退出状态 %2 结束").arg(command).arg(status);
}
inline QString filterKilled(const QString &command) { return QStringLiteral("过滤命令“%1”被信号终止").arg(command); }
// A head or tail text holding characters the parts' encoding has no form for.
inline QString unwritableHeadText(const QString &characters, const QString &codec)
{
    return QStringLiteral("每块头添加的文字中的字符“%1”无法用块文件的编码 %2 写出，已写为替换字符").arg(characters, codec);
}
inline QString unwritableTailText(const QString &characters, const QString &codec)
{
    return QStringLiteral("每块尾添加的文字中的字符“%1”无法用块文件的编码 %2 写出，已写为替换字符").arg(characters, codec);
}
inline QString badPartSize()
{
    return QStringLiteral("块文件大小无效，请填写大于0的整数，可带单位：%1（不区分大小写）。").arg(sizeUnitList());
}
inline QString badPartLine() { return QStringLiteral("块文件行数无效，必须大于0。"); }
inline QString emptySeparator() { return QStringLiteral("分割字符串不能为空。"); }
inline QString badSeparatorPlace() { return QStringLiteral("分割字符串的放置方式无效。"); }
inline QString emptyRegex() { return QStringLiteral("正则表达式不能为空。"); }
inline QString badRegex() { return QStringLiteral("正则表达式无效。"); }
inline QString badPartNaming() { return QStringLiteral("块文件名的位数或模板无效。"); }
inline QString partIsSource() { return QStringLiteral("块文件名与源文件相同，未写入。"); }
// A part's name reaches the input itself: a hard link to it, or a folder reached through a link.
inline QString partWouldOverwriteSource(const QString &part)
{
    return QStringLiteral("块文件“%1”就是源文件本身，写入会覆盖源文件，已中止分割。").arg(part);
}
inline QString outputFolderBusy() { return QStringLiteral("另一个分割正在写入这个保存目录，请等它完成后再试。"); }
inline QString sourceChanged() { return QStringLiteral("源文件在分割过程中被修改。"); }
inline QString headerTooLong() { return QStringLiteral("要重复的表头行过长，无法分割。"); }
inline QString runawayRegex() { return QStringLiteral("正则表达式匹配过于复杂，无法完成分割。"); }
// The expression, where its long match begins (a position in characters from
// the text's start at 0, told counting from 1) and the limit in characters.
inline QString matchTooLong(const QString &pattern, qint64 at, qint64 limit)
{
    return QStringLiteral("正则表达式“%1”从第 %2 个字符起的匹配超过 %3 个字符的上限，无法完成分割。")
        .arg(pattern).arg(at + 1).arg(limit);
}

// A quoted field of a CSV record that the text ends in; the record's first line, counting from 1.
inline QString openQuote(qint64 line)
{
    return QStringLiteral("从第 %1 行开始的 CSV 记录中有未闭合的引号，无法完成分割。").arg(line);
}

// The manifest of a split (STEM.sha256).
inline QString cannotWriteManifest() { return QStringLiteral("无法写入校验清单"); }
inline QString manifestIsSource() { return QStringLiteral("校验清单的文件名与源文件相同，无法分割。"); }
inline QString cannotReadForManifest() { return QStringLiteral("无法读取源文件以计算校验值"); }
inline QString partRemoved() { return QStringLiteral("分割已中止，未完成的块文件已删除。"); }
// PCRE2's words for what is wrong, and where in the expression.
inline QString regexReason(const QString &error, qsizetype offset)
{
    return QStringLiteral("%1（位置 %2）").arg(error).arg(offset);
}

inline QString logInputEncoding() { return QStringLiteral("源文件编码："); }
inline QString logPartStarted() { return QStringLiteral("开始块文件分割："); }
inline QString logPartFinished() { return QStringLiteral("完成块文件分割："); }
inline QString logPartRemoved() { return QStringLiteral("删除未完成的块文件："); }
inline QString logStopped() { return QStringLiteral("文件分割已中止："); }
inline QString logManifestWritten() { return QStringLiteral("写入校验清单："); }
inline QString logManifestNotExact() { return QStringLiteral("块文件不是源文件的原样字节，清单不能用于还原源文件："); }
inline QString logPartPreviewed() { return QStringLiteral("预览块文件："); }
inline QString logByPartNum() { return QStringLiteral("开始【按块文件个数】分割文件："); }
inline QString logByPartSize() { return QStringLiteral("开始【按块文件大小】分割文件："); }
inline QString logByPartLine() { return QStringLiteral("开始【按块文件行数】分割文件："); }
inline QString logBySeparateString() { return QStringLiteral("开始【按分割字符串】分割文件："); }
inline QString logBySeparateRegex() { return QStringLiteral("开始【按正则表达式】分割文件："); }
inline QString logRegex() { return QStringLiteral("正则表达式："); }
inline QString logError() { return QStringLiteral("错误："); }
inline QString logErrorOffset() { return QStringLiteral("位置："); }
inline QString logOpenQuoteLine() { return QStringLiteral("未闭合引号的记录起始行："); }
inline QString logLongMatchAt() { return QStringLiteral("长匹配起点："); }

// The chapter audit's findings, naming the headings around them.
inline QString auditSkipped(const QString &before, const QString &after, qint64 first, qint64 last)
{
    const QString missing = first == last ? QString::number(first)
                                          : QStringLiteral("%1–%2").arg(first).arg(last);
    return QStringLiteral("“%1”与“%2”之间缺少第 %3 章").arg(before, after, missing);
}
inline QString auditRepeated(const QString &before, const QString &after)
{
    return QStringLiteral("章节序号重复：“%1”之后又是“%2”").arg(before, after);
}
inline QString auditBackwards(const QString &before, const QString &after)
{
    return QStringLiteral("章节序号倒退：“%1”之后是“%2”").arg(before, after);
}
inline QString auditEmpty(const QString &heading)
{
    return QStringLiteral("空章节：“%1”之后只有空行").arg(heading);
}
inline QString auditLong(const QString &heading, qint64 length, qint64 median, const QString &before,
                         const QString &after)
{
    return QStringLiteral("章节过长：“%1”有 %2 个字符，超过章节长度中位数（%3）的十倍，可能漏掉了章节标题"
                          "（前一章“%4”，后一章“%5”）")
        .arg(heading).arg(length).arg(median).arg(before, after);
}
// The kinds of findings, in the order of ChapterAudit's, and the line that
// counts those not named one by one.
inline QStringList auditKinds()
{
    return { QStringLiteral("缺章"), QStringLiteral("序号重复"), QStringLiteral("序号倒退"), QStringLiteral("空章节"),
             QStringLiteral("章节过长") };
}
inline QString auditKindCount(const QString &kind, qint64 count) { return QStringLiteral("%1 %2 处").arg(kind).arg(count); }
inline QString auditMore(qint64 count, const QStringList &byKind)
{
    return QStringLiteral("另有 %1 处章节问题未逐条列出：%2").arg(count).arg(byKind.join(QStringLiteral("，")));
}
inline QString auditNoHeading() { return QStringLiteral("未找到任何章节标题：全文为一个块文件"); }
inline QString badChaptersPerPart() { return QStringLiteral("每块章节数无效，必须大于0。"); }
inline QString badPackSize()
{
    return QStringLiteral("每块最多字符数无效，请填写大于0的整数，可带单位：%1（不区分大小写）。").arg(sizeUnitList());
}
inline QString logFinding() { return QStringLiteral("章节检查："); }
inline QString logFindingPart(qint64 part) { return QStringLiteral("第 %1 块：").arg(part); }
}
