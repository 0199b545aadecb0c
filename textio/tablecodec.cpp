/*
 * Supplies two kinds of codec: one maps single bytes through a 256-entry table, the other drives
 * an ICU converter opened by name. The table codec uses the conversion state only for a flag and
 * an error count when encoding. The ICU codec keeps its converter in state->d[0], so calls sharing
 * a state continue one stream, while a call without a state opens and closes its own. viscii() and
 * eucTw() each build their codec on the first call and return the same pointer afterwards.
 */
#include "textio/tablecodec.h"

#include <unicode/ucnv.h>

namespace {
// VISCII as RFC 1456 gives it, byte 0x00 to 0xFF.
const char16_t kViscii[256] = {
    0x0000, 0x0001, 0x1EB2, 0x0003, 0x0004, 0x1EB4, 0x1EAA, 0x0007,
    0x0008, 0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x000E, 0x000F,
    0x0010, 0x0011, 0x0012, 0x0013, 0x1EF6, 0x0015, 0x0016, 0x0017,
    0x0018, 0x1EF8, 0x001A, 0x001B, 0x001C, 0x001D, 0x1EF4, 0x001F,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x007F,
    0x1EA0, 0x1EAE, 0x1EB0, 0x1EB6, 0x1EA4, 0x1EA6, 0x1EA8, 0x1EAC,
    0x1EBC, 0x1EB8, 0x1EBE, 0x1EC0, 0x1EC2, 0x1EC4, 0x1EC6, 0x1ED0,
    0x1ED2, 0x1ED4, 0x1ED6, 0x1ED8, 0x1EE2, 0x1EDA, 0x1EDC, 0x1EDE,
    0x1ECA, 0x1ECE, 0x1ECC, 0x1EC8, 0x1EE6, 0x0168, 0x1EE4, 0x1EF2,
    0x00D5, 0x1EAF, 0x1EB1, 0x1EB7, 0x1EA5, 0x1EA7, 0x1EA9, 0x1EAD,
    0x1EBD, 0x1EB9, 0x1EBF, 0x1EC1, 0x1EC3, 0x1EC5, 0x1EC7, 0x1ED1,
    0x1ED3, 0x1ED5, 0x1ED7, 0x1EE0, 0x01A0, 0x1ED9, 0x1EDD, 0x1EDF,
    0x1ECB, 0x1EF0, 0x1EE8, 0x1EEA, 0x1EEC, 0x01A1, 0x1EDB, 0x01AF,
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x1EA2, 0x0102, 0x1EB3, 0x1EB5,
    0x00C8, 0x00C9, 0x00CA, 0x1EBA, 0x00CC, 0x00CD, 0x0128, 0x1EF3,
    0x0110, 0x1EE9, 0x00D2, 0x00D3, 0x00D4, 0x1EA1, 0x1EF7, 0x1EEB,
    0x1EED, 0x00D9, 0x00DA, 0x1EF9, 0x1EF5, 0x00DD, 0x1EE1, 0x01B0,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x1EA3, 0x0103, 0x1EEF, 0x1EAB,
    0x00E8, 0x00E9, 0x00EA, 0x1EBB, 0x00EC, 0x00ED, 0x0129, 0x1EC9,
    0x0111, 0x1EF1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x1ECF, 0x1ECD,
    0x1EE5, 0x00F9, 0x00FA, 0x0169, 0x1EE7, 0x00FD, 0x1EE3, 0x1EEE,
};

// Runs as the clearFn that converter() installs, since the state owns its converter. Clearing d[0]
// makes a later call with that state open a new converter instead of using the closed one.
void closeConverter(QTextCodec::ConverterState *state) noexcept
{
    ucnv_close(static_cast<UConverter *>(state->d[0]));
    state->d[0] = nullptr;
}
}

// Only a pointer to the table is kept, so the array must outlive the codec.
TableCodec::TableCodec(const QByteArray &name, int mib, const QList<QByteArray> &aliases,
                       const char16_t (&table)[256])
    : m_name(name), m_mib(mib), m_aliases(aliases), m_table(table)
{
    // Filled in byte order, and insert() replaces: a code point listed at two bytes would be
    // encoded as the higher one. For VISCII, U+1EA0 at index 128 goes back to byte 0x80.
    for (int b = 0; b < 256; ++b)
        m_bytes.insert(table[b], char(b));
}

bool TableCodec::isTableCodec(const QTextCodec *codec)
{
    // A null codec gives false, as dynamic_cast of a null pointer yields null.
    return dynamic_cast<const TableCodec *>(codec) != nullptr;
}

QTextCodec *TableCodec::viscii()
{
    static TableCodec *const codec = new TableCodec("VISCII", 2082, { "csVISCII" }, kViscii);
    return codec;
}

