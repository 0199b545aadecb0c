// The split job on any input with any way: every failure has a message, and
// when the input is well-formed UTF-8 (copied as it is) the parts, put back
// together, are the input byte for byte.
#include "fuzzcommon.h"

#include "settings/splitchoices.h"
#include "split/textsplittask.h"
#include "textio/utf8check.h"
#include "textio/textcharset.h"
#include "textio/textencoding.h"
#include "textio/unicodeform.h"

#include <QDir>
#include <QList>
#include <QTextCodec>

namespace {
const char *const Separators[] = {"\n", "\r\n", "|", "ab", "中", "\xEF\xBB\xBF"};
// Bounded expressions only: the cost of a runaway expression is another matter.
const char *const Expressions[] = {"\\n", "[0-9]+", "a+b", "^", "$", "第.章", "(a|b)c", "x*"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::initOnce();
    fuzz::Input input(data, size);
    const uint8_t way = input.byte();
    const uint8_t amount = input.byte();
    const uint8_t flags = input.byte();
    const uint8_t chunk = input.byte();
    const QByteArray bytes = input.rest();

    const QString dir = fuzz::scratchDir();
    const QString file = QDir(dir).filePath(QStringLiteral("in.txt"));
    const QString out = QDir(dir).filePath(QStringLiteral("out"));
    fuzz::emptyDir(out);
    FUZZ_CHECK(fuzz::writeFile(file, bytes), "write the input");

    TextSplitTask task;
    task.settings.File = file;
    task.settings.Path = out;
    task.settings.SplitWay = 1 + way % 5;
    task.settings.PartNum = 1 + amount % 16;
    task.settings.PartSize = QString::number(amount % 32) + QLatin1String(flags & 0x10 ? " KB" : "");
    task.settings.PartLine = amount % 8;
    task.settings.PartExpandLineEnd = flags & 1;
    task.settings.IgnoreEmptyLine = flags & 2;
    task.settings.SeparateStringPlace = (flags >> 2) % 3;
    task.settings.SeparateString = QString::fromUtf8(Separators[amount % (sizeof(Separators) / sizeof(Separators[0]))]);
    task.settings.SeparateRegex = QString::fromUtf8(Expressions[amount % (sizeof(Expressions) / sizeof(Expressions[0]))]);
    task.setChunkBytes(1 + chunk % 64);

    QStringList parts;
    int code = 0;
    QString message;
    QObject::connect(&task, &FileTask::sign_task, [&](const FileTaskSign &info) {
        if (info.kind == FileTaskSign::ItemFinished)
            parts << info.target;
        if (info.code != 0)
            FUZZ_CHECK(!info.message.isEmpty(), "every failure has a message");
        code = info.code;
        message = info.message;
    });
    task.run();
    if (code != 0)
        return 0;

    // Well-formed UTF-8 without a mark is copied; the parts rejoin to the input.
    // Read as UTF-8 by the same rounds the split decides with.
    TextEncoding encoding;
    const bool utf8 = detectEncoding(bytes.left(TextCharset::SampleBytes), QString(), &encoding) >= 0
        && encoding.codec && unicodeFormOf(encoding.codec) == UnicodeForm::Utf8;
    if (!utf8 || !isWellFormedUtf8(bytes) || bytes.startsWith("\xEF\xBB\xBF"))
        return 0;
    // Dropped separators are in no part.
    if (task.settings.SplitWay >= SplitBySeparateString && task.settings.SeparateStringPlace == SeparatorDropped)
        return 0;
    QByteArray joined;
    for (const QString &part : parts)
        joined += fuzz::readFile(part);
    FUZZ_CHECK(joined == bytes, "the parts rejoin to the input");
    return 0;
}
