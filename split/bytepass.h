#pragma once

#include "textio/unitcounter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <functional>

class QFile;

// Where text passed over goes: bytes the program read, or a stretch of the
// input that the system copies (its bytes copied; fewer where it cannot copy
// between the two files, -1 when writing failed).
struct PassTarget
{
    std::function<bool(QByteArrayView bytes)> take; // false: no more
    std::function<qint64(int fd, qint64 offset, qint64 length)> copy;
};

// A character's start in the input and the text's position there: where a
// count of the whole input stood after each block, with the characters before
// it that decode to U+FFFD (or may: never fewer).
struct TextMark
{
    qint64 byte = 0;
    qint64 units = 0;
    qint64 replaced = 0;
};

// Moves text from the input into a part without decoding it: counted from its
// bytes a block at a time, or, where its length is known without reading (one
// byte a code unit, or marks of a count made before), copied by the system. Whole characters only. The input's last
// bytes are always left to the decoder: bytes that end it inside a character
// belong to the range of the character before, which only decoding tells.
class BytePass
{
public:
    BytePass(QFile &input, const UnitCounter &counter, qsizetype blockBytes)
        : m_input(input), m_counter(counter), m_blockBytes(blockBytes)
    {
    }
    void setMarks(QList<TextMark> marks) { m_marks = std::move(marks); }
    void setStopped(std::function<bool()> stopped) { m_stopped = std::move(stopped); }
    void setReport(std::function<void(qint64 byte)> report) { m_report = std::move(report); }

    struct Passed
    {
        qint64 bytes = 0;
        qint64 units = 0;
        qint64 lines = 0;
    };
    // Passes the text from input byte `fromByte`, text position `fromUnit`, on
    // toward position `to` (and up to one unit past it, not to halve a pair).
    Passed run(qint64 fromByte, qint64 fromUnit, qint64 to, const PassTarget &target);
    // The same by lines, for encodings whose CR and LF are bytes of their
    // own: up to `lines` line ends (CR, LF, or CR LF; with merged empty
    // lines, a run of them) from `fromByte` on, a line's start or inside a
    // line, and the text after the last of them where the line goes on.
    // Passed::lines tells how many.
    Passed runLines(qint64 fromByte, qint64 lines, bool mergedEmptyLines, const PassTarget &target);
    // A read or a copy failed: what was passed is not the text's.
    bool failed() const { return m_failed; }

private:
    // Longer than any character, so a block always holds one whole.
    static constexpr qsizetype Kept = 4;
    TextMark knownEnd(qint64 fromByte, qint64 fromUnit, qint64 to) const;
    bool copyOrTake(qint64 fromByte, qint64 length, const PassTarget &target);
    void walkBlocks(qint64 fromByte, qint64 units, const PassTarget &target, Passed *passed);
    template <typename Step>
    void eachBlock(qint64 fromByte, const PassTarget &target, Passed *passed, Step step);
    qsizetype readBlock(qsizetype held);
    qsizetype lineGoesOn(const char *block, qsizetype n, qsizetype through) const;
    UnitCounter::Step linesStep(const char *block, qsizetype n, qint64 *left) const;
    bool stopped() const { return m_stopped && m_stopped(); }

    QFile &m_input;
    const UnitCounter &m_counter;
    qsizetype m_blockBytes;
    QList<TextMark> m_marks;
    std::function<bool()> m_stopped;
    std::function<void(qint64)> m_report;
    QByteArray m_block;
    bool m_mergedEmptyLines = false; // of the lines pass under way
    bool m_failed = false;
};
