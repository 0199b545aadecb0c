#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <atomic>

// The separator expression of the split: PCRE2 on UTF-16 text, case-sensitive,
// "." across line breaks, "^" and "$" only at the very start and end of the
// whole text. Each search starts at an offset into the text and costs what it
// scans. Invalid UTF-16 (lone surrogates) never matches anything.
//
// The text may come a window at a time: findIn() then reports a match that
// more text could still change as Partial, and the caller grows the window.
//
// A search runs the expression as written, compiled to machine code where the
// library can, under PCRE2's match and depth limits, which grow with the text
// it is handed: an expression that backtracks without end fails in seconds,
// ordinary ones never come near them. Only a search with "\G" past its origin
// runs with a callout before every item; such searches share one work budget,
// which grows with the text reached.
class RegexSearch
{
public:
    RegexSearch();
    ~RegexSearch();
    RegexSearch(const RegexSearch &) = delete;
    RegexSearch &operator=(const RegexSearch &) = delete;

    enum Result { Error = -1, NoMatch = 0, Found = 1, Partial = 2, Stopped = 3 };

    // 0, or -1 with errorText() and errorOffset() telling what is wrong where.
    int compile(const QString &pattern);
    // Leftmost match starting at or after from. Error when the matching runs
    // away (the work budget or the memory limit), with errorText().
    Result find(QStringView subject, qsizetype from, qsizetype *start, qsizetype *length);
    // The same over a window of the text. origin: where the search began, the
    // only place "\G" holds (it may lie before the window). textStart: the
    // window begins the text; textEnd: it ends the text. Before textEnd, a
    // match that more text could extend or complete gives Partial, *start
    // telling where it begins; no match starts before it. The window must hold
    // contextUnits() before `from`. Stopped: the stop flag was raised.
    Result findIn(QStringView window, qsizetype from, qsizetype origin, bool textStart, bool textEnd,
                  qsizetype *start, qsizetype *length);
    // Code units before the search position that look-behind may inspect.
    qsizetype contextUnits() const { return m_contextUnits; }
    // The expression uses "\G": a search that goes on past its origin must
    // keep the origin within contextUnits() or leave it behind for good.
    bool usesSearchStart() const;

    // The text searched so far reaches this many code units: the budget grows
    // with it.
    void reachText(qint64 units);
    // Searches end with Stopped soon after *flag becomes true.
    void setStopFlag(const std::atomic<bool> *flag);
    // Counted work spent so far, in callout steps.
    qint64 countedWork() const;
    // Code units handed to PCRE2 by all searches so far, retries included:
    // the work of the search, for tests to check against the text's length.
    qint64 searchedUnits() const { return m_searchedUnits; }

    QString errorText() const { return m_errorText; }
    qsizetype errorOffset() const { return m_errorOffset; }

    // PCRE2's match and depth limits of a search: a base and a share per code
    // unit handed over. Compiled code applies them to each start position, so
    // that the work of a start position that needs much of them (a ".*" that
    // backtracks through a long window) grows with the window; the base stays
    // small, since an expression may afford it at every position.
    static constexpr qint64 BaseMatchLimit = 100000;
    static constexpr qint64 MatchLimitPerUnit = 32;
    // The budget of the counted searches, in steps: a base and a share per
    // code unit of text reached. Ordinary expressions take a few steps per
    // character.
    static constexpr qint64 BaseBudget = 50000000;
    static constexpr qint64 BudgetPerUnit = 32;
    // Memory of one search: the compiled code's stack, then, when that runs
    // out on a long match, the interpreter's heap (a few million characters).
    static constexpr int JitStackBytes = 64 * 1024 * 1024;
    static constexpr quint32 HeapLimitKiB = 512 * 1024;

private:
    bool stopRaised() const;
    Result matchResult(int rc, qsizetype from, qsizetype *start, qsizetype *length);
    int matchPlain(const char16_t *subject, size_t size, qsizetype from, uint32_t options);
    int matchCounted(const char16_t *subject, size_t size, qsizetype from, qsizetype origin, uint32_t options);
    void release();
    void setError(int code);

    struct Private;
    Private *d;
    QString m_errorText;
    qsizetype m_errorOffset = -1;
    qsizetype m_contextUnits = 2;
    qint64 m_searchedUnits = 0;
};
