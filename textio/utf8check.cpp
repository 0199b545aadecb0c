#include "textio/utf8check.h"

#include <QtCore/qalgorithms.h>

#include <cstring>

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define TEXTIO_SSSE3 1
#endif
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TEXTIO_SSE2 1
#endif

qsizetype utf8CutPoint(const char *bytes, qsizetype n)
{
    // Every other byte decodes alike with or without what follows it.
    for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
        const uchar b = uchar(bytes[n - back]);
        if (b < 0x80)
            return n;
        if (b >= 0xC0) {
            const qsizetype need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            return need > back ? n - back : n;
        }
    }
    return n;
}

bool isWellFormedUtf8Scalar(QByteArrayView view)
{
    const uchar *bytes = reinterpret_cast<const uchar *>(view.data());
    const qsizetype n = view.size();
    qsizetype i = 0;
    while (i < n) {
        // ASCII in blocks, up to the first byte that is not.
#ifdef TEXTIO_SSE2
        while (i + 16 <= n) {
            const int mask = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i)));
            if (mask != 0) {
                i += qCountTrailingZeroBits(uint(mask));
                break;
            }
            i += 16;
        }
#else
        while (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, bytes + i, sizeof word);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
#endif
        // Then sequence after sequence, as long as no long ASCII run comes.
        while (i < n) {
            const uchar lead = bytes[i];
            if (lead < 0x80) {
                ++i;
                if (i + 16 <= n && bytes[i] < 0x80)
                    break;
                continue;
            }
            // The range of the second byte rules out overlong forms, encoded
            // surrogates and code points above U+10FFFF.
            qsizetype need;
            uchar low = 0x80;
            uchar high = 0xBF;
            if (lead < 0xC2) {
                return false;
            } else if (lead < 0xE0) {
                need = 2;
            } else if (lead < 0xF0) {
                need = 3;
                if (lead == 0xE0)
                    low = 0xA0;
                else if (lead == 0xED)
                    high = 0x9F;
            } else if (lead < 0xF5) {
                need = 4;
                if (lead == 0xF0)
                    low = 0x90;
                else if (lead == 0xF4)
                    high = 0x8F;
            } else {
                return false;
            }
            if (i + need > n || bytes[i + 1] < low || bytes[i + 1] > high)
                return false;
            for (qsizetype k = 2; k < need; ++k) {
                if ((bytes[i + k] & 0xC0) != 0x80)
                    return false;
            }
            i += need;
        }
    }
    return true;
}

