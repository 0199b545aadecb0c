#pragma once

#include "split/cutrule.h"
#include "split/linescan.h"

// Parts of a number of lines; with ignoreEmpty a line is its text, its
// terminator and every empty line after it.
class LineRule : public CutRule
{
public:
    // The most line ends a block of DecodedWindow::skipLineEnds() holds.
    static constexpr qint64 LinesInABlock = 16;

    LineRule(qint64 lines, bool ignoreEmpty) : m_lines(lines), m_ignoreEmpty(ignoreEmpty) {}

    void startPart(qint64 n, qint64 from) override;
    Cut next(const DecodedWindow &text) override;

private:
    qint64 m_lines;
    bool m_ignoreEmpty;
    qint64 m_left = 0;      // line ends still to pass, the one searched for included
    qint64 m_at = 0;        // where the search goes on
    bool m_inLine = false;  // a search for a line's end is under way
    NextLineScan m_nextLine;
};
