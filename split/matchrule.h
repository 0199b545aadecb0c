#pragma once

#include "split/cutrule.h"
#include "split/recordscan.h"
#include "split/regexsearch.h"
#include "split/utf8regexsearch.h"

#include <QString>

#include <atomic>
#include <optional>

// Parts that end at a match of a regular expression, which goes to the part
// before it, the part after it, or neither.
//
// The leftmost match is searched a window at a time. Text before a window's end
// that no match can start in belongs to the open part and is let go: only the
// earliest start of a match that the window's end cuts is held, with the
// look-behind before it. Such a match has the window grow to more than twice
// what the search saw past its start, so that a long match is scanned a few
// times in all, not once per piece read, up to maxMatch characters: past it the
// split cannot tell where the part ends, and fails. With records kept, a match
// is a cut only where the part it ends would end between two CSV records; the
// search goes on one character past the start of any other.
//
// Where the window holds well-formed UTF-8 undecoded, the expression searches
// its bytes, through PCRE2's 8-bit library: the same matches, without the
// text being decoded.
class MatchRule : public CutRule
{
public:
    MatchRule(int place, qint64 maxMatch) : m_place(place), m_maxMatch(qMax<qint64>(maxMatch, 1)) {}

    // A failure with the expression's error, and the log items that tell it.
    Outcome compile(const QString &pattern, QStringList *detail);
    void setStopFlag(const std::atomic<bool> *stop)
    {
        m_expression.setStopFlag(stop);
        m_utf8Expression.setStopFlag(stop);
    }
    bool searchesUtf8() const override { return m_utf8Expression.compiled(); }

    void keepRecords(QChar delimiter) override { m_records.emplace(delimiter); }

    qint64 bodyStart(qint64 n, qint64 from) const override;
    qint64 searchStart(qint64 n, qint64 from) const override;
    void startPart(qint64 n, qint64 from) override;
    Cut next(const DecodedWindow &text) override;
    qint64 lookBehind() const override { return qMax<qint64>(2, m_expression.contextUnits()); }
    Peek peekEnd(const DecodedWindow &text, qint64 from, qint64 limit) override;

    // Text past a title's end searched for a match that may still end it there.
    static constexpr qint64 MaxPeek = 4096;
    // Code units (UTF-16, or UTF-8 bytes) handed to PCRE2 by the parts' searches.
    qint64 searchedUnits() const { return m_searched; }
    // Of them, the UTF-8 bytes.
    qint64 searchedBytes() const { return m_utf8Expression.searchedBytes(); }

private:
    struct Found
    {
        Peek::Kind kind = Peek::NotFound;
        qint64 at = 0;
        qint64 length = 0;
    };
    Cut findCut(const DecodedWindow &text);
    bool ownTextBefore(const Cut &cut) const;
    Cut search(const DecodedWindow &text, Found *match);
    void goOn(qint64 next, qint64 end);
    Cut tooLong(qint64 at) const;
    Cut runaway() const;
    Found peekMatch(const DecodedWindow &text, qint64 from, qint64 limit);
    RegexSearch::Result find(const DecodedWindow &text, qint64 end, qint64 from, qint64 origin, bool textEnd,
                             qint64 *start, qint64 *length);
    qint64 pastCharacter(const DecodedWindow &text, qint64 at) const;

    RegexSearch m_expression;
    Utf8RegexSearch m_utf8Expression; // for an expression without "\G"
    QString m_errorText;              // of the search that failed
    QString m_pattern;
    int m_place;
    qint64 m_maxMatch;
    qint64 m_lastMatch = 0;  // the length of the match that ended the part before
    qint64 m_ownStart = 0;   // the open part's own text begins here, past its match
    qint64 m_matchEnd = -1;  // the cut found at a match, in the upper place
    qint64 m_origin = 0;     // where the open part's search began, the place of "\G"
    qint64 m_from = 0;       // where the search goes on
    qint64 m_seen = 0;       // text past m_from that the last search saw without an answer
    bool m_lookedOn = false; // an empty match at the origin had the search look one character on
    qint64 m_searched = 0;
    std::optional<RecordBounds> m_records;
};
