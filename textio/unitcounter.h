#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <array>

class MbcsStructure;
class QTextCodec;

// Counts the UTF-16 code units that an input's bytes decode to, from the bytes
// alone, where they tell it exactly: well-formed UTF-8, the single-byte
// encodings decoded a byte to a unit, and the legacy multi-byte encodings by
// their byte structure. It lets a split pass over text that no rule looks at
// without decoding it. It walks whole characters only, and stops short where
// it cannot tell (UTF-8 that is not well-formed), leaving those to a decoder.
class UnitCounter
{
public:
    UnitCounter() = default;
    // The counter of the codec's encoding; none (isValid() false) for the others.
    explicit UnitCounter(const QTextCodec *codec);

    bool isValid() const { return m_kind != None; }
    // One byte a code unit and none decodes to U+FFFD: the text's length is
    // the input's, and nothing in it is a replaced byte.
    bool countsBytes() const { return m_kind == SingleByte && !m_anyReplaced; }
    // The bytes 0A and 0D are LF and CR wherever they stand, and no other
    // bytes are: line ends can be found in the bytes.
    bool findsLineEnds() const { return m_lineBytes; }

    struct Step
    {
        qsizetype bytes = 0; // whole characters walked, from the block's start
        qint64 units = 0;    // the code units they decode to
    };
    // Walks the block's characters until the count reaches `unitLimit` or
    // passes it (a character of two units is not halved), up to the last
    // character the block holds whole, or up to bytes it cannot count or
    // that decode to U+FFFD (a decoder counts those as replaced bytes).
    Step walk(QByteArrayView block, qint64 unitLimit) const;

private:
    enum Kind { None, Utf8, SingleByte, Mbcs };
    Step walkUtf8(QByteArrayView block, qint64 unitLimit) const;
    Step walkMbcs(QByteArrayView block, qint64 unitLimit) const;

    Kind m_kind = None;
    const MbcsStructure *m_structure = nullptr;
    bool m_lineBytes = false;
    std::array<bool, 256> m_replacedByte{};
    bool m_anyReplaced = false;
};
