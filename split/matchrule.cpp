#include "split/matchrule.h"

#include "settings/splitchoices.h"
#include "split/decodedwindow.h"
#include "split/splittexts.h"
#include "tasks/logitems.h"

using logitems::quoted;

Outcome MatchRule::compile(const QString &pattern, QStringList *detail)
{
    m_pattern = pattern;
    if (m_expression.compile(pattern) == 0) {
        if (!m_expression.usesSearchStart())
            m_utf8Expression.compile(pattern);
        return Outcome::success();
    }
    *detail = QStringList{ splittexts::logRegex(), quoted(pattern), splittexts::logError(),
                           quoted(m_expression.errorText()), splittexts::logErrorOffset(),
                           QString::number(m_expression.errorOffset()) };
    return Outcome::failure(splittexts::badRegex(),
                            splittexts::regexReason(m_expression.errorText(), m_expression.errorOffset()));
}

// The next part starts with the match's own bytes (in the lower part) or after
// them: only its length is kept, not a copy of a possibly long text.
qint64 MatchRule::bodyStart(qint64 n, qint64 from) const
{
    return n > 1 && m_place == SeparatorDropped ? from + m_lastMatch : from;
}

qint64 MatchRule::searchStart(qint64 n, qint64 from) const
{
    return n > 1 && m_place != SeparatorInUpperPart ? from + m_lastMatch : from;
}

void MatchRule::startPart(qint64 n, qint64 from)
{
    m_origin = m_from = m_ownStart = searchStart(n, from);
    m_matchEnd = -1;
    m_seen = 0;
    m_lookedOn = false;
}

Cut MatchRule::next(const DecodedWindow &text)
{
    Cut cut = findCut(text);
    if (m_records)
        cut = m_records->settle(text, cut);
    // A kept match is the part's text: a part holding one is written, so the
    // parts still join back to the input. Dropped, it is no text of the part.
    cut.ownText = m_place != SeparatorDropped || ownTextBefore(cut);
    return cut;
}

// The part's own text lies between the match that opens it and the one that
// ends it.
bool MatchRule::ownTextBefore(const Cut &cut) const
{
    const bool endsAtMatch = cut.kind == Cut::End && cut.at == m_matchEnd;
    return (endsAtMatch ? cut.at - m_lastMatch : cut.at) > m_ownStart;
}

Cut MatchRule::findCut(const DecodedWindow &text)
{
    for (;;) {
        Found match;
        const Cut undecided = search(text, &match);
        if (match.kind != Peek::Found)
            return undecided;
        // Within a record, a match is looked past as an empty one at the cut is.
        if (match.length != 0 || match.at != m_origin || m_lookedOn) {
            const qint64 cut = match.at + (m_place == SeparatorInUpperPart ? match.length : 0);
            const RecordScan::Boundary between = m_records ? m_records->at(text, cut) : RecordScan::Yes;
            if (between == RecordScan::Undecided)
                return Cut::more(m_from);
            if (between == RecordScan::Yes) {
                m_lastMatch = match.length;
                if (m_place == SeparatorInUpperPart)
                    m_matchEnd = cut;
                return Cut::end(cut);
            }
        }
        // An empty match at the cut would cut nothing: look again one character on.
        if (match.at >= text.end())
            return text.atInputEnd() ? Cut::end(text.end()) : Cut::more(match.at);
        const qint64 on = pastCharacter(text, match.at);
        if (on < 0)
            return Cut::more(m_from);
        m_lookedOn = true;
        m_origin = m_from = on;
        m_seen = 0;
    }
}

// Past the character at `at`, a whole pair; -1 while the text does not tell.
qint64 MatchRule::pastCharacter(const DecodedWindow &text, qint64 at) const
{
    const qint64 next = at + 1;
    if (text.holdsUtf8() && at < text.end())
        return uchar(text.utf8().at(text.utf8Index(at))) >= 0xF0 ? next + 1 : next;
    if (next >= text.end())
        return text.atInputEnd() ? next : -1;
    return text.at(at).isHighSurrogate() && text.at(next).isLowSurrogate() ? next + 1 : next;
}

// The leftmost match in the text held, in *match; else what the part's cut waits for.
Cut MatchRule::search(const DecodedWindow &text, Found *match)
{
    const bool textEnd = text.atInputEnd();
    const qint64 begin = text.begin();
    qint64 end = text.end();
    // A high surrogate at the end waits for its low half: the expression
    // would take it for invalid text.
    if (!textEnd && end > begin && !text.holdsUtf8() && text.at(end - 1).isHighSurrogate())
        --end;
    // Never more than a match may span: past it the search fails below.
    if (!textEnd && end - m_from <= qMin(2 * m_seen, m_maxMatch))
        return Cut::more(m_from);
    qint64 start = 0;
    qint64 length = 0;
    m_expression.reachText(end);
    const RegexSearch::Result result = find(text, end, m_from, m_origin, textEnd, &start, &length);
    switch (result) {
    case RegexSearch::Found:
        // The same limit whether or not the window held the whole match.
        if (length > m_maxMatch)
            return tooLong(start);
        *match = { Peek::Found, start, length };
        return Cut::end(match->at);
    case RegexSearch::Error:
        return runaway();
    case RegexSearch::Stopped:
        return Cut::stopped();
    case RegexSearch::NoMatch:
        if (textEnd)
            return Cut::end(text.end());
        goOn(end, end);
        break;
    case RegexSearch::Partial:
        // A match that may begin here could span more than is held for one.
        if (end - start > m_maxMatch)
            return tooLong(start);
        goOn(start, end);
        break;
    }
    return Cut::more(m_from);
}

