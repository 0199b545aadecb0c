#include "split/splitways.h"

#include <QStringList>
#include <QtCore/qalgorithms.h>

#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TEXTSPLIT_SSE2 1
#endif

namespace {
bool isTerminator(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}
}

qint64 ceilDiv(qint64 total, int parts)
{
    if (total <= 0 || parts <= 0)
        return 1;
    const qint64 quotient = total / parts + (total % parts != 0 ? 1 : 0);
    return qMax<qint64>(quotient, 1);
}

namespace {
// The units a size may name, case-insensitive; KiB, MiB and GiB are the binary
// units that K, KB, M, MB, G and GB already are, and B counts characters.
const struct {
    const char *name;
    int shift;
} kSizeUnits[] = {{"B", 0},   {"K", 10},   {"KB", 10}, {"KiB", 10}, {"M", 20},
                  {"MB", 20}, {"MiB", 20}, {"G", 30},  {"GB", 30},  {"GiB", 30}};

// Any white space, the ideographic space that a Chinese input method types included.
bool isBlank(QChar c)
{
    return c.isSpace();
}
}

qint64 parseSizeText(const QString &text)
{
    const QStringView whole = QStringView(text);
    qsizetype begin = 0;
    qsizetype end = whole.size();
    while (begin < end && isBlank(whole.at(begin)))
        ++begin;
    while (end > begin && isBlank(whole.at(end - 1)))
        --end;
    // ASCII digits only: a sign, a point or a digit of another script is refused.
    qsizetype digitsEnd = begin;
    while (digitsEnd < end && whole.at(digitsEnd) >= QLatin1Char('0') && whole.at(digitsEnd) <= QLatin1Char('9'))
        ++digitsEnd;
    if (digitsEnd == begin)
        return 0;
    bool ok = false;
    const qint64 number = whole.sliced(begin, digitsEnd - begin).toLongLong(&ok, 10);
    if (!ok || number < 1)
        return 0;
    qsizetype unitBegin = digitsEnd;
    while (unitBegin < end && isBlank(whole.at(unitBegin)))
        ++unitBegin;
    const QStringView unit = whole.sliced(unitBegin, end - unitBegin);
    int shift = 0;
    if (!unit.isEmpty()) {
        shift = -1;
        for (const auto &u : kSizeUnits) {
            if (unit.compare(QLatin1String(u.name), Qt::CaseInsensitive) == 0) {
                shift = u.shift;
                break;
            }
        }
        if (shift < 0)
            return 0;
    }
    // A size that does not fit is refused, never read as a smaller one.
    if (number > (std::numeric_limits<qint64>::max() >> shift))
        return 0;
    return number << shift;
}

QString sizeUnitList()
{
    QStringList names;
    for (const auto &u : kSizeUnits)
        names << QLatin1String(u.name);
    return names.join(QLatin1String(", "));
}

qsizetype findLineEnd(QStringView text, qsizetype start)
{
    const qsizetype length = text.size();
    for (qsizetype i = qMax<qsizetype>(start, 0); i < length; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n'))
            return i;
        if (c == QLatin1Char('\r'))
            return (i + 1 < length && text.at(i + 1) == QLatin1Char('\n')) ? i + 1 : i;
    }
    return -1;
}

qsizetype findNextLineStart(QStringView text, qsizetype start)
{
    const qsizetype length = text.size();
    qsizetype i = qMax<qsizetype>(start, 0);
    if (i >= length)
        return -1;
    while (i < length && !isTerminator(text.at(i)))
        ++i;
    if (i >= length)
        return -1;
    while (i < length && isTerminator(text.at(i)))
        ++i;
    if (i >= length)
        return -1;
    return i;
}

qsizetype findTerminator(QStringView text)
{
    const char16_t *units = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
#ifdef TEXTSPLIT_SSE2
    // Eight units to a register; the mask has two bits per unit that is either.
    const __m128i lf = _mm_set1_epi16(0x0A);
    const __m128i cr = _mm_set1_epi16(0x0D);
    const auto either = [&](qsizetype at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + at));
        return _mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, cr));
    };
    // Thirty-two at a time where lines are long, then eight.
    for (; i + 32 <= n; i += 32) {
        const __m128i any = _mm_or_si128(_mm_or_si128(either(i), either(i + 8)),
                                         _mm_or_si128(either(i + 16), either(i + 24)));
        if (_mm_movemask_epi8(any) != 0)
            break;
    }
    for (; i + 8 <= n; i += 8) {
        const int mask = _mm_movemask_epi8(either(i));
        if (mask != 0)
            return i + qCountTrailingZeroBits(uint(mask)) / 2;
    }
