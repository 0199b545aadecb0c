#pragma once

#include "tasks/outcome.h"

#include <QStringList>

class DecodedWindow;

// A rule's answer about the open part, from the text the source holds.
struct Cut
{
    enum Kind {
        More,    // undecided: the text before `at` is the part's; more text is needed
        End,     // the part ends at `at`
        Stopped, // a stop came during the search: the part is cut short
        Failed,  // the part cannot be ended: `failure`, with log items in `detail`
    };
    Kind kind = More;
    qint64 at = 0;
    Outcome failure = Outcome::success();
    QStringList detail;
    // The text before `at` holds some of the part's own text, not only the
    // dropped separators or matches that open or end it (an empty part is left out).
    bool ownText = true;

    static Cut more(qint64 taken) { return { More, taken, Outcome::success(), {} }; }
    static Cut end(qint64 at) { return { End, at, Outcome::success(), {} }; }
    static Cut stopped() { return { Stopped, 0, Outcome::success(), {} }; }
    // The part written so far is no part: the sink removes it.
    static Cut failed(Outcome why, QStringList detail) { return { Failed, 0, std::move(why), std::move(detail) }; }
};

// A step of a look ahead that must not take text: found at `at`, not found,
// or undecided until the text reaches `at`.
struct Peek
{
    enum Kind { Found, NotFound, NeedsText };
    Kind kind = NotFound;
    qint64 at = 0;
};

// One way of cutting: where, in the text the source holds, the open part ends.
// A rule only looks at the text; the source reads it and the sink writes it.
// Positions count UTF-16 code units of the whole text.
class CutRule
{
public:
    virtual ~CutRule() = default;

    // Part n begins at `from`, where the part before it was cut: where its
    // body starts (past a separator that the part before dropped), and where
    // the search for its end starts (past the separator that opens it).
    virtual qint64 bodyStart(qint64 n, qint64 from) const
    {
        Q_UNUSED(n);
        return from;
    }
    virtual qint64 searchStart(qint64 n, qint64 from) const { return bodyStart(n, from); }
    // From now on, cuts fall only between CSV records of fields split by
    // `delimiter` (RFC 4180), and a quote the text ends in fails the last part.
    virtual void keepRecords(QChar delimiter) = 0;
    // The part n that begins at `from` is open.
    virtual void startPart(qint64 n, qint64 from) = 0;
    // Where the open part ends. More is never the answer once the text ends.
    virtual Cut next(const DecodedWindow &text) = 0;
    // Characters before the text taken that the rule may still look at.
    virtual qint64 lookBehind() const { return 2; }
    // The open part goes on at least to here, and the rule looks at none of
    // the text before it (nor at a character that straddles it): that text
    // may pass into the part undecoded. -1: the rule looks at everything.
    virtual qint64 passableTo() const { return -1; }
    // The same by lines, from the text taken on: the line ends (CR, LF or
    // CR LF; with merged, a run of them) that may pass undecoded; then
    // linesPassed() tells how many did and where the text now stands.
    struct Lines
    {
        qint64 count = 0;
        bool merged = false;
    };
    virtual Lines passableLines() const { return {}; }
    virtual void linesPassed(qint64 lines, qint64 at)
    {
        Q_UNUSED(lines);
        Q_UNUSED(at);
    }

    // The rule can look at well-formed UTF-8 as its bytes: a window may hold
    // such text undecoded (DecodedWindow::holdUtf8()).
    virtual bool searchesUtf8() const { return false; }

    // For part names taken from the text: where the part whose search for its
    // end starts at `from` ends, when that is before `limit`, looking ahead only.
    virtual Peek peekEnd(const DecodedWindow &text, qint64 from, qint64 limit)
    {
        Q_UNUSED(text);
        Q_UNUSED(from);
        Q_UNUSED(limit);
        return {};
    }
};
