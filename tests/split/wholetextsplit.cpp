#include "wholetextsplit.h"

#include "settings/splitchoices.h"
#include "split/chapterheading.h"
#include "split/regexsearch.h"
#include "split/splittexts.h"
#include "split/textsplitengine.h"
#include "split/splitways.h"
#include "textio/codeclookup.h"
#include "textio/icuconverter.h"
#include "textio/textcharset.h"
#include "textio/textdecode.h"
#include "textio/textencoding.h"
#include "textio/unicodeform.h"

#include <QStringDecoder>
#include <QTextCodec>

#include <memory>

#include <unicode/ucnv.h>

namespace {
QByteArray encodePart(QTextCodec *codec, QString text)
{
    // Half a surrogate pair is written as U+FFFD, except in UTF-16, which keeps it.
    if (unicodeFormOf(codec) != UnicodeForm::Utf16) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ++i;
            else if (text.at(i).isSurrogate())
                text[i] = QChar(QChar::ReplacementCharacter);
        }
    }
    std::unique_ptr<QTextEncoder> encoder(codec->makeEncoder(QTextCodec::IgnoreHeader));
    return encoder->fromUnicode(text);
}

QByteArray encodeFlushed(QTextCodec *codec, const QString &text)
{
    IcuConverter converter = openIcuConverter(codec);
    QByteArray bytes(text.size() * 8 + 16, '\0');
    char *target = bytes.data();
    const UChar *source = reinterpret_cast<const UChar *>(text.constData());
    UErrorCode error = U_ZERO_ERROR;
    ucnv_fromUnicode(converter.get(), &target, target + bytes.size(), &source, source + text.size(), nullptr,
                     true, &error);
    bytes.resize(target - bytes.data());
    return bytes;
}

// Encoded in one call that returns to the initial state. HZ's converter
// announces ASCII at its start, which a text beginning in ASCII does not need,
// and stays in GB mode at its end, which a part must not.
QByteArray encodeShifted(QTextCodec *codec, const QString &text)
{
    QByteArray bytes = encodeFlushed(codec, text);
    if (codec->name() == "HZ-GB-2312") {
        if (bytes.startsWith("~}"))
            bytes.remove(0, 2);
        const QByteArray more = encodeFlushed(codec, text + QLatin1Char('a'));
        if (more.endsWith("~}a") && !more.endsWith("~~}a"))
            bytes += "~}";
    }
    return bytes;
}

// Chapter headings read a line at a time, by their words rather than by the
// expression the split uses.
bool isHeadingBlank(QChar c)
{
    static const QString blanks = QStringLiteral(" \t\v\f") + QChar(0xA0) + QChar(0x1680) + QChar(0x202F)
                                  + QChar(0x205F) + QChar(0x2060) + QChar(0x3000) + QChar(0xFEFF);
    return blanks.contains(c) || (c.unicode() >= 0x2000 && c.unicode() <= 0x200B);
}

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Characters, a pair counting once.
qsizetype characterCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++count) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    }
    return count;
}

// The length of the run at the start of text of characters in `set`.
qsizetype runOf(QStringView text, QStringView set)
{
    qsizetype i = 0;
    while (i < text.size() && set.contains(text.at(i)))
        ++i;
    return i;
}

qsizetype blanksAt(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && isHeadingBlank(text.at(i)))
        ++i;
    return i;
}

