#include "split/recordscan.h"

#include "split/decodedwindow.h"
#include "split/splittexts.h"

namespace {
bool isTerminator(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}
}

void RecordScan::take(QChar c)
{
    const bool lf = c == QLatin1Char('\n');
    const bool cr = c == QLatin1Char('\r');
    ++m_at;
    if (m_state == AfterCr) {
        m_state = RecordStart;
        // The line feed of a CR LF: the terminator's, and its line was counted at the CR.
        if (lf) {
            m_afterCrChar = false;
            return;
        }
    }
    const bool quote = c == QLatin1Char('"');
    switch (m_state) {
    case RecordStart:
        m_recordLine = m_line;
        [[fallthrough]];
    case FieldStart:
        m_state = quote ? Quoted : c == m_delimiter ? FieldStart : cr ? AfterCr : lf ? RecordStart : Unquoted;
        break;
    case Unquoted:
        m_state = c == m_delimiter ? FieldStart : cr ? AfterCr : lf ? RecordStart : Unquoted;
        break;
    case Quoted:
        if (quote)
            m_state = QuoteInQuoted;
        break;
    case QuoteInQuoted:
        // A doubled quote is one quote of the field; anything else closes it.
        m_state = quote ? Quoted : c == m_delimiter ? FieldStart : cr ? AfterCr : lf ? RecordStart : Unquoted;
        break;
    case AfterCr:
        break;
    }
    if (cr || (lf && !m_afterCrChar))
        ++m_line;
    m_afterCrChar = cr;
}

// Passes `text`, which starts at m_at; with toRecordEnd, only up to the next
// record end. A run of characters that change nothing that matters is passed
// without a step for each: within a quoted field, all but quotes and line
// ends; within unquoted fields, all but line ends and a delimiter that a
// quote (or the window's end) follows.
void RecordScan::pass(QStringView text, bool toRecordEnd)
{
    const char16_t *at = text.utf16();
    const char16_t *const end = at + text.size();
    const char16_t delimiter = m_delimiter.unicode();
    while (at < end) {
        if (m_state == Unquoted || m_state == Quoted) {
            const char16_t *run = at;
            if (m_state == Quoted) {
                while (run < end && *run != u'"' && *run != u'\n' && *run != u'\r')
                    ++run;
            } else {
                while (run < end && *run != u'\n' && *run != u'\r'
                       && !(*run == delimiter && (run + 1 == end || run[1] == u'"')))
                    ++run;
            }
            if (run != at) {
                m_at += run - at;
                m_afterCrChar = false;
                at = run;
                if (at == end)
                    break;
            }
        }
        take(QChar(*at++));
        if (toRecordEnd && atRecordEnd())
            break;
    }
}

void RecordScan::scanTo(const DecodedWindow &text, qint64 to)
{
    if (to > m_at)
        pass(text.view(m_at, to), false);
}

RecordScan::Boundary RecordScan::boundary(const DecodedWindow &text) const
{
    if (m_state == RecordStart)
        return Yes;
    if (m_state != AfterCr)
        return No;
    if (m_at < text.end())
        return text.at(m_at) == QLatin1Char('\n') ? No : Yes;
    return text.atInputEnd() ? Yes : Undecided;
}

RecordStep RecordScan::next(const DecodedWindow &text)
{
    const qint64 end = text.end();
    for (;;) {
        if (m_passed && atRecordEnd()) {
            const Boundary here = boundary(text);
            if (here == Undecided)
                return { RecordStep::More, m_at };
            // With mergeEmpty a terminator after the end is an empty record that goes with it.
            const bool merges = m_mergeEmpty && (m_at < end ? isTerminator(text.at(m_at)) : !text.atInputEnd());
            if (here == Yes && !merges) {
                m_passed = false;
                return { RecordStep::Found, m_at };
            }
            if (here == Yes && m_at >= end)
                return { RecordStep::More, m_at };
        }
        if (m_at >= end)
            return { text.atInputEnd() ? RecordStep::TextEnd : RecordStep::More, end };
        // Characters up to the next terminator outside a quoted field.
        pass(text.view(m_at, end), true);
        m_passed = true;
    }
}

Cut RecordScan::openQuote() const
{
    return Cut::failed(Outcome::failure(splittexts::openQuote(m_recordLine)),
                       { splittexts::logOpenQuoteLine(), QString::number(m_recordLine) });
}

RecordScan::Boundary RecordBounds::at(const DecodedWindow &text, qint64 at)
{
    if (m_probe.at() > at)
        m_probe = m_committed;
    m_probe.scanTo(text, at);
    return m_probe.boundary(text);
}

Cut RecordBounds::settle(const DecodedWindow &text, const Cut &cut)
{
    if (cut.kind != Cut::More && cut.kind != Cut::End)
        return cut;
    if (m_probe.at() <= cut.at && m_probe.at() > m_committed.at())
        m_committed = m_probe;
    m_committed.scanTo(text, cut.at);
    if (m_probe.at() < m_committed.at())
        m_probe = m_committed;
    if (cut.kind == Cut::End && cut.at >= text.end() && text.atInputEnd() && m_committed.quoteOpen())
        return m_committed.openQuote();
    return cut;
}