// The leftmost match from `from` on in the text held up to `end`, in
// positions: in its UTF-8 bytes where the window holds them, else in its
// UTF-16 text. origin: where "\G" holds.
RegexSearch::Result MatchRule::find(const DecodedWindow &text, qint64 end, qint64 from, qint64 origin, bool textEnd,
                                    qint64 *start, qint64 *length)
{
    const qint64 begin = text.begin();
    qsizetype at = 0;
    qsizetype n = 0;
    RegexSearch::Result result;
    if (text.holdsUtf8()) {
        const qint64 handed = m_utf8Expression.searchedBytes();
        const QByteArrayView bytes = text.utf8().first(text.utf8Index(end));
        result = m_utf8Expression.findIn(bytes, text.utf8Index(from), begin == 0, textEnd, &at, &n);
        m_searched += m_utf8Expression.searchedBytes() - handed;
        if (result == RegexSearch::Found || result == RegexSearch::Partial) {
            *start = text.positionAt(at);
            *length = n > 0 ? text.positionAt(at + n) - *start : 0;
        }
        if (result == RegexSearch::Error)
            m_errorText = m_utf8Expression.errorText();
        return result;
    }
    const qint64 handed = m_expression.searchedUnits();
    result = m_expression.findIn(text.view(begin, end), qsizetype(from - begin), qsizetype(origin - begin),
                                 begin == 0, textEnd, &at, &n);
    m_searched += m_expression.searchedUnits() - handed;
    *start = begin + at;
    *length = n;
    if (result == RegexSearch::Error)
        m_errorText = m_expression.errorText();
    return result;
}

// The search goes on from `next` once more text than `end` is held.
void MatchRule::goOn(qint64 next, qint64 end)
{
    m_seen = end - next;
    // "\G" holds at the origin only: while a look-behind could still reach it
    // from the next start, the search stays there.
    if (m_expression.usesSearchStart() && next > m_origin && next - m_origin < m_expression.contextUnits()) {
        m_seen = end - m_origin;
        next = m_origin;
    }
    m_from = next;
}

Cut MatchRule::tooLong(qint64 at) const
{
    return Cut::failed(Outcome::failure(splittexts::matchTooLong(m_pattern, at, m_maxMatch)),
                       { splittexts::logRegex(), quoted(m_pattern), splittexts::logLongMatchAt(),
                         QString::number(at) });
}

Cut MatchRule::runaway() const
{
    return Cut::failed(Outcome::failure(splittexts::runawayRegex(), m_errorText),
                       { splittexts::logRegex(), quoted(m_pattern), splittexts::logError(), quoted(m_errorText) });
}

Peek MatchRule::peekEnd(const DecodedWindow &text, qint64 from, qint64 limit)
{
    Found match = peekMatch(text, from, limit);
    // An empty match where the search starts cuts nothing: the part's search looks on.
    if (match.kind == Peek::Found && match.length == 0 && match.at == from) {
        const qint64 on = pastCharacter(text, from);
        if (on < 0)
            return { Peek::NeedsText, from + 1 };
        match = peekMatch(text, on, limit);
    }
    if (match.kind != Peek::Found)
        return { match.kind, match.at };
    const qint64 end = match.at + (m_place == SeparatorInUpperPart ? match.length : 0);
    return end < limit ? Peek{ Peek::Found, end } : Peek{};
}

// The leftmost match at or after `from` when it starts before `limit`: a few
// characters past limit are searched, more while a match there is undecided,
// up to MaxPeek; one still undecided counts as found, so that a title never
// takes text that may be the next part's.
MatchRule::Found MatchRule::peekMatch(const DecodedWindow &text, qint64 from, qint64 limit)
{
    if (from >= text.end())
        return text.atInputEnd() ? Found{} : Found{ Peek::NeedsText, from, 0 };
    for (qint64 ahead = 64;; ahead *= 4) {
        const qint64 want = limit + ahead;
        if (text.end() < want && !text.atInputEnd())
            return { Peek::NeedsText, want - 1, 0 };
        const qint64 end = qMin(text.end(), want);
        const bool textEnd = text.atInputEnd() && end == text.end();
        qint64 start = 0;
        qint64 length = 0;
        const RegexSearch::Result result = find(text, end, from, from, textEnd, &start, &length);
        if (result != RegexSearch::Found && result != RegexSearch::Partial)
            return {};
        if (start >= limit)
            return {};
        if (result == RegexSearch::Found || textEnd || ahead >= MaxPeek)
            return { Peek::Found, start, length };
    }
}
