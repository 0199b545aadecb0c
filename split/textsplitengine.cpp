#include "split/textsplitengine.h"

#include "split/partwriter.h"
#include "split/regexsearch.h"
#include "split/splitpaths.h"
#include "split/splittexts.h"
#include "split/splitways.h"
#include "split/textsplittask.h"
#include "tasks/logitems.h"
#include "textio/codeclookup.h"
#include "textio/textdecode.h"

#include <QDir>
#include <QFileInfo>
#include <QTextCodec>

using logitems::quoted;

TextSplitEngine::TextSplitEngine() = default;

TextSplitEngine::~TextSplitEngine() = default;

int TextSplitEngine::fail(const QString &failure)
{
    code = -1;
    message = failure;
    logitems::info({ quoted(failure) });
    return -1;
}

void TextSplitEngine::logHeading(const QString &heading)
{
    logitems::info({ heading, quoted(settings.File) });
}

int TextSplitEngine::prepare()
{
    const QString &dir = settings.Path;
    if (dir.isEmpty() || (!QFileInfo::exists(dir) && !QDir().mkpath(dir)))
        return fail(splittexts::cannotCreateDir());

    input.setFileName(settings.File);
    if (!input.open(QIODevice::ReadOnly))
        return fail(splittexts::cannotOpenSource());

    const QByteArray bytes = input.readAll();
    if (bytes.isEmpty())
        return fail(splittexts::sourceEmpty());

    if (charset.detect(bytes, TextCharset::SampleBytes) < 0)
        return fail(splittexts::unknownEncoding());

    QTextCodec *codec = codecForCharsetName(charset.codecName());
    if (!codec)
        return fail(splittexts::cannotDecode());

    text = decodeText(codec, bytes);
    if (text.isEmpty())
        return fail(splittexts::decodeFailed());
    m_codec = codecForWriting(codec, bytes);

    position = 0;
    length = text.size();
    return 0;
}

int TextSplitEngine::openPart(qint64 n)
{
    m_part.reset();
    partPath = joinPath(settings.Path, partFileName(settings.File, n));
    m_part = std::make_unique<PartWriter>(partPath, m_codec);
    if (!m_part->open())
        return fail(splittexts::cannotCreatePart());
    logitems::info({ QStringLiteral("开始块文件分割："), quoted(partPath) });
    if (task) {
        task->code = 0;
        task->message.clear();
        task->emitItemStarted(settings.File, partPath);
    }
    return 0;
}

void TextSplitEngine::closePart()
{
    if (m_part) {
        if (m_part->close() != 0 && code == 0)
            fail(splittexts::cannotWritePart());
        m_part.reset();
    }
    logitems::info({ QStringLiteral("完成块文件分割："), quoted(partPath) });
    if (task) {
        task->code = code;
        task->message = message;
        task->emitItemFinished(settings.File, partPath);
    }
}

int TextSplitEngine::finish()
{
    m_part.reset();
    input.close();
    text = QString();
    return 0;
}

void TextSplitEngine::writeText(QStringView part)
{
    if (m_part)
        m_part->write(part);
}

void TextSplitEngine::writeHead()
{
    if (settings.PartHeadAddText)
        writeText(settings.PartHeadText);
}

int TextSplitEngine::runParts(const BodyWriter &writeBody)
{
    for (qint64 n = 1; position < length && !stopRequested; ++n) {
        if (openPart(n) != 0) {
            closePart();
            return -1;
        }
        if (writeBody(n) >= 0 && settings.PartTailAddText)
            writeText(settings.PartTailText);
        closePart();
        if (code != 0)
            return -1;
    }
    return 0;
}

int TextSplitEngine::splitByPartNum()
{
    logHeading(QStringLiteral("开始【按块文件个数】分割文件："));
    const qint64 amount = ceilDiv(length, settings.PartNum);
    const bool extend = settings.PartExpandLineEnd;
    return runParts([&](qint64 n) { return writeChars(amount, n, extend); });
}

int TextSplitEngine::splitByPartSize()
{
    logHeading(QStringLiteral("开始【按块文件大小】分割文件："));
    const qint64 amount = parseSizeText(settings.PartSize);
    if (amount < 1)
        return fail(splittexts::badPartSize());
    const bool extend = settings.PartExpandLineEnd;
    return runParts([&](qint64 n) { return writeChars(amount, n, extend); });
}

int TextSplitEngine::splitByPartLine()
{
    logHeading(QStringLiteral("开始【按块文件行数】分割文件："));
    const qint64 lines = settings.PartLine;
    if (lines < 1)
        return fail(splittexts::badPartLine());
    const bool ignoreEmpty = settings.IgnoreEmptyLine;
    return runParts([&](qint64 n) { return writeLines(lines, n, ignoreEmpty); });
}

