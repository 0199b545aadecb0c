#include "textio/mbcstabledecoder.h"

#include "textio/icuconverter.h"
#include "textio/mbcsstructure.h"

#include <QtEndian>

#include <unicode/ucnv.h>

#include <cstring>

#include <map>
#include <memory>
#include <mutex>

namespace {

constexpr int GbBmpFourBytes = 39420; // 81 30 81 30 to 84 31 A4 39

void gbBytesOf(int linear, uint8_t *p)
{
    p[3] = uint8_t(0x30 + linear % 10);
    linear /= 10;
    p[2] = uint8_t(0x81 + linear % 126);
    linear /= 126;
    p[1] = uint8_t(0x30 + linear % 10);
    p[0] = uint8_t(0x81 + linear / 10);
}

// A piece decoded on its own, flushed: what the converter makes of exactly
// these bytes. The structure cuts pieces where ICU cuts them in a stream.
int decodePiece(UConverter *converter, const uint8_t *p, int length, char16_t *out)
{
    ucnv_resetToUnicode(converter);
    UChar *target = reinterpret_cast<UChar *>(out);
    const char *source = reinterpret_cast<const char *>(p);
    UErrorCode error = U_ZERO_ERROR;
    ucnv_toUnicode(converter, &target, target + 8, &source, source + length, nullptr, true, &error);
    return U_FAILURE(error) ? 0 : int(target - reinterpret_cast<UChar *>(out));
}

// The one code unit a piece decodes to, or NotHeld when it is more or none.
uint32_t heldUnit(UConverter *converter, const uint8_t *p, int length, uint32_t notHeld)
{
    char16_t units[8];
    return decodePiece(converter, p, length, units) == 1 ? uint32_t(units[0]) : notHeld;
}

} // namespace

MbcsTableDecoder::MbcsTableDecoder(const MbcsStructure &structure, QByteArray converterName, bool gb18030)
    : m_structure(&structure), m_converterName(std::move(converterName)), m_gb18030(gb18030),
      m_singles(256, NotHeld), m_pairs(65536, NotHeld)
{
    const IcuConverter converter = openIcuConverter(m_converterName);
    if (!converter)
        return;
    for (int b = 0; b < 256; ++b) {
        const uint8_t byte = uint8_t(b);
        if (m_structure->next(&byte, &byte + 1).length == 1)
            m_singles[size_t(b)] = heldUnit(converter.get(), &byte, 1, NotHeld);
    }
    for (int i = 0; i < 65536; ++i) {
        const uint8_t pair[2] = { uint8_t(i >> 8), uint8_t(i) };
        if (m_structure->next(pair, pair + 2).length == 2)
            m_pairs[size_t(i)] = heldUnit(converter.get(), pair, 2, NotHeld);
    }
    // The pairs once more in UTF-8, for a join into UTF-8; a surrogate (none
    // should be held) is left to the way a piece decoded alone goes.
    m_pairsUtf8.resize(m_pairs.size(), NotHeld);
    for (size_t i = 0; i < m_pairs.size(); ++i) {
        if (m_pairs[i] != NotHeld && !QChar::isSurrogate(char16_t(m_pairs[i])))
            m_pairsUtf8[i] = packUtf8(char16_t(m_pairs[i]));
    }
    if (m_gb18030) {
        m_fourBytes.resize(GbBmpFourBytes);
        uint8_t four[4];
        for (int linear = 0; linear < GbBmpFourBytes; ++linear) {
            gbBytesOf(linear, four);
            m_fourBytes[size_t(linear)] = heldUnit(converter.get(), four, 4, NotHeld);
        }
    }
}

const MbcsTableDecoder *MbcsTableDecoder::forCodec(const QTextCodec *codec)
{
    const MbcsStructure *structure = MbcsStructure::forCodec(codec);
    if (!structure)
        return nullptr;
    // Made once and kept to the end: decoders may still be running on other
    // threads while statics are torn down.
    static std::mutex mutex;
    static auto *const made = new std::map<const MbcsStructure *, std::unique_ptr<const MbcsTableDecoder>>;
    const std::lock_guard<std::mutex> lock(mutex);
    std::unique_ptr<const MbcsTableDecoder> &decoder = (*made)[structure];
    if (!decoder) {
        const QByteArray name = icuConverterName(codec);
        decoder = std::make_unique<const MbcsTableDecoder>(*structure, name, qstricmp(name.constData(), "gb18030") == 0);
    }
    return decoder.get();
}

