#include "split/bytepass.h"

#include <QFile>

#include <algorithm>
#include <cstring>

BytePass::Passed BytePass::run(qint64 fromByte, qint64 fromUnit, qint64 to, const PassTarget &target)
{
    Passed passed;
    if (m_failed || to <= fromUnit)
        return passed;
    const TextMark known = knownEnd(fromByte, fromUnit, to);
    if (known.byte > fromByte) {
        if (!copyOrTake(fromByte, known.byte - fromByte, target))
            return passed;
        passed = { known.byte - fromByte, known.units - fromUnit };
        if (m_report)
            m_report(known.byte);
    }
    if (fromUnit + passed.units >= to || stopped())
        return passed;
    if (!m_input.seek(fromByte + passed.bytes)) {
        m_failed = true;
        return passed;
    }
    walkBlocks(fromByte + passed.bytes, to - fromUnit - passed.units, target, &passed);
    return passed;
}

// The furthest character start short of `to` whose position is known without
// reading: every byte's, one byte a code unit; else the last mark before it.
TextMark BytePass::knownEnd(qint64 fromByte, qint64 fromUnit, qint64 to) const
{
    const qint64 last = m_input.size() - Kept;
    if (m_counter.countsBytes()) {
        const qint64 byte = qMax(fromByte, qMin(fromByte + (to - fromUnit), last));
        return { byte, fromUnit + (byte - fromByte) };
    }
    auto mark = std::upper_bound(m_marks.cbegin(), m_marks.cend(), to,
                                 [](qint64 units, const TextMark &m) { return units < m.units; });
    while (mark != m_marks.cbegin()) {
        --mark;
        if (mark->byte <= fromByte)
            break;
        if (mark->byte <= last)
            return *mark;
    }
    return { fromByte, fromUnit };
}

// By the system where it can copy between the two files, else read and taken.
bool BytePass::copyOrTake(qint64 fromByte, qint64 length, const PassTarget &target)
{
    qint64 done = 0;
    if (target.copy) {
        done = target.copy(m_input.handle(), fromByte, length);
        if (done < 0)
            return false;
    }
    if (done < length && !m_input.seek(fromByte + done)) {
        m_failed = true;
        return false;
    }
    m_block.resize(m_blockBytes);
    while (done < length) {
        const qint64 n = m_input.read(m_block.data(), qMin<qint64>(m_blockBytes, length - done));
        if (n <= 0) {
            // Short of a length the count found: the input is not what was counted.
            m_failed = true;
            return false;
        }
        if (!target.take(QByteArrayView(m_block.constData(), n)))
            return false;
        done += n;
    }
    return true;
}

// Blocks read, counted and taken; a character that a block cuts starts the
// next one.
void BytePass::walkBlocks(qint64 fromByte, qint64 units, const PassTarget &target, Passed *passed)
{
    const qsizetype size = qMax(m_blockBytes, 4 * Kept);
    m_block.resize(size);
    char *block = m_block.data();
    qint64 left = units;
    qint64 at = fromByte;
    qsizetype held = 0;
    while (left > 0 && !stopped()) {
        const qint64 n = m_input.read(block + held, size - held);
        if (n < 0)
            m_failed = true;
        if (n <= 0)
            break;
        const qsizetype have = held + qsizetype(n);
        const qsizetype walked = have - Kept;
        const UnitCounter::Step step =
            walked > 0 ? m_counter.walk(QByteArrayView(block, walked), left) : UnitCounter::Step();
        if (step.bytes == 0 || !target.take(QByteArrayView(block, step.bytes)))
            break;
        passed->bytes += step.bytes;
        passed->units += step.units;
        left -= step.units;
        at += step.bytes;
        if (m_report)
            m_report(at);
        held = have - step.bytes;
        // More than a character's bytes left unwalked: bytes the counter cannot tell.
        if (held > 2 * Kept)
            break;
        std::memmove(block, block + step.bytes, size_t(held));
    }
}
