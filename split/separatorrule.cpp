#include "split/separatorrule.h"

#include "settings/splitchoices.h"
#include "split/decodedwindow.h"

// The part before ended right before its separator (in the lower part or dropped).
qint64 SeparatorRule::bodyStart(qint64 n, qint64 from) const
{
    return n > 1 && m_place == SeparatorDropped ? from + m_separator.size() : from;
}

qint64 SeparatorRule::searchStart(qint64 n, qint64 from) const
{
    return n > 1 && m_place != SeparatorInUpperPart ? from + m_separator.size() : from;
}

void SeparatorRule::startPart(qint64 n, qint64 from)
{
    m_at = m_ownStart = searchStart(n, from);
    m_separatorEnd = -1;
}

Cut SeparatorRule::next(const DecodedWindow &text)
{
    Cut cut = findCut(text);
    if (m_records)
        cut = m_records->settle(text, cut);
    // A kept separator is the part's text: a part holding one is written, so the
    // parts still join back to the input. Dropped, it is no text of the part.
    cut.ownText = m_place != SeparatorDropped || ownTextBefore(cut);
    return cut;
}

// The part's own text lies between the separator that opens it and the one
// that ends it.
bool SeparatorRule::ownTextBefore(const Cut &cut) const
{
    const bool endsAtSeparator = cut.kind == Cut::End && cut.at == m_separatorEnd;
    return (endsAtSeparator ? cut.at - m_separator.size() : cut.at) > m_ownStart;
}

Cut SeparatorRule::findCut(const DecodedWindow &text)
{
    const qsizetype size = m_separator.size();
    const qint64 end = text.end();
    while (end - m_at >= size) {
        const qsizetype k = text.view(m_at, end).indexOf(m_separator);
        if (k < 0) {
            // A separator may still start in its last size - 1 characters.
            m_at = end - size + 1;
            break;
        }
        const qint64 cut = m_at + k + (m_place == SeparatorInUpperPart ? size : 0);
        const RecordScan::Boundary between = m_records ? m_records->at(text, cut) : RecordScan::Yes;
        if (between == RecordScan::Yes) {
            if (m_place == SeparatorInUpperPart)
                m_separatorEnd = cut;
            return Cut::end(cut);
        }
        m_at += k;
        if (between == RecordScan::Undecided)
            return Cut::more(m_at);
        ++m_at; // within a record: the search goes on past it
    }
    return text.atInputEnd() ? Cut::end(end) : Cut::more(m_at);
}

Peek SeparatorRule::peekEnd(const DecodedWindow &text, qint64 from, qint64 limit)
{
    const qint64 searchEnd = limit + m_separator.size() - 1;
    if (text.end() < searchEnd && !text.atInputEnd())
        return { Peek::NeedsText, searchEnd - 1 };
    const qint64 to = qMin(searchEnd, text.end());
    if (to <= from)
        return {};
    const qint64 k = text.view(from, to).indexOf(m_separator);
    if (k < 0)
        return {};
    const qint64 end = from + k + (m_place == SeparatorInUpperPart ? m_separator.size() : 0);
    return end < limit ? Peek{ Peek::Found, end } : Peek{};
}
