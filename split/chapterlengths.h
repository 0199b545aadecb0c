#pragma once

#include <QtGlobal>

#include <vector>

// The lengths of a novel's chapters counted, not kept: one counter per length
// below ExactBelow characters, and above it one per step of a 256th of the
// length's power of two. A few hundred KiB for any number of chapters; the
// median and the count of chapters past a limit are exact while the lengths
// concerned stay below ExactBelow, and within a step (0.4 %) above.
class ChapterLengths
{
public:
    void add(qint64 length);
    qint64 count() const { return m_count; }
    // The lower median (of n lengths the one at rank (n - 1) / 2, from 0): the
    // length itself below ExactBelow, the start of its step above; 0 when none.
    qint64 median() const;
    // Whether `length` is past `limit`: by steps, so that one in the same step
    // as the limit is not, and longer() agrees with countLonger().
    static bool longer(qint64 length, qint64 limit);
    // How many lengths counted are longer() than `limit`.
    qint64 countLonger(qint64 limit) const;

    static constexpr qint64 ExactBelow = qint64(1) << 14;

private:
    static qsizetype stepOf(qint64 length);
    static qint64 startOf(qsizetype step);

    std::vector<qint64> m_counts; // made at the first length
    qint64 m_count = 0;
};
