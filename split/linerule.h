#pragma once

#include "split/cutrule.h"
#include "split/linescan.h"
#include "split/recordscan.h"

#include <optional>

// Parts of a number of lines; with ignoreEmpty a line is its text, its
// terminator and every empty line after it. With records kept, CSV records
// are counted in place of lines.
class LineRule : public CutRule
{
public:
    // The most line ends a block of DecodedWindow::skipLineEnds() holds.
    static constexpr qint64 LinesInABlock = 16;

    LineRule(qint64 lines, bool ignoreEmpty) : m_lines(lines), m_ignoreEmpty(ignoreEmpty) {}

    // Counts the CSV records of fields split by `delimiter`.
    void keepRecords(QChar delimiter) override { m_records.emplace(delimiter, m_ignoreEmpty); }

    void startPart(qint64 n, qint64 from) override;
    Cut next(const DecodedWindow &text) override;
    // All but the part's last line end, which the rule finds itself; none
    // from inside a run of line ends that counts as one.
    Lines passableLines() const override
    {
        if (m_records || (m_ignoreEmpty && m_nextLine.inRun()))
            return {};
        return { m_left - 1, m_ignoreEmpty };
    }
    void linesPassed(qint64 lines, qint64 at) override;

private:
    Cut nextRecords(const DecodedWindow &text);

    qint64 m_lines;
    bool m_ignoreEmpty;
    qint64 m_left = 0;      // line ends still to pass, the one searched for included
    qint64 m_at = 0;        // where the search goes on
    bool m_inLine = false;  // a search for a line's end is under way
    NextLineScan m_nextLine;
    std::optional<RecordScan> m_records; // goes on from part to part
};