// Whether the text glued to a unit word makes the line a sentence: a word
// made with the unit (节课, 回合); a letter, then a stop or clause mark, or a
// ! or ? with a letter after it; a word that makes the unit a subject (是, 里),
// then a ! or ?.
bool readsOn(QChar unit, QStringView after)
{
    static const QStringView words[][2]{
        { u"章", u"程法句鱼魚节節的" }, { u"回", u"合头頭来來去家答到忆憶复復应應想过過事声聲首归歸顾顧报報味转轉信音的" },
        { u"节節", u"课課目日奏约約省拍点點气氣假庆慶的" }, { u"卷", u"子入起走土的" },
        { u"集", u"合中体體团團市结結会會训訓的" }, { u"部", u"分门門队隊长長位署落件属屬的" }, { u"篇", u"幅文的" },
        { u"话話", u"说說题題音语語筒费費剧劇的" }, { u"幕", u"后後僚布府的" }
    };
    if (after.isEmpty())
        return false;
    for (const auto &word : words) {
        if (word[0].contains(unit) && word[1].contains(after.front()))
            return true;
    }
    const auto letterAt = [](QStringView text, qsizetype i, qsizetype *size) {
        const bool pair = i + 1 < text.size() && text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate();
        *size = pair ? 2 : 1;
        return QChar::isLetter(pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode());
    };
    qsizetype size = 1;
    if (!letterAt(after, 0, &size))
        return false;
    const QStringView rest = after.sliced(size);
    qsizetype exclaimed = -1;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (QStringView(u"。，,；;：:、…").contains(rest.at(i)))
            return true;
        if (exclaimed < 0 && QStringView(u"！？!?").contains(rest.at(i)))
            exclaimed = i;
    }
    if (exclaimed >= 0 && QStringView(u"里裡中是也都就还還又才在把被讲講写寫说說").contains(after.front()))
        return true;
    // Words after a ！ or ？: a sentence before them.
    for (qsizetype i = exclaimed + 1; exclaimed >= 0 && i < rest.size(); i += size) {
        if (letterAt(rest, i, &size))
            return true;
    }
    return false;
}

bool isNumberedHeading(QStringView line)
{
    if (!line.startsWith(u'第'))
        return false;
    QStringView rest = line.sliced(1);
    rest = rest.sliced(blanksAt(rest));
    qsizetype digits = runOf(rest, u"0123456789０１２３４５６７８９");
    if (digits == 0)
        digits = runOf(rest, u"〇零一二三四五六七八九十百千万萬两兩壹贰貳叁參叄肆伍陆陸柒捌玖拾佰仟");
    if (digits == 0)
        return false;
    rest = rest.sliced(digits);
    rest = rest.sliced(blanksAt(rest));
    return !rest.isEmpty() && QStringView(u"章回节節卷集部篇话話幕").contains(rest.front())
        && !readsOn(rest.front(), rest.sliced(1));
}

bool isNamedHeading(QStringView line)
{
    const QStringView after = u":：.．。、,，·-—_(（[【《「<0123456789０１２３４５６７８９〇零一二三四五六七八九十百千万两壹贰叁";
    for (const QStringView word : { u"序章", u"序言", u"序", u"楔子", u"引子", u"前言", u"尾声", u"尾聲", u"后记",
                                    u"後記", u"番外篇", u"番外" }) {
        if (line.startsWith(word) && (line.size() == word.size() || after.contains(line.at(word.size()))
                                      || isHeadingBlank(line.at(word.size()))))
            return true;
    }
    return false;
}

bool isEnglishHeading(QStringView line)
{
    if (!line.startsWith(u"Chapter") && !line.startsWith(u"CHAPTER"))
        return false;
    QStringView rest = line.sliced(7);
    const qsizetype blanks = blanksAt(rest);
    if (blanks == 0)
        return false;
    rest = rest.sliced(blanks);
    qsizetype number = 0;
    for (const QStringView digits : { u"0123456789", u"IVXLCDM", u"ivxlcdm" }) {
        number = runOf(rest, digits);
        if (number > 0)
            break;
    }
    if (number == 0)
        return false;
    if (number == rest.size())
        return true;
    const QChar next = rest.at(number);
    return !(next.unicode() < 128 && next.isLetterOrNumber());
}

// The blanks and line ends at the text's start.
qsizetype leadingBlanks(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (isHeadingBlank(text.at(i)) || isLineBreak(text.at(i))))
        ++i;
    return i;
}

// The line that starts at `at` without its terminator.
QStringView lineAt(QStringView text, qsizetype at)
{
    qsizetype end = at;
    while (end < text.size() && !isLineBreak(text.at(end)))
        ++end;
    return text.sliced(at, end - at);
}

