/*
 * Turns each length into a counter index and answers from the counters alone. A longer length
 * never gets a lower index, so walking the counters in order visits lengths in ascending order;
 * stepOf() and startOf() must change together.
 */
#include "split/chapterlengths.h"

#include <QtAlgorithms>

namespace {
constexpr int ExactBits = 14;
constexpr int StepBits = 8; // 256 steps per power of two
// The largest qint64 has its top bit at 62 and lands on 28927, the last index.
constexpr qsizetype Steps = (qsizetype(1) << ExactBits) + (63 - ExactBits) * (qsizetype(1) << StepBits);
}

qsizetype ChapterLengths::stepOf(qint64 length)
{
    if (length < ExactBelow)
        return qsizetype(qMax<qint64>(length, 0));
    const int power = 63 - int(qCountLeadingZeroBits(quint64(length))); // ExactBits or more
    // Drops the leading one, keeps the 8 bits below: 20000 >> 6 is 312, within 56, step 16440.
    const qint64 within = (length >> (power - StepBits)) & ((qint64(1) << StepBits) - 1);
    return (qsizetype(1) << ExactBits) + qsizetype(power - ExactBits) * (qsizetype(1) << StepBits) + qsizetype(within);
}

qint64 ChapterLengths::startOf(qsizetype step)
{
    if (step < (qsizetype(1) << ExactBits))
        return step;
    const qsizetype above = step - (qsizetype(1) << ExactBits);
    const int power = ExactBits + int(above >> StepBits);
    const qint64 within = above & ((qsizetype(1) << StepBits) - 1);
    // Puts the leading one back: step 16440 gives 312 << 6 = 19968.
    return ((qint64(1) << StepBits) + within) << (power - StepBits);
}

void ChapterLengths::add(qint64 length)
{
    if (m_counts.empty())
        m_counts.assign(std::size_t(Steps), 0);
    ++m_counts[std::size_t(stepOf(length))];
    ++m_count;
}

qint64 ChapterLengths::median() const
{
    if (m_count == 0)
        return 0;
    const qint64 rank = (m_count - 1) / 2;
    qint64 below = 0;
    for (qsizetype step = 0; step < Steps; ++step) {
        below += m_counts[std::size_t(step)];
        if (below > rank)
            return startOf(step);
    }
    return 0;
}

bool ChapterLengths::longer(qint64 length, qint64 limit)
{
    return stepOf(length) > stepOf(limit);
}

qint64 ChapterLengths::countLonger(qint64 limit) const
{
    qint64 total = 0;
    // Bounded by the size, not Steps: m_counts is empty before the first add().
    for (qsizetype step = stepOf(limit) + 1; step < qsizetype(m_counts.size()); ++step)
        total += m_counts[std::size_t(step)];
    return total;
}
