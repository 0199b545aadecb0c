#include "split/linerule.h"

#include "split/decodedwindow.h"

void LineRule::startPart(qint64 n, qint64 from)
{
    Q_UNUSED(n);
    m_left = m_lines;
    m_at = from;
    m_inLine = false;
    m_nextLine = NextLineScan();
}

// The text passed may end inside a line: the search goes on from there.
void LineRule::linesPassed(qint64 lines, qint64 at)
{
    m_left -= lines;
    m_at = at;
    m_inLine = true;
    m_nextLine = NextLineScan();
}

Cut LineRule::next(const DecodedWindow &text)
{
    if (m_records)
        return nextRecords(text);
    while (m_left > 0) {
        // Many lines to go: whole blocks of them at a time, where the text
        // allows (a block holds at most sixteen).
        if (!m_inLine && m_left > LinesInABlock)
            m_at = text.skipLineEnds(m_at, text.end(), &m_left, m_ignoreEmpty);
        m_inLine = true;
        const LineStep step = m_ignoreEmpty ? m_nextLine.step(text, m_at) : lineEndFrom(text, m_at);
        m_at = step.at;
        if (step.kind == LineStep::More)
            return Cut::more(step.at);
        if (step.kind == LineStep::TextEnd)
            return Cut::end(step.at);
        m_inLine = false;
        --m_left;
    }
    return Cut::end(m_at);
}

// The scan starts at the text's start, so that it counts the lines of a header.
Cut LineRule::nextRecords(const DecodedWindow &text)
{
    m_records->scanTo(text, m_at);
    while (m_left > 0) {
        const RecordStep step = m_records->next(text);
        if (step.kind == RecordStep::More)
            return Cut::more(step.at);
        if (step.kind == RecordStep::TextEnd)
            return m_records->quoteOpen() ? m_records->openQuote() : Cut::end(step.at);
        --m_left;
    }
    m_at = m_records->at();
    return Cut::end(m_at);
}