#ifdef TEXTIO_SSSE3
namespace {
// The table method of Keiser and Lemire ("Validating UTF-8 in less than one
// instruction per byte", 2021): every pair of adjacent bytes is classified by
// three table lookups (high and low nibble of the first byte, high nibble of
// the second), and the error kinds the three allow in common must be none,
// except the one a third or fourth byte of a long sequence explains.
enum : uint8_t {
    TooShort = 1 << 0,     // a lead byte not followed by a continuation
    TooLong = 1 << 1,      // a continuation after ASCII
    Overlong3 = 1 << 2,    // E0 80..9F
    TooLarge = 1 << 3,     // F4 90..BF, F5..FF
    Surrogate = 1 << 4,    // ED A0..BF
    Overlong2 = 1 << 5,    // C0..C1
    TooLarge1000 = 1 << 6, // F5..FF 80..8F
    Overlong4 = 1 << 6,    // F0 80..8F
    TwoConts = 1 << 7,     // two continuations: right only in a long sequence
    Carry = TooShort | TooLong | TwoConts,
};

__attribute__((target("ssse3"))) inline __m128i lookup(__m128i table, __m128i nibbles)
{
    return _mm_shuffle_epi8(table, nibbles);
}

__attribute__((target("ssse3"))) inline __m128i highNibbles(__m128i v)
{
    return _mm_and_si128(_mm_srli_epi16(v, 4), _mm_set1_epi8(0x0F));
}

// The errors of the block `input` whose preceding 16 bytes are `previous`.
__attribute__((target("ssse3"))) __m128i blockErrors(__m128i input, __m128i previous)
{
    const __m128i prev1 = _mm_alignr_epi8(input, previous, 15);
    const __m128i byte1High = lookup(
        _mm_setr_epi8(TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, //
                      TwoConts, TwoConts, TwoConts, TwoConts,                                 //
                      TooShort | Overlong2, TooShort, TooShort | Overlong3 | Surrogate,        //
                      char(TooShort | TooLarge | TooLarge1000 | Overlong4)),
        highNibbles(prev1));
    constexpr char Large = char(Carry | TooLarge | TooLarge1000);
    const __m128i byte1Low = lookup(
        _mm_setr_epi8(char(Carry | Overlong3 | Overlong2 | Overlong4), char(Carry | Overlong2), char(Carry), char(Carry),
                      char(Carry | TooLarge), Large, Large, Large, Large, Large, Large, Large, Large,
                      char(Carry | TooLarge | TooLarge1000 | Surrogate), Large, Large),
        _mm_and_si128(prev1, _mm_set1_epi8(0x0F)));
    constexpr char Cont1000 = char(TooLong | Overlong2 | TwoConts | Overlong3 | TooLarge1000 | Overlong4);
    constexpr char Cont1001 = char(TooLong | Overlong2 | TwoConts | Overlong3 | TooLarge);
    constexpr char Cont101 = char(TooLong | Overlong2 | TwoConts | Surrogate | TooLarge);
    const __m128i byte2High = lookup(
        _mm_setr_epi8(TooShort, TooShort, TooShort, TooShort, TooShort, TooShort, TooShort, TooShort, //
                      Cont1000, Cont1001, Cont101, Cont101,                                           //
                      TooShort, TooShort, TooShort, TooShort),
        highNibbles(input));
    const __m128i special = _mm_and_si128(_mm_and_si128(byte1High, byte1Low), byte2High);

    // Two continuations in a row are right where the byte two back starts a
    // sequence of three or four, or the byte three back one of four.
    const __m128i prev2 = _mm_alignr_epi8(input, previous, 14);
    const __m128i prev3 = _mm_alignr_epi8(input, previous, 13);
    const __m128i third = _mm_subs_epu8(prev2, _mm_set1_epi8(char(0xE0 - 0x80)));
    const __m128i fourth = _mm_subs_epu8(prev3, _mm_set1_epi8(char(0xF0 - 0x80)));
    const __m128i must23 = _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(char(0x80)));
    return _mm_xor_si128(must23, special);
}

// Non-zero when the block ends inside a sequence: a lead of two bytes last, of
// three in the last two, or of four in the last three.
__attribute__((target("ssse3"))) __m128i endsIncomplete(__m128i input)
{
    const __m128i limits = _mm_setr_epi8(char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF),
                                         char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF),
                                         char(0xFF), char(0xF0 - 1), char(0xE0 - 1), char(0xC0 - 1));
    return _mm_subs_epu8(input, limits);
}

__attribute__((target("ssse3"))) bool isWellFormedUtf8Ssse3(const char *bytes, qsizetype n)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i error = zero;
    __m128i previous = zero;
    __m128i incomplete = zero;
    qsizetype i = 0;
    auto step = [&](__m128i input) {
        if (_mm_movemask_epi8(input) == 0) {
            // ASCII: wrong only if it cuts off a sequence.
            error = _mm_or_si128(error, incomplete);
            incomplete = zero;
        } else {
            error = _mm_or_si128(error, blockErrors(input, previous));
            incomplete = endsIncomplete(input);
        }
        previous = input;
    };
    // Long ASCII runs four blocks at a time.
    for (; i + 64 <= n; i += 64) {
        const __m128i *at = reinterpret_cast<const __m128i *>(bytes + i);
        const __m128i a = _mm_loadu_si128(at);
        const __m128i b = _mm_loadu_si128(at + 1);
        const __m128i c = _mm_loadu_si128(at + 2);
        const __m128i d = _mm_loadu_si128(at + 3);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0) {
            error = _mm_or_si128(error, incomplete);
            incomplete = zero;
            previous = d;
            continue;
        }
        step(a);
        step(b);
        step(c);
        step(d);
        // A wrong block ends the check early now and then: the caller decodes
        // such a piece with replacements anyway.
        if ((i & 0x3FF) == 0 && _mm_movemask_epi8(_mm_cmpeq_epi8(error, zero)) != 0xFFFF)
            return false;
    }
    for (; i + 16 <= n; i += 16)
        step(_mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i)));
    if (i < n) {
        // The rest padded with ASCII, which cuts off nothing that is complete.
        alignas(16) char last[16];
        std::memset(last, 0, sizeof last);
        std::memcpy(last, bytes + i, size_t(n - i));
        step(_mm_load_si128(reinterpret_cast<const __m128i *>(last)));
    }
    error = _mm_or_si128(error, incomplete);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(error, zero)) == 0xFFFF;
}
}
#endif

