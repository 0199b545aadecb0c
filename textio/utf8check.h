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