#endif
    for (; i < n; ++i) {
        if (units[i] == u'\n' || units[i] == u'\r')
            return i;
    }
    return -1;
}

qsizetype findTerminator(QByteArrayView ascii)
{
    const char *bytes = ascii.data();
    const qsizetype n = ascii.size();
    qsizetype i = 0;
#ifdef TEXTSPLIT_SSE2
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const auto either = [&](qsizetype at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + at));
        return _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr));
    };
    for (; i + 64 <= n; i += 64) {
        const __m128i any = _mm_or_si128(_mm_or_si128(either(i), either(i + 16)),
                                         _mm_or_si128(either(i + 32), either(i + 48)));
        if (_mm_movemask_epi8(any) != 0)
            break;
    }
    for (; i + 16 <= n; i += 16) {
        const int mask = _mm_movemask_epi8(either(i));
        if (mask != 0)
            return i + qCountTrailingZeroBits(uint(mask));
    }
#endif
    for (; i < n; ++i) {
        if (bytes[i] == '\n' || bytes[i] == '\r')
            return i;
    }
    return -1;
}

qsizetype skipLineEnds(QByteArrayView ascii, qint64 *lines, bool ignoreEmpty)
{
    qsizetype i = 0;
#ifdef TEXTSPLIT_SSE2
    const char *bytes = ascii.data();
    const qsizetype n = ascii.size();
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i zero = _mm_setzero_si128();
    // The byte before the block, moved to the block's first place: whether
    // it was a CR (a terminator, with ignoreEmpty). Nothing before the start.
    __m128i before = zero;
    // The block at `at`: 0xFF at every byte where a line end is counted, and
    // in *marked the bytes that the byte after them decides about.
    const auto endsIn = [&](qsizetype at, __m128i previous, __m128i *marked) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + at));
        const __m128i isLf = _mm_cmpeq_epi8(v, lf);
        const __m128i isCr = _mm_cmpeq_epi8(v, cr);
        // A line end is counted at the byte that settles it: every LF, the
        // byte after a CR that is no LF; with ignoreEmpty, the first byte
        // after a run of terminators.
        *marked = ignoreEmpty ? _mm_or_si128(isLf, isCr) : isCr;
        const __m128i afterMarked = _mm_or_si128(_mm_slli_si128(*marked, 1), previous);
        return ignoreEmpty ? _mm_andnot_si128(*marked, afterMarked) : _mm_or_si128(isLf, afterMarked);
    };
    const auto count = [&](__m128i negatedCounts) {
        const __m128i sums = _mm_sad_epu8(_mm_sub_epi8(zero, negatedCounts), zero);
        return _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    };
    qint64 left = *lines;
    // Four blocks to a count while the lines to go lie further on.
    for (; i + 64 <= n; i += 64) {
        __m128i marked;
        __m128i ends = endsIn(i, before, &marked);
        for (qsizetype at = i + 16; at < i + 64; at += 16)
            ends = _mm_add_epi8(ends, endsIn(at, _mm_srli_si128(marked, 15), &marked));
        const int found = count(ends);
        if (found >= left)
            break;
        left -= found;
        before = _mm_srli_si128(marked, 15);
    }
    for (; i + 16 <= n; i += 16) {
        __m128i marked;
        const int found = count(endsIn(i, before, &marked));
        if (found >= left)
            break;
        left -= found;
        before = _mm_srli_si128(marked, 15);
    }
    *lines = left;
    // The last byte passed waits for the byte after it.
    if ((_mm_cvtsi128_si32(before) & 0xFF) != 0)
        --i;
#else
    Q_UNUSED(ascii);
    Q_UNUSED(lines);
    Q_UNUSED(ignoreEmpty);
#endif
    return i;
}
