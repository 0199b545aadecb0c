#include "textio/unicodepattern.h"

#include "textio/strictdecode.h"

#include <QChar>

#include <algorithm>
#include <vector>

namespace {

quint32 unitAt(const uchar *p, int size, bool bigEndian)
{
    quint32 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | p[bigEndian ? i : size - 1 - i];
    return v;
}

// A character of the text in a Unicode form: plain text, and no private-use
// one, which 8-bit text read as UTF-16 gives all the time and real text rarely.
bool isPlainCharacter(char32_t c)
{
    return isTextCharacter(c) && QChar::category(c) != QChar::Other_PrivateUse;
}

// The writing system of a character: Japanese mixes Han with kana, Chinese
// and Korean text may hold bopomofo and Han. Common and inherited characters
// (punctuation, digits, marks) have none: -1.
int writingSystem(char32_t c)
{
    switch (QChar::script(c)) {
    case QChar::Script_Common:
    case QChar::Script_Inherited:
    case QChar::Script_Unknown:
        return -1;
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
        return QChar::Script_Han;
    default:
        return QChar::script(c);
    }
}

// A C0 or C1 control that plain text does not hold, NUL included: gettext
// puts U+0004 between a context and a message, and a stray one is no reason
// to take the text for another encoding.
bool isStrayControl(char32_t c)
{
    return (c < 0x20 || (c >= 0x7F && c <= 0x9F)) && !isTextCharacter(c);
}

// What the units of one form in one byte order show.
struct UnitCounts
{
    bool valid = true;
    qsizetype units = 0;
    qsizetype controls = 0; // stray controls, tolerated with the zero bytes of ASCII
    qsizetype latin = 0;   // below U+0100, so with a zero high byte: ASCII and Latin-1
    qsizetype zeroLow = 0; // a zero low byte and a non-zero high one
    qsizetype letters = 0; // units of some writing system
    std::vector<qsizetype> bySystem = std::vector<qsizetype>(QChar::ScriptCount, 0);

    void add(char32_t c)
    {
        ++units;
        if (isStrayControl(c))
            ++controls;
        if (c < 0x100) {
            ++latin;
            return;
        }
        if ((c & 0xFF) == 0)
            ++zeroLow;
        const int system = writingSystem(c);
        if (system >= 0) {
            ++letters;
            ++bySystem[size_t(system)];
        }
    }

    // At most one unit in a hundred, and one in a shorter head.
    bool fewControls() const { return controls * 100 <= qMax<qsizetype>(units, 100); }

    UnicodeEvidence evidence() const
    {
        if (!valid || units < 2 || !fewControls())
            return UnicodeEvidence::None;
        if (latin > 0 && latin * 10 >= units && zeroLow * 2 <= latin)
            return UnicodeEvidence::ZeroBytes;
        if (controls > 0)
            return UnicodeEvidence::None; // a script alone is no evidence strong enough for them
        const qsizetype top = *std::max_element(bySystem.begin(), bySystem.end());
        const qsizetype wide = units - latin;
        if (letters > 0 && letters * 2 >= wide && top * 10 >= letters * 9)
            return UnicodeEvidence::Script;
        return UnicodeEvidence::None;
    }
};

UnitCounts utf32Counts(const QByteArray &head, bool bigEndian)
{
    UnitCounts counts;
    const uchar *p = reinterpret_cast<const uchar *>(head.constData());
    const qsizetype units = head.size() / 4;
    for (qsizetype i = 0; i < units && counts.valid; ++i) {
        const quint32 c = unitAt(p + 4 * i, 4, bigEndian);
        counts.valid = c <= 0x10FFFF && (isPlainCharacter(c) || isStrayControl(c));
        counts.add(c);
    }
    return counts;
}

UnitCounts utf16Counts(const QByteArray &head, bool bigEndian)
{
    UnitCounts counts;
    const uchar *p = reinterpret_cast<const uchar *>(head.constData());
    const qsizetype units = head.size() / 2;
    for (qsizetype i = 0; i < units && counts.valid; ++i) {
        char32_t c = unitAt(p + 2 * i, 2, bigEndian);
        if (QChar::isHighSurrogate(c)) {
            // A high surrogate needs a low one next, unless the head ends here.
            if (i + 1 == units)
                break;
            const char32_t low = unitAt(p + 2 * (i + 1), 2, bigEndian);
            if (!QChar::isLowSurrogate(low)) {
                counts.valid = false;
                break;
            }
            c = QChar::surrogateToUcs4(char16_t(c), char16_t(low));
            ++i;
        }
        counts.valid = isPlainCharacter(c) || isStrayControl(c);
        counts.add(c);
    }
    return counts;
}

// The one order whose units show the evidence; where both do, the one with
// the zero bytes over the one with a script only.
UnicodePattern oneOrder(UnicodeEvidence le, UnicodeEvidence be, const char *leName, const char *beName)
{
    const auto none = UnicodeEvidence::None;
    const auto zeros = UnicodeEvidence::ZeroBytes;
    if (le != none && (be == none || (le == zeros && be != zeros)))
        return { leName, le };
    if (be != none && (le == none || (be == zeros && le != zeros)))
        return { beName, be };
    return {};
}

// Zero bytes at each place in a unit of `unitBytes`.
std::vector<qsizetype> zerosByPlace(const QByteArray &head, int unitBytes)
{
    std::vector<qsizetype> zeros(size_t(unitBytes), 0);
    const qsizetype n = head.size() - head.size() % unitBytes;
    for (qsizetype i = 0; i < n; ++i) {
        if (head.at(i) == 0)
            ++zeros[size_t(i % unitBytes)];
    }
    return zeros;
}

} // namespace

UnicodePattern unicodePattern(const QByteArray &head)
{
    // UTF-32 always has the zero bytes: no code point reaches past 0x10FFFF.
    const UnitCounts le32 = utf32Counts(head, false);
    if (le32.valid && le32.units > 3 && le32.fewControls())
        return { "UTF-32LE", UnicodeEvidence::ZeroBytes };
    const UnitCounts be32 = utf32Counts(head, true);
    if (be32.valid && be32.units > 3 && be32.fewControls())
        return { "UTF-32BE", UnicodeEvidence::ZeroBytes };
    return oneOrder(utf16Counts(head, false).evidence(), utf16Counts(head, true).evidence(),
                    "UTF-16LE", "UTF-16BE");
}

bool bigEndianFor(const QByteArray &head, int unitBytes)
{
    if (unitBytes == 4) {
        const bool le = utf32Counts(head, false).valid;
        const bool be = utf32Counts(head, true).valid;
        if (le != be)
            return be;
    } else {
        const UnicodePattern pattern = oneOrder(utf16Counts(head, false).evidence(),
                                                utf16Counts(head, true).evidence(), "LE", "BE");
        if (pattern.name)
            return pattern.name[0] == 'B';
    }
    // Text below U+0100 has its zero bytes first in big-endian units, last in
    // little-endian ones.
    const std::vector<qsizetype> zeros = zerosByPlace(head, unitBytes);
    return zeros.back() <= zeros.front();
}
