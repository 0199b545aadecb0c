#include "split/chapternumber.h"

#include "split/chapterheading.h"

#include <QString>

namespace {
constexpr qint64 NoNumber = -1;

qint64 readDigits(QStringView text)
{
    qint64 value = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        int digit = -1;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'０' && u <= u'９')
            digit = u - u'０';
        if (digit < 0 || value > (qint64(1) << 40))
            return NoNumber;
        value = value * 10 + digit;
    }
    return text.isEmpty() ? NoNumber : value;
}

int romanValue(QChar c)
{
    switch (c.toUpper().unicode()) {
    case u'I': return 1;
    case u'V': return 5;
    case u'X': return 10;
    case u'L': return 50;
    case u'C': return 100;
    case u'D': return 500;
    case u'M': return 1000;
    default: return 0;
    }
}

QString romanText(qint64 value)
{
    static const struct {
        int value;
        const char *text;
    } steps[] = { { 1000, "M" }, { 900, "CM" }, { 500, "D" }, { 400, "CD" }, { 100, "C" }, { 90, "XC" },
                  { 50, "L" },   { 40, "XL" },  { 10, "X" },  { 9, "IX" },   { 5, "V" },   { 4, "IV" },
                  { 1, "I" } };
    QString text;
    for (const auto &step : steps) {
        for (; value >= step.value; value -= step.value)
            text += QLatin1String(step.text);
    }
    return text;
}

// Only the usual form (XIV, not XIIII or IVX): what a sum gives back must be
// the text again, in one case.
qint64 readRoman(QStringView text)
{
    if (text.isEmpty() || text.size() > 15)
        return NoNumber;
    qint64 value = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int here = romanValue(text.at(i));
        if (here == 0)
            return NoNumber;
        const int after = i + 1 < text.size() ? romanValue(text.at(i + 1)) : 0;
        value += here < after ? -here : here;
    }
    const QString usual = romanText(value);
    const bool sameCase = text == usual || text == usual.toLower();
    return value > 0 && sameCase ? value : NoNumber;
}

// The value of a Chinese digit, or -1; of a unit (ten, hundred, thousand,
// ten thousand) in *unit.
int chineseDigit(QChar c, qint64 *unit)
{
    *unit = 0;
    switch (c.unicode()) {
    case u'〇': case u'零': return 0;
    case u'一': case u'壹': return 1;
    case u'二': case u'贰': case u'貳': case u'两': case u'兩': return 2;
    case u'三': case u'叁': case u'參': case u'叄': return 3;
    case u'四': case u'肆': return 4;
    case u'五': case u'伍': return 5;
    case u'六': case u'陆': case u'陸': return 6;
    case u'七': case u'柒': return 7;
    case u'八': case u'捌': return 8;
    case u'九': case u'玖': return 9;
    case u'十': case u'拾': *unit = 10; return -1;
    case u'百': case u'佰': *unit = 100; return -1;
    case u'千': case u'仟': *unit = 1000; return -1;
    case u'万': case u'萬': *unit = 10000; return -1;
    default: return -1;
    }
}

// Digits alone read place by place (一〇三 is 103).
qint64 readChinesePlaces(QStringView text)
{
    qint64 value = 0;
    for (const QChar c : text) {
        qint64 unit = 0;
        const int digit = chineseDigit(c, &unit);
        if (digit < 0 || value > (qint64(1) << 40))
            return NoNumber;
        value = value * 10 + digit;
    }
    return value;
}

// With units: each digit times the unit after it, units falling within each
// ten thousand (一千零三, 十一 with its "one" left out, 三万零五十); a last
// digit after a hundred or more without a zero is the next place down, as
// spoken (一百二 is 120).
qint64 readChineseUnits(QStringView text)
{
    qint64 total = 0;    // the ten thousands
    qint64 section = 0;  // below ten thousand
    int pending = -1;    // a digit waiting for its unit
    qint64 lastUnit = 0; // the unit before, within the section; 0 at its start
    bool zero = false;   // a zero since the last unit
    for (const QChar c : text) {
        qint64 unit = 0;
        const int digit = chineseDigit(c, &unit);
        if (unit == 0 && digit < 0)
            return NoNumber;
        if (unit == 0) {
            if (pending >= 0)
                return NoNumber;
            if (digit == 0)
                zero = true;
            else
                pending = digit;
            continue;
        }
        if (unit == 10000) {
            if (total > 0 || (section == 0 && pending <= 0))
                return NoNumber;
            total = (section + qMax(pending, 0)) * 10000;
            section = 0;
            pending = -1;
            lastUnit = 0;
            zero = false;
            continue;
        }
        if (lastUnit != 0 && unit >= lastUnit)
            return NoNumber;
        // Ten alone stands for one ten at the start or after a zero.
        if (pending < 0 && !(unit == 10 && (section == 0 || zero)))
            return NoNumber;
        section += qMax(pending, 1) * unit;
        pending = -1;
        lastUnit = unit;
        zero = false;
    }
    if (pending > 0 && !zero && lastUnit >= 100)
        section += pending * (lastUnit / 10);
    else if (pending > 0)
        section += pending;
    const qint64 value = total + section;
    return value > 0 || text.size() == 1 ? value : NoNumber;
}

qint64 readChinese(QStringView text)
{
    if (text.isEmpty())
        return NoNumber;
    bool units = false;
    for (const QChar c : text) {
        qint64 unit = 0;
        if (chineseDigit(c, &unit) < 0 && unit == 0)
            return NoNumber;
        units = units || unit != 0;
    }
    return units ? readChineseUnits(text) : readChinesePlaces(text);
}

QStringView trimmed(QStringView text)
{
    while (!text.isEmpty() && chapterheading::isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && chapterheading::isBlank(text.back()))
        text.chop(1);
    return text;
}

bool isChapterKind(QChar c)
{
    return QStringView(u"章回节節卷集部篇话話幕").contains(c);
}
}

qint64 readNumeral(QStringView text)
{
    if (text.isEmpty())
        return NoNumber;
    const QChar first = text.front();
    if (first.isDigit())
        return readDigits(text);
    if (romanValue(first) != 0)
        return readRoman(text);
    return readChinese(text);
}

qint64 chapterNumber(QStringView heading)
{
    QStringView text = trimmed(heading);
    if (text.startsWith(u'第')) {
        qsizetype end = 1;
        while (end < text.size() && !isChapterKind(text.at(end)))
            ++end;
        if (end >= text.size())
            return NoNumber;
        return readNumeral(trimmed(text.sliced(1, end - 1)));
    }
    for (const QStringView word : { QStringView(u"Chapter"), QStringView(u"CHAPTER") }) {
        if (!text.startsWith(word))
            continue;
        const QStringView rest = trimmed(text.sliced(word.size()));
        qsizetype end = 0;
        while (end < rest.size() && rest.at(end).isLetterOrNumber())
            ++end;
        return end > 0 ? readNumeral(rest.first(end)) : NoNumber;
    }
    return NoNumber;
}
