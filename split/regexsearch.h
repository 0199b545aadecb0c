#pragma once

#include <QString>
#include <QStringView>

// The separator expression of the split: PCRE2 on UTF-16 text, case-sensitive,
// "." across line breaks, "^" and "$" only at the very start and end of the
// whole text. Each search starts at an offset into the text and costs what it
// scans. Invalid UTF-16 (lone surrogates) never matches anything.
//
// The text may come a window at a time: findIn() then reports a match that
// more text could still change as Partial, and the caller grows the window.
class RegexSearch
{
public:
    RegexSearch();
    ~RegexSearch();
    RegexSearch(const RegexSearch &) = delete;
    RegexSearch &operator=(const RegexSearch &) = delete;

    enum Result { Error = -1, NoMatch = 0, Found = 1, Partial = 2 };

    // 0, or -1 with errorText() and errorOffset() telling what is wrong where.
    int compile(const QString &pattern);
    // Leftmost match starting at or after from. Error when the matching runs
    // away (backtracking or memory limits), with errorText().
    Result find(QStringView subject, qsizetype from, qsizetype *start, qsizetype *length);
    // The same over a window of the text. textStart: the window begins the text;
    // textEnd: it ends the text. Before textEnd, a match that more text could
    // extend or complete gives Partial, *start telling where it begins; no match
    // starts before it. The window must hold contextUnits() before `from`.
    Result findIn(QStringView window, qsizetype from, bool textStart, bool textEnd, qsizetype *start,
                  qsizetype *length);
    // Code units before the search position that look-behind may inspect.
    qsizetype contextUnits() const { return m_contextUnits; }

    QString errorText() const { return m_errorText; }
    qsizetype errorOffset() const { return m_errorOffset; }

    // Bounds on one search, so that catastrophic backtracking ends in an error.
    static constexpr quint32 MatchLimit = 10000000;
    static constexpr quint32 DepthLimit = 1000000;
    static constexpr quint32 HeapLimitKiB = 256 * 1024;

private:
    void release();
    void setError(int code);

    struct Private;
    Private *d;
    QString m_errorText;
    qsizetype m_errorOffset = -1;
    qsizetype m_contextUnits = 2;
};
