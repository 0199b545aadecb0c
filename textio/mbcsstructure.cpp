#include "textio/mbcsstructure.h"

#include "textio/icuconverter.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define MBCS_SSE2 1
#endif

namespace {

// A byte's entry in a state: the state it leads to, or one of these.
constexpr int8_t Final = 0;
constexpr int8_t Illegal = -1;

// An encoding's byte structure, written as ICU's .ucm state lines are:
// "lo-hi" ends a character, "lo-hi:n" goes on in state n, bytes not named are
// illegal. The ranges are those of ICU's converter, including the places its
// tables leave unassigned (they decode to one U+FFFD, like an illegal byte,
// but never cut a sequence short).
struct Description
{
    const char *converter; // ICU's canonical converter name
    std::array<const char *, 4> states;
    bool gb18030FourByte; // four-byte characters counted by their linear position
};

const Description kDescriptions[] = {
    { "gb18030", { "00-7f 81-fe:1", "30-39:2 40-7e 80-fe", "81-fe:3", "30-39" }, true },
    // GBK (code page 936), Big5 (code page 950) and UHC (code page 949)
    { "windows-936-2000", { "00-80 81-fe:1 ff", "40-7e 80-fe" }, false },
    { "windows-950-2000", { "00-80 81-fe:1 ff", "40-7e 80-fe" }, false },
    { "windows-949-2000", { "00-80 81-fe:1 ff", "40-7e 80-fe" }, false },
    // Big5-HKSCS
    { "ibm-1375_P100-2008", { "00-7f 81-fe:1", "40-7e a1-fe" }, false },
    // Shift_JIS and code page 932
    { "ibm-943_P15A-2003", { "00-80 81-9f:1 a0-df e0-fc:1 fd-ff", "40-7e 80-fc" }, false },
    // EUC-JP: half-width katakana after 8E, JIS X 0212 after 8F
    { "euc-jp-2007", { "00-8d 8e:1 8f:2 90-9f a1-fe:3", "a1-e4", "a1-fe:3", "a1-fe" }, false },
    // EUC-KR
    { "ibm-970_P110_P110-2006_U2", { "00-9f a1-fe:1", "a1-fe" }, false },
    // EUC-TW: CNS 11643 planes 1 to 16 after 8E
    { "euc-tw-2014", { "00-8d 8e:1 90-9f a1-fe:3", "a1-b0:2", "a1-fe:3", "a1-fe" }, false },
};
constexpr int kCount = int(sizeof(kDescriptions) / sizeof(kDescriptions[0]));

using State = std::array<int8_t, 256>;

State parseState(const char *line)
{
    State state;
    state.fill(Illegal);
    const char *p = line;
    while (*p) {
        char *next = nullptr;
        const long lo = std::strtol(p, &next, 16);
        long hi = lo;
        if (*next == '-')
            hi = std::strtol(next + 1, &next, 16);
        int8_t entry = Final;
        if (*next == ':')
            entry = int8_t(std::strtol(next + 1, &next, 10));
        for (long b = lo; b <= hi; ++b)
            state[size_t(b)] = entry;
        p = next;
        while (*p == ' ')
            ++p;
    }
    return state;
}

uint64_t keyOf(const uint8_t *p, int length)
{
    uint64_t key = uint64_t(length) << 32;
    for (int i = 0; i < length; ++i)
        key |= uint64_t(p[i]) << (8 * (length - 1 - i));
    return key;
}

// GB18030's four-byte characters: the BMP's first, from 81 30 81 30; U+10000
// to U+10FFFF from 90 30 81 30 on.
constexpr int GbBmpPlaces = 39420;
constexpr int GbSupplementary = 189000;

int gbFourByteUnits(const uint8_t *p)
{
    const int linear = gb18030Linear(p);
    return linear >= GbSupplementary && linear <= GbSupplementary + 0xFFFFF ? 2 : 1;
}

} // namespace