bool isHeadingLine(QStringView line, int maxLength)
{
    line = line.sliced(blanksAt(line));
    qsizetype end = line.size();
    while (end > 0 && isHeadingBlank(line.at(end - 1)))
        --end;
    line = line.first(end);
    if (line.isEmpty() || characterCount(line) > maxLength)
        return false;
    return isNumberedHeading(line) || isNamedHeading(line) || isEnglishHeading(line);
}

// The start of the first heading line at or after `from`, or -1. From the
// text's start, a heading after nothing but blank lines does not count.
qsizetype nextHeading(QStringView text, qsizetype from, int maxLength)
{
    const auto onlyBlankLines = [](QStringView before) {
        for (const QChar c : before) {
            if (!isHeadingBlank(c) && !isLineBreak(c))
                return false;
        }
        return true;
    };
    for (qsizetype at = from; at < text.size(); ++at) {
        const bool lineStart = at == 0 || isLineBreak(text.at(at - 1));
        if (lineStart && isHeadingLine(lineAt(text, at), maxLength) && !(from == 0 && onlyBlankLines(text.first(at))))
            return at;
    }
    return -1;
}

// The CSV records of the whole text read field by field: true at every
// position that lies between two records (the text's start, and past each
// record's terminator). *open: where the record whose quote the text ends in
// begins, or -1.
QList<bool> recordBounds(const QString &text, QChar delimiter, qsizetype *open)
{
    const qsizetype n = text.size();
    QList<bool> between(n + 1, false);
    between[0] = true;
    *open = -1;
    qsizetype recordStart = 0;
    qsizetype i = 0;
    while (i < n) {
        if (text.at(i) == QLatin1Char('"')) {
            qsizetype quote = text.indexOf(QLatin1Char('"'), i + 1);
            while (quote >= 0 && quote + 1 < n && text.at(quote + 1) == QLatin1Char('"'))
                quote = text.indexOf(QLatin1Char('"'), quote + 2);
            if (quote < 0) {
                *open = recordStart;
                break;
            }
            i = quote + 1;
        }
        // The field's unquoted text, or what follows its closing quote.
        while (i < n && text.at(i) != delimiter && !isLineBreak(text.at(i)))
            ++i;
        if (i < n && text.at(i) == delimiter) {
            ++i;
            continue;
        }
        if (i >= n)
            break;
        i += text.at(i) == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n') ? 2 : 1;
        between[i] = true;
        recordStart = i;
    }
    return between;
}

// The line, counting from 1, that position `at` is on.
qint64 lineOf(const QString &text, qsizetype at)
{
    qint64 line = 1;
    for (qsizetype i = 0; i < at; ++i) {
        if (text.at(i) == QLatin1Char('\r') || (text.at(i) == QLatin1Char('\n') && (i == 0 || text.at(i - 1) != QLatin1Char('\r'))))
            ++line;
    }
    return line;
}

// The first position past `from` that lies between two records, or the text's length.
qsizetype nextBound(const QList<bool> &between, qsizetype from)
{
    qsizetype i = from + 1;
    while (i < between.size() - 1 && !between.at(i))
        ++i;
    return qMin(i, between.size() - 1);
}

// One part of the way: the text written from `from` (part 1: from its
// header), its body from `body`, to `to`.
// The characters of text, each once, that the codec cannot encode; half a
// pair is no character (the parts write it as U+FFFD).
QString unencodable(QTextCodec *codec, const QString &text)
{
    QString found;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (text.at(i).isSurrogate() && !pair)
            continue;
        const QString character = text.mid(i, pair ? 2 : 1);
        i += pair ? 1 : 0;
        if (!codec->canEncode(character) && !found.contains(character))
            found += character;
    }
    return found;
}

struct Unit
{
    qsizetype from = 0;
    qsizetype body = 0;
    qsizetype to = 0;
    bool complete = true;
    bool own = true; // holds text besides the header and the separators around it
};

