#pragma once

#include "split/cutrule.h"

#include <QChar>
#include <QStringView>

class DecodedWindow;

// One step of a search for a CSV record's end in text that arrives a piece at a time.
struct RecordStep
{
    enum Kind {
        Found,   // `at` is just past a record's terminator
        TextEnd, // the text ends before one (or the quote of a field is still open)
        More,    // undecided: the text before `at` is passed, search again
    };
    Kind kind = More;
    qint64 at = 0;
};

// Where CSV records end (RFC 4180): at a line terminator (LF, CR or CR LF)
// outside a quoted field. A quote opens a field only as its first character;
// in it, a doubled quote is one quote and line breaks are the field's. The
// state lives between calls, so that a field may span any number of pieces;
// it also counts lines, to tell where an unclosed record began.
class RecordScan
{
public:
    enum Boundary { No, Yes, Undecided };

    // mergeEmpty: a record's end goes on past the empty records after it.
    explicit RecordScan(QChar delimiter = QLatin1Char(','), bool mergeEmpty = false)
        : m_delimiter(delimiter), m_mergeEmpty(mergeEmpty)
    {
    }

    qint64 at() const { return m_at; }
    // Past the end of the record (with mergeEmpty, of the empty ones after
    // it) that goes on from at(), a character at least.
    RecordStep next(const DecodedWindow &text);
    // Passes the text up to `to`, which the window holds.
    void scanTo(const DecodedWindow &text, qint64 to);
    // Whether a record ends at at(); Undecided while that waits for the next character.
    Boundary boundary(const DecodedWindow &text) const;
    // The text so far ends in a quoted field.
    bool quoteOpen() const { return m_state == Quoted; }
    // The line, counting from 1, that the record at at() began on.
    qint64 recordLine() const { return m_recordLine; }
    // The part that ends at the text's end cannot be written when a quote is still open.
    Cut openQuote() const;

private:
    enum State { RecordStart, FieldStart, Unquoted, Quoted, QuoteInQuoted, AfterCr };
    void take(QChar c);
    void pass(QStringView text, bool toRecordEnd);
    // Just past a terminator outside a quoted field (or at the text's start).
    bool atRecordEnd() const { return m_state == RecordStart || m_state == AfterCr; }

    QChar m_delimiter;
    bool m_mergeEmpty;
    State m_state = RecordStart;
    qint64 m_at = 0;
    qint64 m_line = 1;       // of the character at m_at
    qint64 m_recordLine = 1;
    bool m_afterCrChar = false; // the character before m_at is a CR, whatever the state
    bool m_passed = false;      // next() passed a character of the record it looks for
};

// The boundaries of records for a rule that finds its cuts otherwise (a
// separator, a match): a cut counts only between two records. Its positions
// may come back before one asked about, but never before the rule's last
// answer, where the committed scan stands.
class RecordBounds
{
public:
    explicit RecordBounds(QChar delimiter) : m_committed(delimiter), m_probe(delimiter) {}

    // Whether `at`, within the window, lies between two records.
    RecordScan::Boundary at(const DecodedWindow &text, qint64 at);
    // The rule's answer, with the scan moved to it; at the text's end, the
    // failure of a quote left open.
    Cut settle(const DecodedWindow &text, const Cut &cut);

private:
    RecordScan m_committed;
    RecordScan m_probe;
};