struct MbcsTables
{
    std::vector<State> states;
    // Bytes that start a character (or are one): an illegal sequence stops
    // before the first of them.
    std::array<bool, 256> startsChar{};
    bool gb18030FourByte = false;
    // The few sequences that decode to more than one code unit (supplementary
    // characters, and pairs such as a letter with its combining mark), taken
    // from ICU's own mapping once.
    std::vector<uint64_t> twoByteWide; // bit set over the two bytes
    std::vector<std::pair<uint64_t, int>> otherWide; // sorted by key
    // Every single byte, and every two-byte character, is one code unit.
    bool narrowSingles = true;
    bool narrowPairs = true;
    // Characters that decode to U+FFFD (unassigned places, and U+FFFD
    // itself), which a decoder counts as replaced bytes: single bytes, a bit
    // set over two bytes, longer ones by key, GB18030's four-byte ones by
    // their position.
    std::array<bool, 256> singleReplaced{};
    std::vector<uint64_t> twoByteReplaced;
    std::vector<uint64_t> otherReplaced;
    std::vector<int> gbFourByteReplaced;
    // Where a run of sixteen bytes tells its characters at a glance (see
    // findRuns): bytes below 0x80 are single characters of a unit each, none
    // replaced; bytes from pairFloor to FE (none where it is 0) are leads,
    // and any two of them a pair of one unit, none replaced.
    bool asciiRuns = false;
    uint8_t pairFloor = 0;

    bool pairReplaced(const uint8_t *p) const
    {
        const unsigned index = unsigned(p[0]) << 8 | p[1];
        return (twoByteReplaced[index >> 6] >> (index & 63)) & 1;
    }
    bool replaced(const uint8_t *p, int length) const
    {
        if (length == 1)
            return singleReplaced[p[0]];
        if (length == 2)
            return pairReplaced(p);
        if (length == 4 && gb18030FourByte) {
            const int linear = gb18030Linear(p);
            if (linear >= GbSupplementary)
                return linear > GbSupplementary + 0xFFFFF;
            if (linear >= GbBmpPlaces)
                return true; // between the BMP's places and U+10000's: unassigned
            return std::binary_search(gbFourByteReplaced.begin(), gbFourByteReplaced.end(), linear);
        }
        return std::binary_search(otherReplaced.begin(), otherReplaced.end(), keyOf(p, length));
    }

    int unitsOf(const uint8_t *p, int length) const
    {
        if (length == 2) {
            if (twoByteWide.empty())
                return 1;
            const unsigned index = unsigned(p[0]) << 8 | p[1];
            return (twoByteWide[index >> 6] >> (index & 63)) & 1 ? 2 : 1;
        }
        if (length == 4 && gb18030FourByte)
            return gbFourByteUnits(p);
        if (otherWide.empty())
            return 1;
        const uint64_t key = keyOf(p, length);
        const auto it = std::lower_bound(otherWide.begin(), otherWide.end(), std::make_pair(key, 0));
        return it != otherWide.end() && it->first == key ? it->second : 1;
    }
};