// The way's parts packed, perPart to a part (front matter, the first, not
// counted) or as many as fit in `size` characters from the part's body start,
// one that does not fit alone making a part of its own.
QList<Unit> packUnits(const QList<Unit> &units, bool frontMatter, int perPart, qint64 size)
{
    QList<Unit> parts;
    for (qsizetype i = 0; i < units.size();) {
        qsizetype last = i;
        if (perPart > 0) {
            last = qMin(units.size(), i + perPart + (i == 0 && frontMatter ? 1 : 0)) - 1;
        } else {
            while (last + 1 < units.size() && units.at(last + 1).to - units.at(i).body <= size)
                ++last;
        }
        bool own = false;
        for (qsizetype k = i; k <= last; ++k)
            own = own || units.at(k).own;
        parts.append({ units.at(i).from, units.at(i).body, units.at(last).to, units.at(last).complete, own });
        i = last + 1;
    }
    return parts;
}

struct Splitter
{
    const XCfgTextSplit &s;
    QString text;
    qsizetype position = 0;
    QString lastMatch;
    int chapterLength = 0; // the chapter cut, with the longest heading; 0: the expression's
    QList<bool> records;   // with CSV records: where a cut may fall

    bool cutsAt(qsizetype at) const { return records.isEmpty() || records.at(at); }

    // The part's body, the text from *from to position, or false when the
    // expression ran away. *own: the body holds text besides its separators.
    bool body(int way, qint64 n, qint64 amount, RegexSearch *expression, qsizetype *from, bool *own)
    {
        const qsizetype length = text.size();
        *from = position;
        *own = true;
        if (way == SplitByPartNum || way == SplitByPartSize) {
            position += qsizetype(qMin<qint64>(amount, length - position));
            // The part ends at the end of the record the cut falls in.
            if (!records.isEmpty()) {
                if (!records.at(position))
                    position = nextBound(records, position);
                return true;
            }
            // The part ends at a line end: as it is when its last character
            // is a line feed or a lone carriage return; with the line feed when
            // the cut splits a CR LF; else through the end of its line.
            if (s.PartExpandLineEnd && position < length) {
                const QChar last = text.at(position - 1);
                if (last == QLatin1Char('\r')) {
                    if (text.at(position) == QLatin1Char('\n'))
                        ++position;
                } else if (last != QLatin1Char('\n')) {
                    const qsizetype e = findLineEnd(text, position);
                    position = e < 0 ? length : e + 1;
                }
            }
            // A pair is never cut in two.
            if (position < length && position > *from && text.at(position - 1).isHighSurrogate()
                && text.at(position).isLowSurrogate())
                ++position;
        } else if (way == SplitByPartLine && !records.isEmpty()) {
            // Records; with IgnoreEmptyLine, the empty ones after a record go with it.
            for (qint64 i = 0; i < s.PartLine && position < length; ++i) {
                position = nextBound(records, position);
                while (s.IgnoreEmptyLine && position < length && isLineBreak(text.at(position)))
                    position = nextBound(records, position);
            }
        } else if (way == SplitByPartLine) {
            for (qint64 i = 0; i < s.PartLine; ++i) {
                const qsizetype e = s.IgnoreEmptyLine ? findNextLineStart(text, position)
                                                      : findLineEnd(text, position);
                if (e < 0) {
                    position = length;
                    break;
                }
                position = s.IgnoreEmptyLine ? e : e + 1;
            }
        } else if (way == SplitBySeparateString || way == SplitBySeparateRegex) {
            const int place = s.SeparateStringPlace;
            const QString separator = way == SplitBySeparateString ? s.SeparateString : lastMatch;
            // In the lower part: the part begins with the separator that ended the one before.
            if (n > 1 && place != SeparatorInUpperPart)
                position = qMin(position + separator.size(), length);
            if (n > 1 && place == SeparatorDropped)
                *from = position;
            qsizetype at = -1;
            qsizetype matched = 0;
            if (way == SplitBySeparateString) {
                at = text.indexOf(s.SeparateString, position);
                matched = s.SeparateString.size();
                while (at >= 0 && !cutsAt(place == SeparatorInUpperPart ? at + matched : at))
                    at = text.indexOf(s.SeparateString, at + 1);
            } else if (chapterLength > 0) {
                at = nextHeading(text, position, chapterLength);
                if (at >= 0)
                    lastMatch = lineAt(text, at).toString();
                matched = lastMatch.size();
            } else {
                RegexSearch::Result r = expression->find(text, position, &at, &matched);
                if (r == RegexSearch::Found && matched == 0 && at == position) {
                    qsizetype next = position + 1;
                    if (next < length && text.at(position).isHighSurrogate() && text.at(next).isLowSurrogate())
                        ++next;
                    r = next <= length ? expression->find(text, next, &at, &matched) : RegexSearch::NoMatch;
                }
                // Within a record a match is no cut: the search goes on past its start.
                while (r == RegexSearch::Found && !cutsAt(place == SeparatorInUpperPart ? at + matched : at)) {
                    qsizetype next = at + 1;
                    if (next < length && text.at(at).isHighSurrogate() && text.at(next).isLowSurrogate())
                        ++next;
                    r = next <= length ? expression->find(text, next, &at, &matched) : RegexSearch::NoMatch;
                }
                if (r == RegexSearch::Error)
                    return false;
                if (r == RegexSearch::NoMatch)
                    at = -1;
                else
                    lastMatch = text.mid(at, matched);
            }
            const qsizetype ownStart = position;
            position = at < 0 ? length : place == SeparatorInUpperPart ? at + matched : at;
            // A kept separator is text of its part; a dropped one is not.
            *own = place != SeparatorDropped ? position > *from
                                             : (at >= 0 && place == SeparatorInUpperPart ? at : position) > ownStart;
            return true;
        }
        *own = position > *from;
        return true;
    }
};
}