uint32_t MbcsTableDecoder::packUtf8(char16_t unit)
{
    uint32_t bytes;
    uint32_t length;
    if (unit < 0x80) {
        bytes = unit;
        length = 1;
    } else if (unit < 0x800) {
        bytes = (0xC0u | unit >> 6) | (0x80u | (unit & 0x3F)) << 8;
        length = 2;
    } else {
        bytes = (0xE0u | unit >> 12) | (0x80u | (unit >> 6 & 0x3F)) << 8 | (0x80u | (unit & 0x3F)) << 16;
        length = 3;
    }
    return bytes | length << 24 | uint32_t(unit == 0xFFFD) << 26;
}

uint32_t MbcsTableDecoder::unitOf(const uint8_t *p, int length) const
{
    switch (length) {
    case 1: return m_singles[p[0]];
    case 2: return m_pairs[size_t(p[0]) << 8 | p[1]];
    case 4:
        if (m_gb18030) {
            const int linear = gb18030Linear(p);
            return linear < GbBmpFourBytes ? m_fourBytes[size_t(linear)] : NotHeld;
        }
        return NotHeld;
    default: return NotHeld;
    }
}

namespace {

// Where decode() puts its code units and their byte offsets: room for one
// unit a byte at first, grown when a piece decoded alone needs more.
class UnitOutput
{
public:
    UnitOutput(QString *text, UnitOffsets *offsets, qsizetype bytes)
        : m_text(text), m_offsets(offsets), m_old(text->size())
    {
        grow(bytes + 16);
    }
    static constexpr bool PacksUtf8 = false;
    struct Cursor
    {
    };
    Cursor cursor() const { return {}; }
    // Room for `units` more and for one unit of each of `bytesAfter` bytes.
    void reserve(Cursor &, int units, qsizetype bytesAfter)
    {
        if (m_capacity - m_count < bytesAfter + units)
            grow(m_count + bytesAfter + units + 64);
    }
    void put(Cursor &, char16_t unit, qint32 offset)
    {
        if (m_at)
            m_at[m_count] = offset;
        m_units[m_count++] = unit;
    }
    // The units of a piece decoded alone.
    void putPiece(Cursor &cursor, const char16_t *units, int count, qint32 offset)
    {
        for (int i = 0; i < count; ++i)
            put(cursor, units[i], offset);
    }
    bool finish(const Cursor &)
    {
        m_text->resize(m_old + m_count);
        if (m_offsets)
            m_offsets->resize(size_t(m_count));
        return true;
    }

private:
    void grow(qsizetype capacity)
    {
        m_capacity = capacity;
        m_text->resize(m_old + capacity);
        m_units = reinterpret_cast<char16_t *>(m_text->data() + m_old);
        if (m_offsets) {
            m_offsets->resize(size_t(capacity));
            m_at = m_offsets->data();
        }
    }

    QString *m_text;
    UnitOffsets *m_offsets;
    qsizetype m_old;
    qsizetype m_capacity = 0;
    qsizetype m_count = 0;
    char16_t *m_units = nullptr;
    qint32 *m_at = nullptr;
};

// Where decodeUtf8() puts the UTF-8 form of its code units: room for three
// bytes an input byte at first (a unit takes at most three, and every unit of
// the tables takes a byte at least), grown for a piece decoded alone.
class Utf8Output
{
public:
    static constexpr bool PacksUtf8 = true;
    // What the decoding loop keeps in registers: bytes stored as chars may
    // alias any member, which would then be read again after every store.
    struct Cursor
    {
        uint8_t *at = nullptr;
        qsizetype replacements = 0;
        bool loneSurrogate = false;
    };