namespace {

// Every complete sequence the states allow, one after another.
void enumerate(const MbcsTables &tables, int state, std::vector<uint8_t> &prefix,
               std::vector<uint8_t> &bytes, std::vector<int> &lengths)
{
    for (int b = 0; b < 256; ++b) {
        const int8_t entry = tables.states[size_t(state)][size_t(b)];
        if (entry == Illegal)
            continue;
        prefix.push_back(uint8_t(b));
        // GB18030's four-byte characters are counted by their position: its
        // 1.6 million sequences are not walked.
        if (entry > 0 && !(tables.gb18030FourByte && prefix.size() == 2)) {
            enumerate(tables, entry, prefix, bytes, lengths);
        } else if (entry == Final) {
            bytes.insert(bytes.end(), prefix.begin(), prefix.end());
            lengths.push_back(int(prefix.size()));
        }
        prefix.pop_back();
    }
}

// What a decoder puts for bytes it cannot take: U+FFFD, or U+001A where the
// converter substitutes so (and the codec may make U+FFFD of it). U+001A from
// the byte 1A is that character itself.
bool isSubstitute(UChar unit, const uint8_t *p, int length)
{
    return unit == 0xFFFD || (unit == 0x1A && !(length == 1 && p[0] == 0x1A));
}

void markReplaced(MbcsTables &tables, const uint8_t *p, int length)
{
    if (length == 1) {
        tables.singleReplaced[p[0]] = true;
    } else if (length == 2) {
        const unsigned index = unsigned(p[0]) << 8 | p[1];
        tables.twoByteReplaced[index >> 6] |= uint64_t(1) << (index & 63);
    } else {
        tables.otherReplaced.push_back(keyOf(p, length));
    }
}

// GB18030's four-byte places below U+10000 that decode to U+FFFD.
void findGbFourByteReplaced(MbcsTables &tables, UConverter *converter)
{
    constexpr int BmpPlaces = GbBmpPlaces;
    std::vector<char> bytes;
    bytes.reserve(size_t(BmpPlaces) * 4);
    for (int linear = 0; linear < BmpPlaces; ++linear) {
        bytes.push_back(char(0x81 + linear / 12600));
        bytes.push_back(char(0x30 + linear / 1260 % 10));
        bytes.push_back(char(0x81 + linear / 10 % 126));
        bytes.push_back(char(0x30 + linear % 10));
    }
    std::vector<UChar> units(bytes.size());
    UChar *out = units.data();
    const char *in = bytes.data();
    UErrorCode error = U_ZERO_ERROR;
    ucnv_reset(converter);
    ucnv_toUnicode(converter, &out, units.data() + units.size(), &in, in + bytes.size(), nullptr, true, &error);
    // One unit a place, as the table decoder takes them; else none is trusted.
    if (U_FAILURE(error) || out - units.data() != BmpPlaces) {
        for (int linear = 0; linear < BmpPlaces; ++linear)
            tables.gbFourByteReplaced.push_back(linear);
        return;
    }
    for (int linear = 0; linear < BmpPlaces; ++linear) {
        const auto *p = reinterpret_cast<const uint8_t *>(bytes.data()) + 4 * linear;
        if (isSubstitute(units[size_t(linear)], p, 4))
            tables.gbFourByteReplaced.push_back(linear);
    }
}

// Decodes every complete sequence once and keeps those of more than one code
// unit, and those that decode to U+FFFD.
void findWide(MbcsTables &tables, const char *converterName)
{
    std::vector<uint8_t> prefix, bytes;
    std::vector<int> lengths;
    enumerate(tables, 0, prefix, bytes, lengths);

    UErrorCode error = U_ZERO_ERROR;
    IcuConverter converter(ucnv_open(converterName, &error));
    if (U_FAILURE(error))
        return;
    std::vector<UChar> units(bytes.size() * 2 + 16);
    std::vector<int32_t> offsets(units.size());
    UChar *out = units.data();
    const char *in = reinterpret_cast<const char *>(bytes.data());
    ucnv_toUnicode(converter.get(), &out, units.data() + units.size(), &in, in + bytes.size(),
                   offsets.data(), true, &error);
    if (U_FAILURE(error))
        return;
    const qsizetype produced = out - units.data();

    tables.twoByteWide.assign(65536 / 64, 0);
    tables.twoByteReplaced.assign(65536 / 64, 0);
    bool anyTwoByte = false;
    qsizetype unit = 0;
    int32_t start = 0;
    for (const int length : lengths) {
        int count = 0;
        while (unit < produced && offsets[size_t(unit)] < start + length) {
            ++unit;
            ++count;
        }
        if (count == 1 && isSubstitute(units[size_t(unit - 1)], bytes.data() + start, length))
            markReplaced(tables, bytes.data() + start, length);
        if (count > 1) {
            const uint8_t *p = bytes.data() + start;
            if (length == 2) {
                const unsigned index = unsigned(p[0]) << 8 | p[1];
                tables.twoByteWide[index >> 6] |= uint64_t(1) << (index & 63);
                anyTwoByte = true;
            } else {
                tables.otherWide.emplace_back(keyOf(p, length), count);
                tables.narrowSingles = tables.narrowSingles && length != 1;
            }
        }
        start += length;
    }
    if (!anyTwoByte)
        tables.twoByteWide.clear();
    tables.narrowPairs = !anyTwoByte;
    std::sort(tables.otherWide.begin(), tables.otherWide.end());
    std::sort(tables.otherReplaced.begin(), tables.otherReplaced.end());
    if (tables.gb18030FourByte)
        findGbFourByteReplaced(tables, converter.get());
}

bool isNarrowPair(const MbcsTables &tables, uint8_t lead, uint8_t trail)
{
    const int8_t next = tables.states[0][lead];
    const uint8_t pair[2] = { lead, trail };
    return next > 0 && tables.states[size_t(next)][trail] == Final && !tables.pairReplaced(pair);
}

// Most of a novel is runs of two-byte characters, or of ASCII: the walk takes
// sixteen bytes of such a run at once where the tables say that any sixteen
// bytes of it are whole characters of one unit each. For pairs, that is the
// largest square of bytes [floor, FE] whose every byte leads a pair with any
// other (GB18030 and GBK from 81, where each byte of a run may be a lead or
// a trail: starting at a character, the run is pairs all the same).
void findRuns(MbcsTables &tables)
{
    if (!tables.narrowSingles || !tables.narrowPairs)
        return;
    tables.asciiRuns = true;
    for (int b = 0; b < 0x80; ++b)
        tables.asciiRuns = tables.asciiRuns && tables.states[0][size_t(b)] == Final && !tables.singleReplaced[size_t(b)];
    int floor = 0xFF;
    for (int lo = 0xFE; lo >= 0x80; --lo) {
        bool square = true;
        for (int other = lo; other <= 0xFE && square; ++other)
            square = isNarrowPair(tables, uint8_t(lo), uint8_t(other)) && isNarrowPair(tables, uint8_t(other), uint8_t(lo));
        if (!square)
            break;
        floor = lo;
    }
    tables.pairFloor = floor <= 0xFE ? uint8_t(floor) : 0;
}

MbcsTables *buildTables(const Description &description)
{
    auto *tables = new MbcsTables;
    for (const char *line : description.states) {
        if (line)
            tables->states.push_back(parseState(line));
    }
    tables->gb18030FourByte = description.gb18030FourByte;
    // Every lead byte here has trail bytes, so a byte starts a character
    // exactly when the first state does not call it illegal.
    for (int b = 0; b < 256; ++b)
        tables->startsChar[size_t(b)] = tables->states[0][size_t(b)] != Illegal;
    findWide(*tables, description.converter);
    findRuns(*tables);
    return tables;
}

const MbcsStructure *structureAt(int index)
{
    static std::once_flag once[kCount];
    static const MbcsStructure *structures[kCount] = { };
    std::call_once(once[index], [index] {
        structures[index] = new MbcsStructure(buildTables(kDescriptions[index]));
    });
    return structures[index];
}

} // namespace

