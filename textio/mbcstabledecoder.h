#pragma once

#include "textio/unitoffsets.h"

#include <QString>

#include <cstdint>
#include <vector>

class MbcsStructure;
class QTextCodec;

// Decodes a legacy multi-byte encoding (GB18030, GBK, Big5, Shift_JIS, EUC-KR
// and the others MbcsStructure knows) by table: the structure says where each
// character ends, and a table made from ICU's own mapping at first use says
// what it is. ICU stays the reference: a piece the tables do not hold (a
// character of two code units, a three-byte one, a rare four-byte one) is
// decoded by ICU alone, as the converter would decode it in the stream.
class MbcsTableDecoder
{
public:
    // The decoder of the codec's encoding, shared and never freed; null for
    // every encoding without a byte structure.
    static const MbcsTableDecoder *forCodec(const QTextCodec *codec);

    // Decodes the whole characters of bytes[0, n): appends their text and,
    // when `offsets` is given, each code unit's byte offset in `bytes`. A
    // character cut by n is not decoded: the bytes used are returned, and the
    // rest begins the next call. Safe to call from several threads at once.
    qsizetype decode(const char *bytes, qsizetype n, QString *text, UnitOffsets *offsets) const;
    // The same characters appended to *utf8 in UTF-8, straight from the tables
    // (a join into UTF-8 then needs no text), and the U+FFFD among them added
    // to *replacements. -1 where ICU decodes a piece to half a surrogate pair,
    // which has no UTF-8 form: decode() then.
    qsizetype decodeUtf8(const char *bytes, qsizetype n, QByteArray *utf8, qsizetype *replacements) const;

    MbcsTableDecoder(const MbcsStructure &structure, QByteArray converterName, bool gb18030);

    // A code unit outside the surrogates in UTF-8, packed for one store: its
    // bytes from the lowest, their count in bits 24-25, bit 26 set for U+FFFD.
    static uint32_t packUtf8(char16_t unit);

private:
    static constexpr uint32_t NotHeld = 0xFFFFFFFF;
    uint32_t unitOf(const uint8_t *p, int length) const;
    template <typename Output>
    qsizetype decodeInto(const char *bytes, qsizetype n, Output &out) const;

    const MbcsStructure *m_structure;
    QByteArray m_converterName;
    bool m_gb18030;
    // The one code unit of each byte and each two-byte sequence that is a
    // piece of its own, or NotHeld.
    std::vector<uint32_t> m_singles;
    std::vector<uint32_t> m_pairs;
    std::vector<uint32_t> m_pairsUtf8; // the same, packUtf8()ed
    // GB18030's four-byte sequences of the BMP, by their linear position.
    std::vector<uint32_t> m_fourBytes;
};
