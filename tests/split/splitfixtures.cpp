/*
 * Builds the settings and sample texts of the split tests and runs split jobs directly on the
 * calling thread, with no pool. A test takes a settings record from one of the builders, fills in
 * its file and folder, and hands it to a runner. splitParts() finds the parts afterwards by their
 * names on disk, while runChunked() gathers them from the records the job sends as it goes.
 */
#include "splitfixtures.h"

#include "logcapture.h"
#include "testfiles.h"

#include "settings/splitchoices.h"
#include "split/splitpaths.h"
#include "split/textsplittask.h"
#include "tasks/filetask.h"

#include <QDir>
#include <QFileInfo>

#include <QTextCodec>
#include <algorithm>
#include <QtGlobal>

QList<QByteArray> utf8Parts(const QStringList &parts)
{
    QList<QByteArray> bytes;
    for (const QString &part : parts)
        bytes.append(part.toUtf8());
    return bytes;
}

XCfgTextSplit way1(int parts, bool extend)
{
    XCfgTextSplit s;
    s.SplitWay = SplitByPartNum;
    s.PartNum = parts;
    s.PartExpandLineEnd = extend;
    return s;
}

XCfgTextSplit way2(const QString &size, bool extend)
{
    XCfgTextSplit s;
    s.SplitWay = SplitByPartSize;
    s.PartSize = size;
    s.PartExpandLineEnd = extend;
    return s;
}

XCfgTextSplit way3(int lines, bool ignoreEmpty)
{
    XCfgTextSplit s;
    s.SplitWay = SplitByPartLine;
    s.PartLine = lines;
    s.IgnoreEmptyLine = ignoreEmpty;
    return s;
}

XCfgTextSplit way4(const QString &separator, int place)
{
    XCfgTextSplit s;
    s.SplitWay = SplitBySeparateString;
    s.SeparateString = separator;
    s.SeparateStringPlace = place;
    return s;
}

XCfgTextSplit way5(const QString &pattern, int place)
{
    XCfgTextSplit s;
    s.SplitWay = SplitBySeparateRegex;
    s.SeparateRegex = pattern;
    s.SeparateStringPlace = place;
    return s;
}

// The settings come in by value, so the caller's record stays as it was and the builders above can
// be wrapped directly.
XCfgTextSplit withHeadTail(XCfgTextSplit s, const QString &head, const QString &tail)
{
    s.PartHeadAddText = true;
    s.PartHeadText = head;
    s.PartTailAddText = true;
    s.PartTailText = tail;
    return s;
}

QByteArray utf16le(const QString &text)
{
    return QByteArray("\xFF\xFE") + QTextCodec::codecForName("UTF-16LE")->fromUnicode(text);
}

// A const at namespace scope is private to its source file unless declared extern first. The
// header's declarations, included above, are what let the tests link to these texts.
const QString kChineseLead = QStringLiteral("这是一段用来测试文件分割的中文内容，每一块都应该完整无缺。\n");

const QString kJapaneseSample = QStringLiteral(
    "日本語のテキストです。これは分割のテストに使う文章で、漢字と仮名が混ざっています。東京都の天気は晴れでしょう。\n"
    "私たちは毎日新しいことを学びます。\n");
const QString kHantSample = QStringLiteral(
    "這是一段用來測試文件分割的中文內容，每一塊都應該完整無缺。我們的資料庫裡有許多繁體字。\n臺灣的天氣很好。\n");
const QString kCzechSample = QStringLiteral(
    "Příliš žluťoučký kůň úpěl ďábelské ódy. Čeština používá háčky a čárky. Děkuji vám za pomoc s překladem této věty.\n"
    "Žlutý kůň běžel po louce.\n");
const QString kVietnameseSample = QStringLiteral(
    "Tiếng Việt là ngôn ngữ chính thức của Việt Nam. Chúng tôi đang kiểm tra việc chia tệp văn bản thành nhiều phần.\n"
    "Xin chào các bạn, hôm nay trời đẹp quá.\n");

QList<QByteArray> splitParts(const XCfgTextSplit &settings, qsizetype chunk, int *code)
{
    // The search below goes by file name, so parts of an earlier, longer run would be taken for
    // parts of this one.
    QDir(settings.Path).removeRecursively();
    TextSplitTask task;
    task.settings = settings;
    task.setChunkBytes(chunk);
    task.run();
    *code = task.code;
    QList<QByteArray> parts;
    // Part numbers start at 1 and the first missing one ends the search: with parts 1, 2 and 4 on
    // disk, two are returned.
    for (int n = 1;; ++n) {
        const QString path = joinPath(settings.Path, partFileName(settings.File, n));
        if (!QFileInfo::exists(path))
            break;
        parts << readFile(path);
    }
    return parts;
}

SplitRun runChunked(const XCfgTextSplit &settings, qsizetype chunk,
                    const std::function<void(TextSplitTask *, const FileTaskSign &)> &onSign,
                    const SplitOptions &options)
{
    SplitRun run;
    LogCapture quiet;
    TextSplitTask task;
    task.settings = settings;
    task.options = options;
    if (chunk > 0)
        task.setChunkBytes(chunk);
    // run() sends its records from this thread, so the function is called on the spot and may fill
    // the local result by reference.
    QObject::connect(&task, &FileTask::sign_task, [&](const FileTaskSign &info) {
        run.signs << info;
        if (onSign)
            onSign(&task, info);
        // A part is read the moment it is reported finished, so the list follows the order of the
        // records, and later changes to the file do not show. A measuring run is left out because
        // it has no part files to read.
        if (info.kind == FileTaskSign::ItemFinished && !options.measureOnly)
            run.parts << readFile(info.target);
        if (info.kind == FileTaskSign::TaskFinished) {
            run.code = info.code;
            run.message = info.message;
        }
    });
    task.run();
    return run;
}

QList<qsizetype> sizesOf(const QList<QByteArray> &parts)
{
    QList<qsizetype> sizes;
    for (const QByteArray &part : parts)
        sizes << part.size();
    return sizes;
}

XCfgTextSplit wayOverChapters(int way)
{
    // The parameters of all five ways are filled in, so the way number alone decides which of them
    // counts.
    XCfgTextSplit settings;
    settings.SplitWay = way;
    settings.PartExpandLineEnd = false;
    settings.IgnoreEmptyLine = false;
    settings.PartNum = 16;
    settings.PartSize = QStringLiteral("4000");
    settings.PartLine = 256;
    settings.SeparateString = QStringLiteral("Chapter");
    settings.SeparateRegex = QStringLiteral("Chapter \\d+");
    settings.SeparateStringPlace = SeparatorInLowerPart;
    return settings;
}
