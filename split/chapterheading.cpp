#include "split/chapterheading.h"

#include <QRegularExpression>

#include <string_view>

namespace {
// The blanks, one list for the expression and for isBlank().
constexpr char16_t kBlanks[] = u" \t\u000B\u000C\u00A0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008"
                               u"\u2009\u200A\u200B\u202F\u205F\u2060\u3000\uFEFF";
const char kNumber[] = "(?:[0-9０-９]++|[〇零一二三四五六七八九十百千万萬两兩壹贰貳叁參叄肆伍陆陸柒捌玖拾佰仟]++)";
// After a named heading: what may follow the word besides a blank, so that
// 序号 or 前言不搭后语 are no headings.
const char kNamedEnd[] = "\\r\\n:：.．。、,，·\\-—_(（\\[【《「<0-9０-９〇零一二三四五六七八九十百千万两壹贰叁";

// Units and the characters that make one word with them, so that the line
// is prose: 第三节课 is a lesson, 第一回合 a round, 第十话说 "as the tenth says";
// 的 after any of them (第三章的) too.
const struct
{
    const char16_t *units;
    const char16_t *word;
} kUnitWords[] = {
    { u"章", u"程法句鱼魚节節的" },
    { u"回", u"合头頭来來去家答到忆憶复復应應想过過事声聲首归歸顾顧报報味转轉信音的" },
    { u"节節", u"课課目日奏约約省拍点點气氣假庆慶的" },
    { u"卷", u"子入起走土的" },
    { u"集", u"合中体體团團市结結会會训訓的" },
    { u"部", u"分门門队隊长長位署落件属屬的" },
    { u"篇", u"幅文的" },
    { u"话話", u"说說题題音语語筒费費剧劇的" },
    { u"幕", u"后後僚布府的" },
};
// Words that make the numbered unit the subject of a sentence: with them a
// ！ or ？ in the line makes it prose too (第十章是他！, but 第十章谁是凶手？ is a title).
const char kSubjectOf[] = "里裡中是也都就还還又才在把被讲講写寫说說";

// The blanks as escapes for a character class.
QString blankEscapes()
{
    QString escapes;
    for (const char16_t c : std::u16string_view(kBlanks))
        escapes += QStringLiteral("\\x{%1}").arg(uint(c), 0, 16);
    return escapes;
}

// A unit word that does not make a word with the character after it.
QString unitExpression()
{
    QStringList units;
    for (const auto &unit : kUnitWords) {
        units << QStringLiteral("[%1](?![%2])")
                     .arg(QString::fromUtf16(unit.units), QString::fromUtf16(unit.word));
    }
    return QStringLiteral("(?:%1)").arg(units.join(QLatin1Char('|')));
}

// After the unit: not a letter and then a stop or clause mark, or a ！ or ？
// with more words after it; not a word that makes the unit a subject and
// then a ！ or ？.
QString notSentence()
{
    return QStringLiteral("(?!\\p{L}[^\\r\\n]*?(?:[。，,；;：:、…]|[！？!?][^\\r\\n]*?\\p{L})|[%1][^\\r\\n]*?[！？!?])")
        .arg(QString::fromUtf8(kSubjectOf));
}

// A heading line of numbered, named or English headings, indented and padded
// with blanks, from its start to its end (the terminator left out).
QString lineOf(const QString &blank, const QString &numbered, const QString &named, int maxLength)
{
    const QString english = QStringLiteral("(?:Chapter|CHAPTER)%1++(?:[0-9]++|[IVXLCDM]++|[ivxlcdm]++)(?![A-Za-z0-9])")
                                .arg(blank);
    // At most maxLength characters between the blanks, then the line's end.
    const QString length =
        QStringLiteral("(?=[^\\r\\n]{1,%1}(?<!%2)%2*+(?:[\\r\\n]|$))").arg(QString::number(maxLength), blank);
    // The first letters of all three first, a cheap test that most lines fail.
    return QStringLiteral("%1*+(?=[第序楔引前尾后後番C])%2(?:%3|%4|%5)[^\\r\\n]*+")
        .arg(blank, length, numbered, named, english);
}

// The line from its start (indentation included) to its end, the terminator left out.
QString headingLine(int maxLength)
{
    const QString blank = QStringLiteral("[%1]").arg(blankEscapes());
    const QString numbered = QStringLiteral("第%1*+%2%1*+%3%4")
                                 .arg(blank, QString::fromUtf8(kNumber), unitExpression(), notSentence());
    const QString named = QStringLiteral("(?:序章|序言|序|楔子|引子|前言|尾声|尾聲|后记|後記|番外篇|番外)(?![^%1%2])")
                              .arg(blankEscapes(), QString::fromUtf8(kNamedEnd));
    return lineOf(blank, numbered, named, maxLength);
}

// The heading line as the previous release wrote it into saved settings:
// fewer blanks, no reading on as a sentence. Kept only to recognise it.
QString previousHeadingLine(int maxLength)
{
    const QString blank = QStringLiteral("[ \\t\\x{3000}]");
    const QString numbered = QStringLiteral("第%1*+%2%1*+[章回节節卷集部篇话話幕]").arg(blank, QString::fromUtf8(kNumber));
    const QString named = QStringLiteral("(?:序章|序言|序|楔子|引子|前言|尾声|尾聲|后记|後記|番外篇|番外)"
                                         "(?![^ \\t\\x{3000}\\r\\n:：.．。、,，·\\-—_(（\\[【《「<0-9０-９〇零一二三四五六七八九十百千万两壹贰叁])");
    return lineOf(blank, numbered, named, maxLength);
}
}

namespace chapterheading {

QString expression(int maxLength)
{
    const QString line = headingLine(qBound(1, maxLength, MostMaxLength));
    // The first heading after only blank lines at the text's start is passed
    // over (skipped, so that no later start finds it); any other heading
    // starts a line.
    return QStringLiteral("^[%1\\r\\n]*+%2(*SKIP)(*FAIL)|(?<![^\\r\\n])%2").arg(blankEscapes(), line);
}

QString lineExpression(int maxLength)
{
    return QStringLiteral("\\A%1\\z").arg(headingLine(qBound(1, maxLength, MostMaxLength)));
}

int maxLengthOf(const QString &pattern)
{
    static const QRegularExpression limit(QStringLiteral("\\{1,([0-9]{1,6})\\}"));
    const QRegularExpressionMatch match = limit.match(pattern);
    if (!match.hasMatch())
        return 0;
    const int maxLength = match.captured(1).toInt();
    return maxLength > 0 && (expression(maxLength) == pattern || previousExpression(maxLength) == pattern)
        ? maxLength
        : 0;
}

QString previousExpression(int maxLength)
{
    const QString line = previousHeadingLine(qBound(1, maxLength, MostMaxLength));
    return QStringLiteral("^[ \\t\\x{3000}\\r\\n]*+%1(*SKIP)(*FAIL)|(?<![^\\r\\n])%1").arg(line);
}

QString upToDate(const QString &pattern)
{
    const int maxLength = maxLengthOf(pattern);
    return maxLength > 0 ? expression(maxLength) : pattern;
}

bool isBlank(QChar c)
{
    return std::u16string_view(kBlanks).find(c.unicode()) != std::u16string_view::npos;
}
}