const MbcsStructure *MbcsStructure::forConverterName(const char *name)
{
    UErrorCode error = U_ZERO_ERROR;
    const IcuConverter converter(ucnv_open(name, &error));
    if (U_FAILURE(error))
        return nullptr;
    const char *canonical = ucnv_getName(converter.get(), &error);
    if (U_FAILURE(error))
        return nullptr;
    for (int i = 0; i < kCount; ++i) {
        if (std::strcmp(canonical, kDescriptions[i].converter) == 0)
            return structureAt(i);
    }
    return nullptr;
}

const MbcsStructure *MbcsStructure::forCodec(const QTextCodec *codec)
{
    const QByteArray name = icuConverterName(codec);
    return name.isEmpty() ? nullptr : forConverterName(name.constData());
}

MbcsStructure::Char MbcsStructure::next(const uint8_t *p, const uint8_t *end) const
{
    const MbcsTables &tables = *m_tables;
    const State *const states = tables.states.data();
    // Most characters of these texts are two bytes: taken without the loop.
    const int8_t lead = states[0][p[0]];
    if (lead > 0 && end - p >= 2 && states[lead][p[1]] == Final)
        return { 2, tables.unitsOf(p, 2), tables.pairReplaced(p) };
    int state = 0;
    const uint8_t *q = p;
    for (;;) {
        if (q == end)
            return { 0, 0, false };
        const int8_t entry = states[state][*q++];
        if (entry > 0) {
            state = entry;
            continue;
        }
        const int length = int(q - p);
        if (entry == Final)
            return { length, tables.unitsOf(p, length), tables.replaced(p, length) };
        // ICU reports the illegal sequence only up to its first later byte
        // that could start a character, and reads on from there.
        for (int i = 1; i < length; ++i) {
            if (tables.startsChar[p[i]])
                return { i, 1, true };
        }
        return { length, 1, true };
    }
}

qsizetype MbcsWalker::walkCarried(const uint8_t *data, qsizetype size, qint64 unitLimit)
{
    qsizetype used = 0;
    while (m_carryCount > 0 && m_units < unitLimit) {
        // The carried bytes and enough of the block to finish one character.
        uint8_t joined[8];
        std::memcpy(joined, m_carry, size_t(m_carryCount));
        const int more = int(std::min<qsizetype>(size - used, 4));
        std::memcpy(joined + m_carryCount, data + used, size_t(more));
        const MbcsStructure::Char c = m_structure->next(joined, joined + m_carryCount + more);
        if (c.length == 0) {
            std::memcpy(m_carry, joined, size_t(m_carryCount + more));
            m_carryCount += more;
            return used + more;
        }
        take(c);
        m_replaced += c.replaced;
        if (c.length <= m_carryCount) {
            m_carryCount -= c.length;
            std::memmove(m_carry, m_carry + c.length, size_t(m_carryCount));
        } else {
            used += c.length - m_carryCount;
            m_carryCount = 0;
        }
    }
    return used;
}