WholeTextSplit wholeTextSplit(const QByteArray &input, const XCfgTextSplit &s, const SplitOptions &options,
                              const QString &chosen)
{
    WholeTextSplit result;
    auto failed = [&](const QString &message) {
        result.code = -1;
        result.message = message;
        return result;
    };
    if (input.isEmpty())
        return failed(splittexts::sourceEmpty());
    TextEncoding encoding;
    if (detectEncoding(input.left(TextCharset::SampleBytes), chosen, &encoding) < 0)
        return failed(splittexts::unknownEncoding());
    QTextCodec *codec = encoding.codec;
    if (!codec)
        return failed(splittexts::cannotDecode());
    Splitter splitter{ s, decodeText(codec, input), 0, QString(), chapterheading::maxLengthOf(s.SeparateRegex), {} };
    if (splitter.text.isEmpty())
        return failed(splittexts::decodeFailed());
    result.replaced = splitter.text.count(QChar::ReplacementCharacter);
    QTextCodec *writer = codecForWriting(codec, input);
    // Parts in another encoding: every part's whole text encoded in one call,
    // after the mark where one is asked for and the encoding has one.
    QTextCodec *output = options.outputEncoding.isEmpty() ? nullptr : codecForCharsetName(options.outputEncoding);
    if (!options.outputEncoding.isEmpty() && !output)
        return failed(unknownEncodingText(options.outputEncoding));
    const QByteArray mark = output && options.byteOrderMark && unicodeFormOf(output) != UnicodeForm::None
        ? encodePart(output, QString(QChar(0xFEFF)))
        : QByteArray();
    QTextCodec *partCodec = output ? output : writer;
    const QString head = s.PartHeadAddText ? unencodable(partCodec, s.PartHeadText) : QString();
    if (!head.isEmpty())
        result.warnings << splittexts::unwritableHeadText(head, QString::fromLatin1(partCodec->name()));
    const QString tail = s.PartTailAddText ? unencodable(partCodec, s.PartTailText) : QString();
    if (!tail.isEmpty())
        result.warnings << splittexts::unwritableTailText(tail, QString::fromLatin1(partCodec->name()));
    const bool shifted = isStatefulEncoding(codec);
    const QList<qint64> offsets = shifted ? QList<qint64>() : wholeTextOffsets(codec, input, splitter.text);
    if (!shifted && offsets.isEmpty())
        return failed(QStringLiteral("no byte offsets"));

    qsizetype openRecord = -1;
    if (options.csvRecords)
        splitter.records = recordBounds(splitter.text, options.csvDelimiter, &openRecord);

    // The header: its first lines (or records), or all of a text with fewer.
    qsizetype header = 0;
    for (int record = 0; options.csvRecords && record < options.repeatHeaderLines && header < splitter.text.size(); ++record)
        header = nextBound(splitter.records, header);
    for (int line = 0; !options.csvRecords && line < options.repeatHeaderLines; ++line) {
        const qsizetype e = findLineEnd(splitter.text, header);
        header = e < 0 ? splitter.text.size() : e + 1;
        if (e < 0)
            break;
    }
    if (header > TextSplitEngine::MaxHeaderUnits)
        return failed(splittexts::headerTooLong());
    const QString headerText = splitter.text.left(header);

    const int way = s.SplitWay;
    qint64 amount = 0;
    RegexSearch expression;
    if (way == SplitByPartNum)
        amount = ceilDiv(splitter.text.size() - header, s.PartNum);
    if (way == SplitByPartSize && (amount = parseSizeText(s.PartSize)) < 1)
        return failed(splittexts::badPartSize());
    if (way == SplitByPartLine && s.PartLine < 1)
        return failed(splittexts::badPartLine());
    if (way == SplitBySeparateString && s.SeparateString.isEmpty())
        return failed(splittexts::emptySeparator());
    if (way == SplitBySeparateRegex && s.SeparateRegex.isEmpty())
        return failed(splittexts::emptyRegex());
    if ((way == SplitBySeparateString || way == SplitBySeparateRegex) && !isSeparatorPlace(s.SeparateStringPlace))
        return failed(splittexts::badSeparatorPlace());
    if (way == SplitBySeparateRegex && expression.compile(s.SeparateRegex) != 0)
        return failed(splittexts::badRegex());
    if (!isSplitWay(way))
        return result;

    // The way's parts as text ranges; a part's body starts after the header
    // of part 1 and after a separator dropped.
    QList<Unit> units;
    for (qint64 n = 1; splitter.position < splitter.text.size(); ++n) {
        qsizetype from = 0;
        // Part 1 holds the header as its own text; the way begins after it.
        if (n == 1)
            splitter.position = header;
        bool own = true;
        const bool complete = splitter.body(way, n, amount, &expression, &from, &own);
        units.append({ n == 1 ? 0 : from, from, splitter.position, complete, own });
        if (!complete)
            break;
    }
    const bool separatorWay = way == SplitBySeparateString || way == SplitBySeparateRegex;
    if (separatorWay && (options.chaptersPerPart > 0 || !options.packSize.isEmpty())) {
        if (!options.packSize.isEmpty() && parseSizeText(options.packSize) < 1)
            return failed(splittexts::badPackSize());
        const bool lower = s.SeparateStringPlace == SeparatorInLowerPart;
        const bool opensWithHeading = splitter.chapterLength > 0 && header == 0
            && isHeadingLine(lineAt(splitter.text, leadingBlanks(splitter.text)), splitter.chapterLength);
        units = packUnits(units, lower && !opensWithHeading, options.chaptersPerPart, parseSizeText(options.packSize));
    }

    for (qsizetype k = 0; k < units.size(); ++k) {
        const qint64 n = k + 1;
        const Unit &unit = units.at(k);
        // A part with no text besides the header and its separators is left
        // out; the way still counts it.
        if (options.elideEmpty && unit.complete && !unit.own)
            continue;
        // The part that reaches the end of a text whose last quote is open is no part.
        if (openRecord >= 0 && unit.to == splitter.text.size()) {
            result.parts.append(QByteArray());
            result.lastRemoved = true;
            return failed(splittexts::openQuote(lineOf(splitter.text, openRecord)));
        }
        const QString head = s.PartHeadAddText ? s.PartHeadText : QString();
        const qsizetype from = unit.from;
        const QString repeated = n > 1 ? headerText : QString();
        const QString tail = unit.complete && s.PartTailAddText ? s.PartTailText : QString();
        const qsizetype to = unit.to;
        if (output) {
            result.parts.append(mark + encodePart(output, head + repeated + splitter.text.mid(from, to - from) + tail));
        } else if (shifted) {
            result.parts.append(encodeShifted(writer, head + repeated + splitter.text.mid(from, to - from) + tail));
        } else {
            const QByteArray body = input.mid(offsets.at(from), offsets.at(to) - offsets.at(from));
            const QByteArray repeatedBytes = n > 1 && header > 0
                ? input.mid(offsets.at(0), offsets.at(header) - offsets.at(0))
                : QByteArray();
            // Head and tail are encoded on their own, or as one when no byte
            // comes between them.
            if (repeatedBytes.isEmpty())
                result.parts.append(body.isEmpty() ? encodePart(writer, head + tail)
                                                   : encodePart(writer, head) + body + encodePart(writer, tail));
            else
                result.parts.append(encodePart(writer, head) + repeatedBytes + body + encodePart(writer, tail));
        }
        if (!unit.complete)
            return failed(splittexts::runawayRegex());
    }
    return result;
}

