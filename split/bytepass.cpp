#include "split/bytepass.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <iterator>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define BYTEPASS_SSE2 1
#endif

namespace {
bool isTerminator(char c)
{
    return c == '\n' || c == '\r';
}

// Line feeds that end a line: every one, or with runs merged (empty lines
// not counting) the last of a run. Sixteen bytes at a time, reading one
// byte past them.
qsizetype countLineFeeds(const char *bytes, qsizetype n, qint64 *left, bool runs)
{
    qsizetype i = 0;
#ifdef BYTEPASS_SSE2
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    // 0xFF where a line ends, so that subtracting counts one.
    const auto endsAt = [&](qsizetype at) {
        const __m128i here = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + at)), lf);
        const __m128i next = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + at + 1)), lf);
        return runs ? _mm_andnot_si128(next, here) : here;
    };
    // Four blocks to a count; each byte's column counts at most four.
    for (; i + 64 <= n; i += 64) {
        __m128i counts = zero;
        for (qsizetype at = i; at < i + 64; at += 16)
            counts = _mm_sub_epi8(counts, endsAt(at));
        const __m128i sums = _mm_sad_epu8(counts, zero);
        const int found = _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
        if (found >= *left)
            break;
        *left -= found;
    }
#endif
    return i;
}

// Bytes through the last of *left line ends in `bytes` (the start of the
// line after it), and *left lowered by those found; where fewer are found,
// only the lowered count tells. A line end is LF, CR or CR LF; with `runs`,
// a run of them. The byte after the last one decides, which the caller has
// beyond n. Without a CR in sight, line feeds are counted a block at a time.
qsizetype passLineEnds(const char *bytes, qsizetype n, qint64 *left, bool runs)
{
    qsizetype i = 0;
    qsizetype through = 0;
    if (!std::memchr(bytes, '\r', size_t(n) + 1))
        i = countLineFeeds(bytes, n, left, runs);
    while (i < n && *left > 0) {
        const char c = bytes[i++];
        if (!isTerminator(c))
            continue;
        if (runs) {
            if (isTerminator(bytes[i]))
                continue; // the run goes on
        } else if (c == '\r' && bytes[i] == '\n') {
            if (i >= n)
                break; // the pair's LF lies beyond: left for the next block
            ++i;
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
        return { byte, fromUnit + (byte - fromByte), 0 };
    }
    // Replaced bytes are the decoder's to count: never copied unread.
    const auto before = std::upper_bound(m_marks.cbegin(), m_marks.cend(), fromByte,
                                         [](qint64 byte, const TextMark &m) { return byte < m.byte; });
    const qint64 replaced = before == m_marks.cbegin() ? -1 : std::prev(before)->replaced;
    auto mark = std::upper_bound(m_marks.cbegin(), m_marks.cend(), to,
                                 [](qint64 units, const TextMark &m) { return units < m.units; });
    while (mark != m_marks.cbegin()) {
        --mark;
        if (mark->byte <= fromByte)
            break;
        if (mark->byte <= last && mark->replaced == replaced)
            return *mark;
    }
    return { fromByte, fromUnit, 0 };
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

BytePass::Passed BytePass::runLines(qint64 fromByte, qint64 lines, bool mergedEmptyLines,
                                    const PassTarget &target)
{
    Passed passed;
    if (m_failed || lines <= 0)
        return passed;
    m_mergedEmptyLines = mergedEmptyLines;
    if (!m_input.seek(fromByte)) {
        m_failed = true;
        return passed;
    }
    eachBlock(fromByte, target, &passed, [this, lines, &passed](const char *block, qsizetype n) {
        qint64 left = lines - passed.lines;
        const UnitCounter::Step step = left > 0 ? linesStep(block, n, &left) : UnitCounter::Step();
        return Passed{ step.bytes, step.units, lines - passed.lines - left };
    });
    return passed;
}

// Whole lines from the block's start, and the rest of the last one, up to n:
// what the counter takes of them, with *left lowered by the line ends among
// them. Where it stops short (a character the block cuts, bytes it leaves to
// the decoder), the lines are counted again up to there.
UnitCounter::Step BytePass::linesStep(const char *block, qsizetype n, qint64 *left) const
{
    const auto upToLines = [&](qsizetype end) {
        const qsizetype through = passLineEnds(block, end, left, m_mergedEmptyLines);
        return *left == 0 ? through : lineGoesOn(block, end, through);
    };
    const auto walk = [&](qsizetype upTo) {
        return upTo > 0 ? m_counter.walk(QByteArrayView(block, upTo), INT64_MAX) : UnitCounter::Step();
    };
    const qint64 lines = *left;
    const qsizetype upTo = upToLines(n);
    const UnitCounter::Step step = walk(upTo);
    if (step.bytes == upTo || step.bytes == 0)
        return step;
    *left = lines;
    const qsizetype shorter = upToLines(step.bytes);
    const UnitCounter::Step again = walk(shorter);
    return again.bytes == shorter ? again : UnitCounter::Step();
}

// Where the line goes on past the last line end counted: up to n, but never
// into terminators that the bytes after n may make a line end of their own.
qsizetype BytePass::lineGoesOn(const char *block, qsizetype n, qsizetype through) const
{
    qsizetype upTo = n;
    while (upTo > through && isTerminator(block[upTo - 1]) && (m_mergedEmptyLines || block[upTo - 1] == '\r'))
        --upTo;
    return upTo;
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
    const qint64 start = passed->units;
    eachBlock(fromByte, target, passed, [this, units, start, passed](const char *block, qsizetype n) {
        const qint64 left = units - (passed->units - start);
        const UnitCounter::Step step = left > 0 ? m_counter.walk(QByteArrayView(block, n), left) : UnitCounter::Step();
        return Passed{ step.bytes, step.units, 0 };
    });
}

// Reads block after block from `fromByte` on and hands each to `step`, which
// says what of its first n bytes to take, and what that holds (the last Kept
// bytes of the block wait for the next one), until it takes nothing. What a block leaves starts
// the next one, unless that is more than a character's bytes: bytes the
// counter cannot tell.
template <typename Step>
void BytePass::eachBlock(qint64 fromByte, const PassTarget &target, Passed *passed, Step step)
{
    m_block.resize(qMax(m_blockBytes, 4 * Kept));
    const char *block = m_block.constData();
    qint64 at = fromByte;
    qsizetype held = 0;
    while (!stopped()) {
        const qsizetype have = readBlock(held);
        const qsizetype walked = have - Kept;
        if (have <= held || walked <= 0)
            break;
        const Passed taken = step(block, walked);
        if (taken.bytes == 0 || !target.take(QByteArrayView(block, qsizetype(taken.bytes))))
            break;
        passed->bytes += taken.bytes;
        passed->units += taken.units;
        passed->lines += taken.lines;
        at += taken.bytes;
        if (m_report)
            m_report(at);
        held = have - qsizetype(taken.bytes);
        if (held > 2 * Kept)
            break;
        std::memmove(m_block.data(), block + taken.bytes, size_t(held));
    }
}
