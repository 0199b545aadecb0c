#pragma once

#include "split/cutrule.h"

// Parts of a number of characters (the count and the size ways): optionally
// on to the end of the line the cut falls in, and never between the halves
// of a surrogate pair.
class AmountRule : public CutRule
{
public:
    AmountRule(qint64 amount, bool toLineEnd) : m_amount(amount), m_toLineEnd(toLineEnd) {}

    void startPart(qint64 n, qint64 from) override;
    Cut next(const DecodedWindow &text) override;

private:
    enum Phase { Amount, LineEnd, LineScan, WholeCharacter };
    bool decideLineEnd(const DecodedWindow &text);
    Cut wholeCharacter(const DecodedWindow &text) const;

    qint64 m_amount;
    bool m_toLineEnd;
    Phase m_phase = Amount;
    qint64 m_start = 0;
    qint64 m_cut = 0; // the amount's end, then the line's
};
