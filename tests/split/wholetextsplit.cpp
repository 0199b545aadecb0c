#include "wholetextsplit.h"

#include "split/regexsearch.h"
#include "split/splittexts.h"
#include "split/splitways.h"
#include "textio/codeclookup.h"
#include "textio/textcharset.h"
#include "textio/textdecode.h"

#include <QTextCodec>

#include <memory>

namespace {
QByteArray encodePart(QTextCodec *codec, QString text)
{
    // Half a surrogate pair is written as U+FFFD, except in UTF-16, which keeps it.
    const int mib = codec->mibEnum();
    if (mib != 1013 && mib != 1014 && mib != 1015) {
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

struct Splitter
{
    const XCfgTextSplit &s;
    QString text;
    qsizetype position = 0;
    QString lastMatch;

    // The part's body, or false when the expression ran away.
    bool body(int way, qint64 n, qint64 amount, RegexSearch *expression, QString *out)
    {
        const qsizetype length = text.size();
        const qsizetype from = position;
        if (way == 1 || way == 2) {
            position += qsizetype(qMin<qint64>(amount, length - position));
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
        } else if (way == 3) {
            for (qint64 i = 0; i < s.PartLine; ++i) {
                const qsizetype e = s.IgnoreEmptyLine ? findNextLineStart(text, position)
                                                      : findLineEnd(text, position);
                if (e < 0) {
                    position = length;
                    break;
                }
                position = s.IgnoreEmptyLine ? e : e + 1;
            }
        } else if (way == 4 || way == 5) {
            const int place = s.SeparateStringPlace;
            const QString separator = way == 4 ? s.SeparateString : lastMatch;
            if (n > 1 && place == 1)
                out->append(separator);
            if (n > 1 && place != 0)
                position = qMin(position + separator.size(), length);
            qsizetype at = -1;
            qsizetype matched = 0;
            if (way == 4) {
                at = text.indexOf(s.SeparateString, position);
                matched = s.SeparateString.size();
            } else {
                RegexSearch::Result r = expression->find(text, position, &at, &matched);
                if (r == RegexSearch::Found && matched == 0 && at == position) {
                    qsizetype next = position + 1;
                    if (next < length && text.at(position).isHighSurrogate() && text.at(next).isLowSurrogate())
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
            const qsizetype cut = position;
            position = at < 0 ? length : place == 0 ? at + matched : at;
            out->append(QStringView(text).mid(cut, position - cut));
            return true;
        }
        out->append(QStringView(text).mid(from, position - from));
        return true;
    }
};
}

WholeTextSplit wholeTextSplit(const QByteArray &input, const XCfgTextSplit &s)
{
    WholeTextSplit result;
    auto failed = [&](const QString &message) {
        result.code = -1;
        result.message = message;
        return result;
    };
    if (input.isEmpty())
        return failed(splittexts::sourceEmpty());
    TextCharset charset;
    if (charset.detect(input, TextCharset::SampleBytes) < 0)
        return failed(splittexts::unknownEncoding());
    QTextCodec *codec = codecForCharsetName(charset.codecName());
    if (!codec)
        return failed(splittexts::cannotDecode());
    Splitter splitter{ s, decodeText(codec, input), 0, QString() };
    if (splitter.text.isEmpty())
        return failed(splittexts::decodeFailed());
    QTextCodec *writer = codecForWriting(codec, input);

    const int way = s.SplitWay;
    qint64 amount = 0;
    RegexSearch expression;
    if (way == 1)
        amount = ceilDiv(splitter.text.size(), s.PartNum);
    if (way == 2 && (amount = parseSizeText(s.PartSize)) < 1)
        return failed(splittexts::badPartSize());
    if (way == 3 && s.PartLine < 1)
        return failed(splittexts::badPartLine());
    if (way == 4 && s.SeparateString.isEmpty())
        return failed(splittexts::emptySeparator());
    if (way == 5 && s.SeparateRegex.isEmpty())
        return failed(splittexts::emptyRegex());
    if ((way == 4 || way == 5) && (s.SeparateStringPlace < 0 || s.SeparateStringPlace > 2))
        return failed(splittexts::badSeparatorPlace());
    if (way == 5 && expression.compile(s.SeparateRegex) != 0)
        return failed(splittexts::badRegex());
    if (way < 1 || way > 5)
        return result;

    for (qint64 n = 1; splitter.position < splitter.text.size(); ++n) {
        QString part = s.PartHeadAddText ? s.PartHeadText : QString();
        const bool complete = splitter.body(way, n, amount, &expression, &part);
        if (complete && s.PartTailAddText)
            part += s.PartTailText;
        result.parts.append(encodePart(writer, part));
        if (!complete)
            return failed(splittexts::runawayRegex());
    }
    return result;
}
