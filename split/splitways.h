#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Helpers of the ways that cut by amount. Positions count UTF-16 code units.

// total / parts rounded up, at least 1; 1 when either is not positive.
qint64 ceilDiv(qint64 total, int parts);
// A size text such as "700 KB", "5 MiB", "5K" or "100": a whole number above
// 0 in ASCII digits and an optional unit of sizeUnitList() (any case, blanks
// allowed around and between), read as the number times its unit. Anything
// else (a sign, a fraction, an unknown unit, trailing text, a size past 64
// bits) reads as 0, the refusal: a typo never becomes a smaller size.
qint64 parseSizeText(const QString &text);
// The units a size text may name, as a list for messages: "B, K, KB, KiB, ...".
QString sizeUnitList();
// Index of the last character of the first line terminator at or after start
// (the LF of a CR LF pair), or -1.
qsizetype findLineEnd(QStringView text, qsizetype start);
// Index of the first character after the first run of CR/LF at or after start,
// or -1 when no such run exists or nothing follows it.
qsizetype findNextLineStart(QStringView text, qsizetype start);
// Index of the first carriage return or line feed in text, or -1. The scan
// that every line search spends its time in.
qsizetype findTerminator(QStringView text);
// The same in ASCII bytes, where a byte is a code unit: half the memory to
// read, twice the characters to a compare.
qsizetype findTerminator(QByteArrayView ascii);
// Passes whole blocks of ASCII text as long as they hold fewer line ends than
// *lines, lowering *lines by those they hold, and returns the bytes passed:
// counting sixteen bytes at a time instead of a search per line. A line end
// is as findLineEnd() finds it; with ignoreEmpty, as findNextLineStart() does
// (a run of terminators, ending where the next line starts). Where the last
// byte passed is one the next byte decides about (a CR; with ignoreEmpty, any
// terminator), the offset returned is that byte's: a search from there ends
// the next line where a search from the start would.
qsizetype skipLineEnds(QByteArrayView ascii, qint64 *lines, bool ignoreEmpty);
