#include "split/bytepass.h"

#include <QFile>
#include <QtCore/qalgorithms.h>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define BYTEPASS_SSE2 1
#endif

namespace {
// Bytes through the last of *left line ends in `bytes`, and *left lowered by
// those found; where fewer are found, only the lowered count tells (the
// caller takes the whole block then). A CR decides by the byte after it,
// which the caller has beyond n. Without a CR in sight, line feeds are
// counted sixteen bytes at a time.
qsizetype passLineEnds(const char *bytes, qsizetype n, qint64 *left)
{
    qsizetype i = 0;
    qsizetype through = 0;
    if (!std::memchr(bytes, '\r', size_t(n) + 1)) {
#ifdef BYTEPASS_SSE2
        const __m128i lf = _mm_set1_epi8('\n');
        for (; i + 16 <= n; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
            const quint32 found = quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
            if (qPopulationCount(found) >= *left)
                break;
            *left -= qPopulationCount(found);
        }
#endif
        for (; i < n && *left > 0; ++i) {
            if (bytes[i] == '\n') {
                --*left;
                through = i + 1;
            }
        }
        return through;
    }
    while (i < n && *left > 0) {
        const char c = bytes[i];
        if (c == '\r' && bytes[i + 1] == '\n') {
            if (i + 1 >= n)
                break; // the pair's LF lies beyond: left for the next block
            i += 2;
        } else {
            ++i;
            if (c != '\r' && c != '\n')
                continue;
        }
        --*left;
        through = i;
    }
    return through;
}
}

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

BytePass::Passed BytePass::runLines(qint64 fromByte, qint64 lines, const PassTarget &target)
{
    Passed passed;
    if (m_failed || lines <= 0)
        return passed;
    if (!m_input.seek(fromByte)) {
        m_failed = true;
        return passed;
    }
    m_block.resize(qMax(m_blockBytes, 4 * Kept));
    const char *block = m_block.constData();
    qint64 left = lines;
    qint64 at = fromByte;
    qsizetype held = 0;
    while (left > 0 && !stopped()) {
        const qsizetype have = readBlock(held);
        const qsizetype walked = have - Kept;
        if (have <= held || walked <= 0)
            break;
        qint64 leftAfter = left;
        const qsizetype through = passLineEnds(block, walked, &leftAfter);
        // The whole block where the line goes on, but never a CR whose LF may follow.
        const qsizetype upTo =
            leftAfter == 0 ? through : walked - (block[walked - 1] == '\r' && through < walked ? 1 : 0);
        const UnitCounter::Step step =
            upTo > 0 ? m_counter.walk(QByteArrayView(block, upTo), INT64_MAX) : UnitCounter::Step();
        // Short of upTo only by a character the block cuts, which holds no line end.
        if (step.bytes == 0 || upTo - step.bytes >= Kept || !target.take(QByteArrayView(block, step.bytes)))
            break;
        passed.bytes += step.bytes;
        passed.units += step.units;
        passed.lines += left - leftAfter;
        left = leftAfter;
        at += step.bytes;
        if (m_report)
            m_report(at);
        held = have - step.bytes;
        if (held > 2 * Kept)
            break;
        std::memmove(m_block.data(), block + step.bytes, size_t(held));
    }
    return passed;
}

// The next block after the `held` bytes already at the buffer's start: the
// bytes it now holds, `held` at the input's end, -1 after a failed read.
qsizetype BytePass::readBlock(qsizetype held)
{
    const qint64 n = m_input.read(m_block.data() + held, m_block.size() - held);
    if (n < 0)
        m_failed = true;
    return n < 0 ? -1 : held + qsizetype(n);
}

// Blocks read, counted and taken; a character that a block cuts starts the
// next one.
void BytePass::walkBlocks(qint64 fromByte, qint64 units, const PassTarget &target, Passed *passed)
{
    m_block.resize(qMax(m_blockBytes, 4 * Kept));
    char *block = m_block.data();
    qint64 left = units;
    qint64 at = fromByte;
    qsizetype held = 0;
    while (left > 0 && !stopped()) {
        const qsizetype have = readBlock(held);
        const qsizetype walked = have - Kept;
        if (have <= held)
            break;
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
