#include "split/amountrule.h"

#include "split/decodedwindow.h"
#include "split/linescan.h"

#include <limits>

void AmountRule::startPart(qint64 n, qint64 from)
{
    Q_UNUSED(n);
    m_start = from;
    m_cut = m_amount > std::numeric_limits<qint64>::max() - from ? std::numeric_limits<qint64>::max()
                                                                : from + m_amount;
    m_phase = Amount;
}

Cut AmountRule::next(const DecodedWindow &text)
{
    if (m_records)
        return nextRecords(text);
    if (m_phase == Amount) {
        if (text.end() < m_cut)
            return text.atInputEnd() ? Cut::end(text.end()) : Cut::more(text.end());
        m_phase = m_toLineEnd ? LineEnd : WholeCharacter;
    }
    if (m_phase == LineEnd && !decideLineEnd(text))
        return Cut::more(m_cut);
    if (m_phase == LineScan) {
        const LineStep step = lineEndFrom(text, m_cut);
        if (step.kind == LineStep::More) {
            m_cut = step.at;
            return Cut::more(step.at);
        }
        m_cut = step.at;
        m_phase = WholeCharacter;
    }
    return wholeCharacter(text);
}

// The part ends at a line end: nothing to add when its last character ends a
// line, the line feed of a CR LF that the cut splits, else the rest of the
// line through its terminator. Nothing either when the text ends at the cut.
// False while the character after the cut is not held yet.
bool AmountRule::decideLineEnd(const DecodedWindow &text)
{
    if (m_cut >= text.end() && !text.atInputEnd())
        return false;
    m_phase = WholeCharacter;
    if (m_cut >= text.end())
        return true;
    const QChar last = text.at(m_cut - 1);
    if (last == QLatin1Char('\r')) {
        if (text.at(m_cut) == QLatin1Char('\n'))
            ++m_cut;
    } else if (last != QLatin1Char('\n')) {
        m_phase = LineScan;
    }
    return true;
}

// Never between the halves of a pair: the part takes the whole character.
Cut AmountRule::wholeCharacter(const DecodedWindow &text) const
{
    if (m_cut <= m_start || !text.at(m_cut - 1).isHighSurrogate())
        return Cut::end(m_cut);
    if (m_cut >= text.end())
        return text.atInputEnd() ? Cut::end(m_cut) : Cut::more(m_cut - 1);
    return Cut::end(text.at(m_cut).isLowSurrogate() ? m_cut + 1 : m_cut);
}

// The first record end at or past the amount's: a record end is never inside a
// pair. The scan starts at the text's start, so that it counts a header's lines.
Cut AmountRule::nextRecords(const DecodedWindow &text)
{
    m_records->scanTo(text, m_start);
    for (;;) {
        const RecordStep step = m_records->next(text);
        if (step.kind == RecordStep::More)
            return Cut::more(step.at);
        if (step.kind == RecordStep::TextEnd)
            return m_records->quoteOpen() ? m_records->openQuote() : Cut::end(step.at);
        if (step.at >= m_cut)
            return Cut::end(step.at);
    }
}
