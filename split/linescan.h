#pragma once

#include <QtGlobal>

class DecodedWindow;

// One step of a search for a line's end in text that arrives a piece at a time.
struct LineStep
{
    enum Kind {
        Found,   // `at` is where the next line starts
        TextEnd, // the text ends before one
        More,    // undecided: the text before `at` is passed, search again from it
    };
    Kind kind = More;
    qint64 at = 0;
};

// Past the first line terminator at or after `from` (a CR LF pair is one), as
// findLineEnd() finds it in the whole text.
LineStep lineEndFrom(const DecodedWindow &text, qint64 from);

// Past the rest of the line at `from` and the run of terminators after it, as
// findNextLineStart() finds it in the whole text. Keeps whether it stopped
// within the run, for the next step.
class NextLineScan
{
public:
    LineStep step(const DecodedWindow &text, qint64 from);
    // Inside a run of line ends, whose end is not in sight yet.
    bool inRun() const { return m_inRun; }

private:
    bool m_inRun = false;
};