QList<qint64> wholeTextOffsets(QTextCodec *codec, const QByteArray &input, const QString &text)
{
    QList<qint64> offsets;
    const UnicodeForm form = unicodeFormOf(codec);
    const qsizetype n = input.size();
    if (form == UnicodeForm::Utf8) {
        // Qt's rule: a well-formed character, or one U+FFFD for one byte.
        qsizetype i = input.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        QString decoded;
        while (i < n) {
            const uchar lead = uchar(input.at(i));
            const qsizetype need = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            const QByteArrayView sequence = QByteArrayView(input).sliced(i, qMin(need, n - i));
            const bool whole = sequence.size() == need && sequence.isValidUtf8();
            QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
            const QString character = whole ? decoder.decode(sequence) : QString(QChar::ReplacementCharacter);
            for (qsizetype k = 0; k < character.size(); ++k)
                offsets.append(i);
            decoded += character;
            i += whole ? need : 1;
        }
        if (decoded != text)
            return {};
    } else if (form == UnicodeForm::Utf16 || form == UnicodeForm::Utf32) {
        // A unit of bytes is one code unit, or in UTF-32 maybe a pair; bytes
        // short of a unit at the end give at most one U+FFFD; a mark may be
        // taken away.
        const qsizetype unit = form == UnicodeForm::Utf16 ? 2 : 4;
        // The decoder took a mark when the mark alone decodes to nothing.
        const bool mark = input.startsWith(unit == 2 ? QByteArray("\xFF\xFE") : QByteArray("\xFF\xFE\0\0", 4))
            || input.startsWith(unit == 2 ? QByteArray("\xFE\xFF") : QByteArray("\0\0\xFE\xFF", 4));
        const qsizetype skip = mark && decodeText(codec, input.left(unit)).isEmpty() ? unit : 0;
        qsizetype at = skip;
        qsizetype k = 0;
        for (; k < text.size() && at + unit <= n; ++k, at += unit) {
            offsets.append(at);
            if (unit == 4 && text.at(k).isHighSurrogate() && k + 1 < text.size() && text.at(k + 1).isLowSurrogate())
                offsets.append(at), ++k;
        }
        if (at + unit <= n || k + 1 < text.size() || (k + 1 == text.size() && at >= n))
            return {};
        if (k < text.size())
            offsets.append(at);
    } else if (isSingleByteCodec(codec)) {
        if (text.size() != n)
            return {};
        for (qsizetype i = 0; i < n; ++i)
            offsets.append(i);
    } else {
        IcuConverter converter = openIcuConverter(codec);
        if (!converter)
            return {};
        QString decoded(n + 16, QChar());
        QList<int32_t> found(decoded.size());
        UChar *target = reinterpret_cast<UChar *>(decoded.data());
        const char *source = input.constData();
        UErrorCode error = U_ZERO_ERROR;
        ucnv_toUnicode(converter.get(), &target, target + decoded.size(), &source, source + n, found.data(), false,
                       &error);
        if (U_FAILURE(error))
            return {};
        decoded.resize(target - reinterpret_cast<UChar *>(decoded.data()));
        if (decoded != text)
            return {};
        for (qsizetype k = 0; k < decoded.size(); ++k)
            offsets.append(found.at(k));
    }
    offsets.append(n);
    return offsets;
}