#ifdef MBCS_SSE2
namespace {
// The code units of the sixteen bytes from p where the tables tell them at a
// glance (MbcsTables::asciiRuns, pairFloor), else -1. p is a character's start.
int runUnits(const MbcsTables &tables, const uint8_t *p)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const int high = _mm_movemask_epi8(v);
    if (high == 0)
        return tables.asciiRuns ? 16 : -1;
    if (high != 0xFFFF || tables.pairFloor == 0)
        return -1;
    // Every byte from the floor to FE: no lower, and not FF.
    const __m128i atLeast = _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(char(tables.pairFloor))), v);
    const __m128i ff = _mm_cmpeq_epi8(v, _mm_set1_epi8(char(0xFF)));
    return _mm_movemask_epi8(_mm_andnot_si128(ff, atLeast)) == 0xFFFF ? 8 : -1;
}
}
#endif

// Single bytes and two-byte characters of one code unit each, up to the
// first other character or the block's last byte: runs sixteen bytes at a
// time, other stretches a character at a time.
const uint8_t *MbcsWalker::walkNarrow(const uint8_t *p, const uint8_t *end, qint64 *units) const
{
    const State *const states = m_structure->m_tables->states.data();
    const State &first = states[0];
    qint64 n = *units;
    const MbcsTables &tables = *m_structure->m_tables;
    bool narrow = true;
    while (narrow && end - p >= 2) {
#ifdef MBCS_SSE2
        if (end - p >= 16) {
            const int run = runUnits(tables, p);
            if (run > 0) {
                p += 16;
                n += run;
                continue;
            }
        }
#endif
        // Not a run: the next eight bytes a character at a time, then a run
        // is looked for again (the pointer kept within the block).
        for (const uint8_t *const until = end - p >= 16 ? p + 8 : end; p < until && end - p >= 2; ++n) {
            const int8_t lead = first[p[0]];
            if (lead == Final && !tables.singleReplaced[p[0]]) {
                ++p;
            } else if (lead > 0 && states[lead][p[1]] == Final && !tables.pairReplaced(p)) {
                p += 2;
            } else {
                narrow = false;
                break;
            }
        }
    }
    *units = n;
    return p;
}

qsizetype MbcsWalker::walk(const char *data, qsizetype size, qint64 unitLimit)
{
    const auto *const begin = reinterpret_cast<const uint8_t *>(data);
    const uint8_t *const end = begin + size;
    const uint8_t *p = begin;
    if (m_carryCount > 0) {
        p += walkCarried(begin, size, unitLimit);
        if (m_carryCount > 0 || m_units >= unitLimit)
            return p - begin;
    }
    const MbcsTables &tables = *m_structure->m_tables;
    const State *const states = tables.states.data();
    const uint8_t *const start = p;
    qint64 units = m_units;
    // Single bytes and two-byte characters inline; the rest one by one.
    // Where the limit lies beyond the block (a character is at least a
    // unit a byte here), the loop needs no look at it.
    if (tables.narrowSingles && tables.narrowPairs && unitLimit - units >= end - p)
        p = walkNarrow(p, end, &units);
    while (p < end && units < unitLimit) {
        const int8_t lead = states[0][*p];
        if (lead == Final && tables.narrowSingles && !tables.singleReplaced[*p]) {
            ++p;
            ++units;
            continue;
        }
        if (lead > 0 && tables.narrowPairs && end - p >= 2 && states[lead][p[1]] == Final
            && !tables.pairReplaced(p)) {
            p += 2;
            ++units;
            continue;
        }
        const MbcsStructure::Char c = m_structure->next(p, end);
        if (c.length == 0) {
            m_carryCount = int(end - p);
            std::memcpy(m_carry, p, size_t(m_carryCount));
            break;
        }
        if (c.replaced && m_stopAtReplaced) {
            m_stoppedAtReplaced = true;
            break;
        }
        m_replaced += c.replaced;
        p += c.length;
        units += c.units;
    }
    m_end += p - start;
    m_units = units;
    return m_carryCount > 0 ? size : p - begin;
}

void MbcsWalker::finish()
{
    if (m_carryCount == 0)
        return;
    m_units += 1;
    m_end += m_carryCount;
    m_carryCount = 0;
}
