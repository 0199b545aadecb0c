/*
 * Turns UTF-32 bytes into UTF-16 text and settles byte order and mark length at an input's start.
 * appendUtf32() looks for no mark and carries nothing between calls: a mark left in decodes to
 * U+FEFF, and a unit cut by the end becomes U+FFFD.
 */
#include "textio/utf32text.h"

#include <QSysInfo>

#include <cstring>

qsizetype appendUtf32(QByteArrayView bytes, bool bigEndian, QString *text)
{
    const qsizetype old = text->size();
    const qsizetype units = bytes.size() / 4;
    const bool partial = bytes.size() % 4 != 0;
    // Room for the worst case, a surrogate pair per unit: 10 bytes reserve 2 * 2 + 1 = 5. The
    // final resize cuts off what was not written.
    text->resize(old + 2 * units + (partial ? 1 : 0));
    char16_t *out = reinterpret_cast<char16_t *>(text->data()) + old;
    const auto *in = reinterpret_cast<const uchar *>(bytes.data());
    for (qsizetype i = 0; i < units; ++i, in += 4) {
        const char32_t c = bigEndian ? char32_t(in[0]) << 24 | char32_t(in[1]) << 16 | char32_t(in[2]) << 8 | in[3]
                                     : char32_t(in[3]) << 24 | char32_t(in[2]) << 16 | char32_t(in[1]) << 8 | in[0];
        if (c < 0x10000) {
            *out++ = QChar::isSurrogate(c) ? char16_t(QChar::ReplacementCharacter) : char16_t(c);
        } else if (c <= 0x10FFFF) {
            *out++ = QChar::highSurrogate(c);
            *out++ = QChar::lowSurrogate(c);
        } else {
            *out++ = char16_t(QChar::ReplacementCharacter);
        }
    }
    if (partial)
        *out++ = char16_t(QChar::ReplacementCharacter);
    text->resize(out - reinterpret_cast<const char16_t *>(text->constData()));
    return text->size() - old;
}

Utf32Start utf32Start(QByteArrayView bytes, QStringConverter::Encoding encoding, bool keepMark)
{
    const bool littleMark = bytes.size() >= 4 && std::memcmp(bytes.data(), "\xFF\xFE\0\0", 4) == 0;
    const bool bigMark = bytes.size() >= 4 && std::memcmp(bytes.data(), "\0\0\xFE\xFF", 4) == 0;
    Utf32Start start;
    switch (encoding) {
    case QStringConverter::Utf32BE:
        start.bigEndian = true;
        break;
    case QStringConverter::Utf32LE:
        start.bigEndian = false;
        break;
    default:
        start.bigEndian = bigMark || (!littleMark && QSysInfo::ByteOrder == QSysInfo::BigEndian);
        break;
    }
    // Only the mark of the chosen order is skipped. FF FE 00 00 read as Utf32BE stays in the input
    // and, being 0xFFFE0000, decodes to one U+FFFD.
    const bool ownMark = start.bigEndian ? bigMark : littleMark;
    start.markBytes = ownMark && !keepMark ? 4 : 0;
    return start;
}
