#pragma once

#include <QString>
#include <QChar>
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

    // STEM.sha256 beside the parts once they are all written: each part's
    // SHA-256 in the form `sha256sum -c` checks, and the input's name, size,
    // SHA-256, encoding and mark, and whether the parts are its bytes.
    bool manifest = false;

    // Where the parts go and in what form.
    // Each part goes to `sh -c filter`, FILE set to its path, in place of a file; empty: off.
    QString filter;
    // The parts' encoding by name; empty: the input's own, byte for byte.
    QString outputEncoding;
    // With outputEncoding: a byte-order mark on each part where the encoding has one.
    bool byteOrderMark = false;

    // CSV records (RFC 4180) are never cut: a quoted field may hold line
    // breaks. The ways count and cut whole records, the repeated header too.
    bool csvRecords = false;
    QChar csvDelimiter = QLatin1Char(',');

    // Part names: the least digits of the number (0: two, three with titles)
    // and a template of fields (empty: the input's name with the number
    // before its extension); see partnaming.h.
    int partDigits = 0;
    QString nameTemplate;
    // No part is written whose own text would be empty: nothing besides the
    // header and the separators or matches that open or end it, wherever they
    // are placed (before the first separator, between two in a row, after the
    // last): the numbers of the parts written stay consecutive.
    bool elideEmpty = false;

    // Ways 4 and 5: whole parts of the way (chapters) packed, this many to a
    // part, the text before the first separator with the first; 0: off.
    int chaptersPerPart = 0;
    // Ways 4 and 5: whole parts of the way packed up to this size text's
    // characters; empty: off. A longer one is a part of its own.
    QString packSize;

    // An expression searches UTF-8 input in its bytes where nothing else
    // looks at the text; off: always in decoded text (tests compare the two).
    bool searchUtf8 = true;
};
