#pragma once

#include <QString>
#include <QStringView>

// The separator expression of the split: PCRE2 on UTF-16 text, case-sensitive,
// "." across line breaks, "^" and "$" only at the very start and end of the
// whole text. Each search starts at an offset into the whole text and costs
// what it scans. Invalid UTF-16 (lone surrogates) never matches anything.
class RegexSearch
{
public:
    RegexSearch();
    ~RegexSearch();
    RegexSearch(const RegexSearch &) = delete;
    RegexSearch &operator=(const RegexSearch &) = delete;

    enum Result { Error = -1, NoMatch = 0, Found = 1 };

    // 0, or -1 with errorText() and errorOffset() telling what is wrong where.
    int compile(const QString &pattern);
    // Leftmost match starting at or after from. Error when the matching runs
    // away (backtracking or memory limits), with errorText().
    Result find(QStringView subject, qsizetype from, qsizetype *start, qsizetype *length);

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
};
