#pragma once

#include "split/cutrule.h"

#include <QString>

// Parts that end at a fixed separator, which goes to the part before it, the
// part after it, or neither.
class SeparatorRule : public CutRule
{
public:
    SeparatorRule(const QString &separator, int place) : m_separator(separator), m_place(place) {}

    qint64 bodyStart(qint64 n, qint64 from) const override;
    qint64 searchStart(qint64 n, qint64 from) const override;
    void startPart(qint64 n, qint64 from) override;
    Cut next(const DecodedWindow &text) override;
    Peek peekEnd(const DecodedWindow &text, qint64 from, qint64 limit) override;

private:
    QString m_separator;
    int m_place;
    qint64 m_at = 0; // where the search goes on
};
