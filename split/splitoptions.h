#pragma once

#include <QString>
#include <QtGlobal>

// Options of a split that the configuration file does not hold: the windows
// keep them in the per-user store, the command line takes them as switches.
// All off, the split writes exactly what it writes without them.
struct SplitOptions
{
    // The text, in characters, that one match of the expression may span: the
    // split holds a possible match's text until it ends, and fails past this.
    static constexpr qint64 DefaultMaxMatch = qint64(64) << 20;
    qint64 maxMatch = DefaultMaxMatch;
    // Measure every part instead of writing it: nothing is created on disk.
    bool measureOnly = false;
    // The input's first lines, as they are, again at the start of every later
    // part (after the head text); 0: off. The ways count from after them.
    int repeatHeaderLines = 0;
    // Ways 4 and 5: the part's name carries the text that opens it.
    bool nameFromMatch = false;
    // Ways 4 and 5: whole parts of the way (chapters) packed, this many to a
    // part, the text before the first separator with the first; 0: off.
    int chaptersPerPart = 0;
    // Ways 4 and 5: whole parts of the way packed up to this size text's
    // characters; empty: off. A longer one is a part of its own.
    QString packSize;
};