    Utf8Output(QByteArray *utf8, qsizetype *replacements, qsizetype bytes)
        : m_utf8(utf8), m_replacements(replacements), m_old(utf8->size())
    {
        grow(3 * bytes + 16);
    }
    Cursor cursor() const { return { m_bytes }; }
    void reserve(Cursor &cursor, int units, qsizetype bytesAfter)
    {
        const qsizetype count = cursor.at - m_bytes;
        if (m_capacity - count < 3 * bytesAfter + 3 * units + 1) {
            grow(count + 3 * bytesAfter + 3 * units + 64);
            cursor.at = m_bytes + count;
        }
    }
    // A unit's UTF-8 form as packUtf8() packs it, in one store: the fourth
    // byte written lies within the room kept, and is overwritten next.
    static void putPacked(Cursor &cursor, uint32_t packed)
    {
        const uint32_t bytes = qToLittleEndian(packed);
        std::memcpy(cursor.at, &bytes, 4);
        cursor.at += packed >> 24 & 3;
        cursor.replacements += packed >> 26 & 1;
    }
    static void put(Cursor &cursor, char16_t unit, qint32)
    {
        cursor.loneSurrogate |= QChar::isSurrogate(unit);
        putPacked(cursor, MbcsTableDecoder::packUtf8(unit));
    }
    static void putPiece(Cursor &cursor, const char16_t *units, int count, qint32 offset)
    {
        for (int i = 0; i < count; ++i) {
            if (QChar::isHighSurrogate(units[i]) && i + 1 < count && QChar::isLowSurrogate(units[i + 1])) {
                const char32_t c = QChar::surrogateToUcs4(units[i], units[i + 1]);
                uint8_t *const out = cursor.at;
                out[0] = uint8_t(0xF0 | c >> 18);
                out[1] = uint8_t(0x80 | (c >> 12 & 0x3F));
                out[2] = uint8_t(0x80 | (c >> 6 & 0x3F));
                out[3] = uint8_t(0x80 | (c & 0x3F));
                cursor.at += 4;
                ++i;
            } else {
                put(cursor, units[i], offset);
            }
        }
    }
    // False where a unit was half a surrogate pair.
    bool finish(const Cursor &cursor)
    {
        m_utf8->resize(m_old + (cursor.at - m_bytes));
        *m_replacements += cursor.replacements;
        return !cursor.loneSurrogate;
    }

private:
    void grow(qsizetype capacity)
    {
        m_capacity = capacity;
        m_utf8->resize(m_old + capacity);
        m_bytes = reinterpret_cast<uint8_t *>(m_utf8->data() + m_old);
    }

    QByteArray *m_utf8;
    qsizetype *m_replacements;
    qsizetype m_old;
    qsizetype m_capacity = 0;
    uint8_t *m_bytes = nullptr;
};

} // namespace

qsizetype MbcsTableDecoder::decode(const char *bytes, qsizetype n, QString *text, UnitOffsets *offsets) const
{
    UnitOutput out(text, offsets, n);
    return decodeInto(bytes, n, out);
}

qsizetype MbcsTableDecoder::decodeUtf8(const char *bytes, qsizetype n, QByteArray *utf8, qsizetype *replacements) const
{
    Utf8Output out(utf8, replacements, n);
    return decodeInto(bytes, n, out);
}

template <typename Output>
qsizetype MbcsTableDecoder::decodeInto(const char *bytes, qsizetype n, Output &out) const
{
    const auto *const begin = reinterpret_cast<const uint8_t *>(bytes);
    const uint8_t *const end = begin + n;
    IcuConverter alone;
    const uint32_t *const singles = m_singles.data();
    const uint32_t *const pairs = Output::PacksUtf8 ? m_pairsUtf8.data() : m_pairs.data();
    auto cursor = out.cursor();
    const uint8_t *p = begin;
    while (p < end) {
        const uint8_t b = *p;
        const qint32 at = qint32(p - begin);
        if (b < 0x80 && singles[b] == b) {
            out.put(cursor, char16_t(b), at);
            ++p;
            continue;
        }
        // A pair the table holds is a piece of two bytes whatever follows it:
        // most characters of these texts, taken without asking the structure.
        // (In UTF-8 the table holds the pair's bytes, packed.)
        const uint32_t pair = end - p >= 2 ? pairs[size_t(b) << 8 | p[1]] : NotHeld;
        if (pair != NotHeld) {
            if constexpr (Output::PacksUtf8)
                out.putPacked(cursor, pair);
            else
                out.put(cursor, char16_t(pair), at);
            p += 2;
            continue;
        }
        const MbcsStructure::Char c = m_structure->next(p, end);
        if (c.length == 0)
            break;
        out.reserve(cursor, 8, end - p);
        if (const uint32_t unit = unitOf(p, c.length); unit != NotHeld) {
            out.put(cursor, char16_t(unit), at);
        } else {
            if (!alone)
                alone = openIcuConverter(m_converterName);
            char16_t units[8];
            out.putPiece(cursor, units, alone ? decodePiece(alone.get(), p, c.length, units) : 0, at);
        }
        p += c.length;
    }
    return out.finish(cursor) ? p - begin : -1;
}
