#pragma once

#include <QtGlobal>

#include <cstdint>

class QTextCodec;
struct MbcsTables;

// The legacy multi-byte encodings (GB18030, GBK, Big5, Big5-HKSCS, Shift_JIS,
// EUC-JP, EUC-KR, UHC, EUC-TW) walked by their lead and trail byte ranges: where
// each character ends and how many UTF-16 code units it decodes to, without
// decoding. Invalid bytes are cut exactly as ICU cuts them: a byte that breaks
// a sequence ends it, and the sequence stops early before its first later byte
// that could start a character; each piece is one code unit (U+FFFD, or U+001A
// for a lone byte where the converter substitutes so). A sequence cut by the
// end of the input is one piece. The few characters of more than one code
// unit (supplementary ones, a letter with its mark) are taken from ICU's
// mapping at first use; encodings of other ICU versions' converter names
// have no structure here and are decoded instead.
class MbcsStructure
{
public:
    // The structure of the codec's encoding, or null for every other encoding.
    static const MbcsStructure *forCodec(const QTextCodec *codec);
    // The same by ICU converter name (any of ICU's aliases).
    static const MbcsStructure *forConverterName(const char *name);

    // One character from `p` on: its byte length and code units, or length 0
    // when the bytes end inside it.
    struct Char
    {
        int length;
        int units;
        bool replaced; // decodes to U+FFFD: invalid, unassigned, or U+FFFD itself
    };
    Char next(const uint8_t *p, const uint8_t *end) const;

    explicit MbcsStructure(const MbcsTables *tables) : m_tables(tables) { }

private:
    friend class MbcsWalker;
    const MbcsTables *m_tables;
};

// A GB18030 four-byte sequence's place in the four-byte space, counted from
// 81 30 81 30: the BMP's characters come first, U+10000 is at 189000.
inline int gb18030Linear(const uint8_t *p)
{
    return (((p[0] - 0x81) * 10 + (p[1] - 0x30)) * 126 + (p[2] - 0x81)) * 10 + (p[3] - 0x30);
}

// Walks a byte stream block by block; a sequence cut at a block's end is
// carried into the next block. Offsets are counted from the stream's start.
class MbcsWalker
{
public:
    explicit MbcsWalker(const MbcsStructure &structure) : m_structure(&structure) { }

    // Walks the block's characters, stopping early after the character that
    // brings the count to `unitLimit` code units or past it (a character of
    // two units is not halved): end() is then the byte offset of that
    // code-unit position. Returns the bytes of the block used; the rest, if
    // any, is handed in again to go on.
    qsizetype walk(const char *data, qsizetype size, qint64 unitLimit = INT64_MAX);
    // The end of the input: a carried sequence becomes one code unit.
    void finish();
    // Walks stop before a character that decodes to U+FFFD, for a caller
    // that leaves those to a decoder, which counts them.
    void setStopAtReplaced(bool stop) { m_stopAtReplaced = stop; }
    bool stoppedAtReplaced() const { return m_stoppedAtReplaced; }
    // Characters walked that decode to U+FFFD (an invalid sequence may be
    // U+001A instead, and is counted too: more, never fewer).
    qint64 replaced() const { return m_replaced; }

    qint64 units() const { return m_units; }
    // Where the last walked character ends.
    qint64 end() const { return m_end; }
    // Bytes carried at a block's end, not yet a character.
    int carried() const { return m_carryCount; }

private:
    qsizetype walkCarried(const uint8_t *data, qsizetype size, qint64 unitLimit);
    const uint8_t *walkNarrow(const uint8_t *p, const uint8_t *end, qint64 *units) const;
    void take(MbcsStructure::Char c)
    {
        m_end += c.length;
        m_units += c.units;
    }

    const MbcsStructure *m_structure;
    qint64 m_units = 0;
    qint64 m_end = 0;
    uint8_t m_carry[4] = { };
    int m_carryCount = 0;
    qint64 m_replaced = 0;
    bool m_stopAtReplaced = false;
    bool m_stoppedAtReplaced = false;
};