bool isWellFormedUtf8(QByteArrayView bytes)
{
#ifdef TEXTIO_SSSE3
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    // Short views are done sooner a sequence at a time.
    if (ssse3 && bytes.size() >= 64)
        return isWellFormedUtf8Ssse3(bytes.data(), bytes.size());
#endif
    return isWellFormedUtf8Scalar(bytes);
}

#ifdef TEXTIO_SSE2
namespace {
// For each byte of a block of well-formed UTF-8, minus the code units the
// character it starts decodes to: -1 for ASCII and lead bytes (as signed
// bytes -64 and up), -2 for four-byte leads (-16 to -1), 0 for the rest.
inline __m128i minusUnitsIn(__m128i v)
{
    const __m128i lead = _mm_cmpgt_epi8(v, _mm_set1_epi8(-65));
    const __m128i fourByte = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-17)), _mm_cmplt_epi8(v, _mm_setzero_si128()));
    return _mm_add_epi8(lead, fourByte);
}

// The sum of a block's bytes, each 0 to 255.
inline int sumOfBytes(__m128i counts)
{
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    return _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
}
}
#endif

qsizetype utf16UnitsOfUtf8(QByteArrayView wellFormed)
{
    const auto *bytes = reinterpret_cast<const signed char *>(wellFormed.data());
    const qsizetype n = wellFormed.size();
    qsizetype units = 0;
    qsizetype i = 0;
#ifdef TEXTIO_SSE2
    // Each byte's column counts at most 2 a block, so 127 blocks fit in its
    // byte before the columns are summed. Runs of ASCII, most of a log, are
    // a unit a byte and need no counting.
    while (i + 16 <= n) {
        __m128i counts = _mm_setzero_si128();
        const qsizetype blocks = qMin<qsizetype>((n - i) / 16, 127);
        for (qsizetype b = 0; b < blocks; ++b, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
            if (_mm_movemask_epi8(v) == 0)
                units += 16;
            else
                counts = _mm_sub_epi8(counts, minusUnitsIn(v));
        }
        units += sumOfBytes(counts);
    }
#endif
    for (; i < n; ++i) {
        const int b = bytes[i];
        units += (b >= -64) + (b >= -16 && b < 0);
    }
    return units;
}

qsizetype utf8SkipUnits(QByteArrayView wellFormed, qint64 *units)
{
    qsizetype i = 0;
#ifdef TEXTIO_SSE2
    const auto *bytes = reinterpret_cast<const signed char *>(wellFormed.data());
    const qsizetype n = wellFormed.size();
    qint64 left = *units;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
        const int block = sumOfBytes(_mm_sub_epi8(_mm_setzero_si128(), minusUnitsIn(v)));
        if (block > left)
            break;
        left -= block;
    }
    // The last block passed may end inside a character: its lead was counted.
    while (i < n && bytes[i] < -64)
        ++i;
    *units = left;
#else
    Q_UNUSED(wellFormed);
    Q_UNUSED(units);
#endif
    return i;
}

