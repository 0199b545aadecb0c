#pragma once

#include "split/cutrule.h"
#include "split/recordscan.h"

#include <QString>

#include <optional>

// Parts that end at a fixed separator, which goes to the part before it, the
// part after it, or neither. With records kept, a separator is a cut only
// where the part it ends would end between two CSV records.
class SeparatorRule : public CutRule
{
public:
    SeparatorRule(const QString &separator, int place) : m_separator(separator), m_place(place) {}

    void keepRecords(QChar delimiter) override { m_records.emplace(delimiter); }

    qint64 bodyStart(qint64 n, qint64 from) const override;
    qint64 searchStart(qint64 n, qint64 from) const override;
    void startPart(qint64 n, qint64 from) override;
    Cut next(const DecodedWindow &text) override;
    Peek peekEnd(const DecodedWindow &text, qint64 from, qint64 limit) override;

private:
    Cut findCut(const DecodedWindow &text);
    bool ownTextBefore(const Cut &cut) const;

    QString m_separator;
    int m_place;
    qint64 m_at = 0; // where the search goes on
    qint64 m_ownStart = 0;      // the open part's own text begins here, past its separator
    qint64 m_separatorEnd = -1; // the cut found at a separator, in the upper place
    std::optional<RecordBounds> m_records;
};
