#pragma once

#include "split/cutrule.h"
#include "split/recordscan.h"

#include <optional>

// Parts of a number of characters (the count and the size ways): optionally
// on to the end of the line the cut falls in, and never between the halves
// of a surrogate pair. With records kept, a part ends at the end of the CSV
// record the cut falls in.
class AmountRule : public CutRule
{
public:
    AmountRule(qint64 amount, bool toLineEnd) : m_amount(amount), m_toLineEnd(toLineEnd) {}

    // Never cuts a CSV record of fields split by `delimiter`.
    void keepRecords(QChar delimiter) override { m_records.emplace(delimiter, false); }

    void startPart(qint64 n, qint64 from) override;
    Cut next(const DecodedWindow &text) override;
    // Up to the amount, only the length counts; the cut looks at the two
    // code units before it.
    qint64 passableTo() const override { return !m_records && m_phase == Amount ? m_cut - 2 : -1; }

private:
    Cut nextRecords(const DecodedWindow &text);
    enum Phase { Amount, LineEnd, LineScan, WholeCharacter };
    bool decideLineEnd(const DecodedWindow &text);
    Cut wholeCharacter(const DecodedWindow &text) const;

    qint64 m_amount;
    bool m_toLineEnd;
    Phase m_phase = Amount;
    qint64 m_start = 0;
    qint64 m_cut = 0; // the amount's end, then the line's
    std::optional<RecordScan> m_records; // goes on from part to part
};
