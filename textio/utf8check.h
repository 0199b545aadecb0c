#pragma once

#include <QByteArrayView>

// Where to end a piece of UTF-8 bytes so that no character is cut: before a
// lead byte in the last three whose sequence does not fit, else at n.
qsizetype utf8CutPoint(const char *bytes, qsizetype n);

// Well-formed UTF-8 as Qt's decoder takes it: no overlong forms, no encoded
// surrogates, nothing above U+10FFFF, no cut sequence. Sixteen bytes at a time
// where the processor can (SSSE3), else a sequence at a time.
bool isWellFormedUtf8(QByteArrayView bytes);

// The same, a sequence at a time on every processor: what the wide check is
// tested against.
bool isWellFormedUtf8Scalar(QByteArrayView bytes);

// The UTF-16 code units that well-formed UTF-8 decodes to, without decoding:
// one for every byte that starts a character, two for a four-byte one.
qsizetype utf16UnitsOfUtf8(QByteArrayView wellFormed);

// Passes whole blocks of well-formed UTF-8 as long as they hold no more than
// *units code units: returns the bytes passed, always at a character's start,
// and lowers *units by the units passed. What is left is for the caller to
// walk a character at a time; it is less than a block's worth.
qsizetype utf8SkipUnits(QByteArrayView wellFormed, qint64 *units);
