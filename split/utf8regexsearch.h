#pragma once

#include "split/regexsearch.h"

#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <memory>

// The separator expression on well-formed UTF-8 as it stands, through PCRE2's
// 8-bit library, so that a split by an expression need not decode its text
// (decoding is most of its work otherwise). Options, limits and memory are
// those of RegexSearch's search without callouts: it finds the same matches,
// at the bytes of the characters where RegexSearch finds them.
//
// compile() refuses what would search differently: "\C" (one code unit, a
// byte here but half a pair in UTF-16), and the caller leaves expressions
// with "\G" to RegexSearch, whose counted search keeps it to its origin.
class Utf8RegexSearch
{
public:
    Utf8RegexSearch();
    ~Utf8RegexSearch();
    Utf8RegexSearch(const Utf8RegexSearch &) = delete;
    Utf8RegexSearch &operator=(const Utf8RegexSearch &) = delete;

    // Whether the expression can be searched in its UTF-8 form.
    bool compile(const QString &pattern);
    bool compiled() const;
    // RegexSearch::findIn() over a window of well-formed UTF-8, in bytes,
    // for an expression without "\G".
    RegexSearch::Result findIn(QByteArrayView window, qsizetype from, bool textStart, bool textEnd, qsizetype *start,
                               qsizetype *length);
    void setStopFlag(const std::atomic<bool> *flag) { m_stop = flag; }
    QString errorText() const { return m_errorText; }
    // Bytes handed to PCRE2 by all searches so far, retries included.
    qint64 searchedBytes() const { return m_searchedBytes; }

private:
    struct Private;
    int match(QByteArrayView window, qsizetype from, uint32_t options);

    std::unique_ptr<Private> d;
    const std::atomic<bool> *m_stop = nullptr;
    QString m_errorText;
    qint64 m_searchedBytes = 0;
};