int TextSplitEngine::splitBySeparateString()
{
    logHeading(QStringLiteral("开始【按分割字符串】分割文件："));
    const QString separator = settings.SeparateString;
    const int place = settings.SeparateStringPlace;
    if (separator.isEmpty())
        return fail(splittexts::emptySeparator());
    if (place < 0 || place > 2)
        return fail(splittexts::badSeparatorPlace());
    return runParts([&](qint64 n) { return writeToSeparator(separator, n, place); });
}

int TextSplitEngine::splitBySeparateRegex()
{
    logHeading(QStringLiteral("开始【按正则表达式】分割文件："));
    const QString pattern = settings.SeparateRegex;
    const int place = settings.SeparateStringPlace;
    if (pattern.isEmpty())
        return fail(splittexts::emptyRegex());
    if (place < 0 || place > 2)
        return fail(splittexts::badSeparatorPlace());
    RegexSearch expression;
    if (expression.compile(pattern) != 0) {
        fail(splittexts::badRegex());
        logitems::info({ QStringLiteral("正则表达式："), quoted(pattern), QStringLiteral("错误："),
                         quoted(expression.errorText()), QStringLiteral("位置："),
                         QString::number(expression.errorOffset()) });
        return -1;
    }
    return runParts([&](qint64 n) { return writeToMatch(expression, n, place); });
}

qint64 TextSplitEngine::writeChars(qint64 amount, qint64 n, bool extend)
{
    Q_UNUSED(n);
    writeHead();
    const qsizetype start = position;
    position += qsizetype(qMin<qint64>(amount, length - position));
    if (extend && position < length) {
        // From two characters back, so that a line ending just before the cut
        // counts as the end of the part's last line.
        const qsizetype end = findLineEnd(text, qMax<qsizetype>(position - 2, 0));
        if (end < 0)
            position = length;
        else if (end >= position)
            position = end + 1;
    }
    writeText(QStringView(text).mid(start, position - start));
    return position - start;
}

qint64 TextSplitEngine::writeLines(qint64 lines, qint64 n, bool ignoreEmpty)
{
    Q_UNUSED(n);
    writeHead();
    const qsizetype start = position;
    for (qint64 i = 0; i < lines; ++i) {
        if (ignoreEmpty) {
            // The line, its terminator and every empty line after it.
            const qsizetype next = findNextLineStart(text, position);
            position = next < 0 ? length : next;
            if (next < 0)
                break;
        } else {
            const qsizetype end = findLineEnd(text, position);
            position = end < 0 ? length : end + 1;
            if (end < 0)
                break;
        }
    }
    writeText(QStringView(text).mid(start, position - start));
    return position - start;
}

qint64 TextSplitEngine::writeToSeparator(const QString &separator, qint64 n, int place)
{
    writeHead();
    const qsizetype start = position;
    // The part before ended right before its separator (places 1 and 2).
    if (n > 1 && place != 0) {
        if (place == 1)
            writeText(separator);
        position = qMin(position + separator.size(), length);
    }
    const qsizetype at = text.indexOf(separator, position, Qt::CaseSensitive);
    const qsizetype from = position;
    if (at < 0)
        position = length;
    else
        position = place == 0 ? at + separator.size() : at;
    writeText(QStringView(text).mid(from, position - from));
    return position - start;
}

qint64 TextSplitEngine::writeToMatch(RegexSearch &expression, qint64 n, int place)
{
    writeHead();
    const qsizetype start = position;
    if (n > 1 && place != 0) {
        if (place == 1)
            writeText(lastMatch);
        position = qMin(position + lastMatchLength, length);
    }
    qsizetype at = -1;
    qsizetype matched = 0;
    RegexSearch::Result result = expression.find(text, position, &at, &matched);
    // An empty match at the cut would cut nothing: look again one character on.
    if (result == RegexSearch::Found && matched == 0 && at == position) {
        qsizetype next = position + 1;
        if (next < length && text.at(position).isHighSurrogate() && text.at(next).isLowSurrogate())
            ++next;
        result = next <= length ? expression.find(text, next, &at, &matched) : RegexSearch::NoMatch;
    }
    if (result == RegexSearch::Error) {
        fail(splittexts::runawayRegex());
        logitems::info({ QStringLiteral("正则表达式："), quoted(settings.SeparateRegex),
                         QStringLiteral("错误："), quoted(expression.errorText()) });
        return -1;
    }
    const qsizetype from = position;
    if (result == RegexSearch::NoMatch) {
        position = length;
    } else {
        lastMatch = text.mid(at, matched);
        lastMatchLength = matched;
        position = place == 0 ? at + matched : at;
    }
    writeText(QStringView(text).mid(from, position - from));
    return position - start;
}