QString TableCodec::convertToUnicode(const char *in, int length, ConverterState *) const
{
    QString text(length, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    // One byte gives exactly one code unit, so the text has the input's length and nothing is
    // carried between calls. Without the uchar cast, byte 0x80 would index -128 where char is
    // signed.
    for (int i = 0; i < length; ++i)
        out[i] = m_table[uchar(in[i])];
    return text;
}

QByteArray TableCodec::convertFromUnicode(const QChar *in, int length, ConverterState *state) const
{
    QByteArray bytes(length, Qt::Uninitialized);
    const char replacement = state && (state->flags & ConvertInvalidToNull) ? '\0' : '?';
    for (int i = 0; i < length; ++i) {
        // The lookup is by code unit, not by character: a surrogate pair, which VISCII's table
        // lacks, yields two replacement bytes and adds two to invalidChars.
        const auto found = m_bytes.constFind(in[i].unicode());
        if (found != m_bytes.constEnd()) {
            bytes[i] = found.value();
        } else {
            bytes[i] = replacement;
            if (state)
                ++state->invalidChars;
        }
    }
    return bytes;
}

IcuNamedCodec::IcuNamedCodec(const QByteArray &name, const QByteArray &converter)
    : m_name(name), m_converter(converter)
{
}

QTextCodec *IcuNamedCodec::eucTw()
{
    static IcuNamedCodec *const codec = new IcuNamedCodec("EUC-TW", "euc-tw-2014");
    return codec;
}

// With a state, the converter is stored there and reused by later calls; without one, the caller
// owns it and must close it. Null when ICU cannot open the name.
UConverter *IcuNamedCodec::converter(ConverterState *state) const
{
    if (state && state->d[0])
        return static_cast<UConverter *>(state->d[0]);
    UErrorCode error = U_ZERO_ERROR;
    UConverter *converter = ucnv_open(m_converter.constData(), &error);
    if (U_FAILURE(error))
        return nullptr;
    // Characters the encoding lacks are then written as a question mark, in place of ICU's own
    // substitute for the encoding.
    ucnv_setSubstChars(converter, "?", 1, &error);
    if (state) {
        state->d[0] = converter;
        state->clearFn = closeConverter;
    }
    return converter;
}

// As the library's ICU codecs: no flush, so that a character cut at the end of
// one call is completed by the next.
QString IcuNamedCodec::convertToUnicode(const char *in, int length, ConverterState *state) const
{
    UConverter *conv = converter(state);
    if (!conv)
        return QString();
    // The two extra units also keep the size above zero for empty input, without which the
    // doubling below could never grow the buffer.
    QString text(length + 2, Qt::Uninitialized);
    const char *source = in;
    const char *end = in + length;
    qsizetype done = 0;
    for (;;) {
        UChar *target = reinterpret_cast<UChar *>(text.data()) + done;
        UErrorCode error = U_ZERO_ERROR;
        ucnv_toUnicode(conv, &target, reinterpret_cast<UChar *>(text.data()) + text.size(), &source, end,
                       nullptr, false, &error);
        // Kept as an index, not a pointer, because resize() may move the buffer. After an overflow
        // ICU has advanced source and holds the surplus output itself, so the next round carries
        // on from here.
        done = target - reinterpret_cast<UChar *>(text.data());
        if (error != U_BUFFER_OVERFLOW_ERROR)
            break;
        text.resize(text.size() * 2);
    }
    text.resize(done);
    if (state) {
        UErrorCode error = U_ZERO_ERROR;
        // A flag rather than a count: three held bytes of a four-byte character still give 1.
        state->remainingChars = ucnv_toUCountPending(conv, &error) > 0 ? 1 : 0;
    }
    else
        ucnv_close(conv);
    return text;
}

QByteArray IcuNamedCodec::convertFromUnicode(const QChar *in, int length, ConverterState *state) const
{
    UConverter *conv = converter(state);
    if (!conv)
        return QByteArray();
    // ICU's macro allows for ten units more than the length, so 5 units at four bytes each reserve
    // 60 bytes. The whole output fits in one call, and no growing loop is needed as in decoding.
    QByteArray bytes(UCNV_GET_MAX_BYTES_FOR_STRING(length, ucnv_getMaxCharSize(conv)), Qt::Uninitialized);
    const UChar *source = reinterpret_cast<const UChar *>(in);
    char *target = bytes.data();
    UErrorCode error = U_ZERO_ERROR;
    ucnv_fromUnicode(conv, &target, bytes.data() + bytes.size(), &source, source + length, nullptr, false,
                     &error);
    bytes.resize(target - bytes.data());
    if (!state)
        ucnv_close(conv);
    return bytes;
}
