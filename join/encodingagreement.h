#pragma once

#include "tasks/outcome.h"
#include "textio/textencoding.h"

#include <QList>
#include <QString>
#include <QStringList>

// The encodings a join reads its inputs with. Each input is detected on its
// own; the parts of one split are short and the detector misreads the shorter
// ones, so the inputs' answers are weighed together, by the bytes each gave
// the detector, and the heaviest is the agreed encoding (on a tie, the one
// named first in the list). Only ASCII-compatible answers of the UTF-8 and
// detector rounds take part: a mark or the UTF-16/32 pattern belongs to its
// own file and is never imposed.
//
// The agreed encoding replaces an input's own answer only where that answer
// is a guess (no name, or the detector's from less than agreementSureBytes of
// non-ASCII bytes), its own codec is ASCII-compatible like the agreed one, and
// its head decodes strictly in the agreed one (decodesStrictly()). Plain ASCII
// needs no agreement. Every change is logged; so is every input of the UTF-8
// or detector round, or without an answer, that keeps one other than the agreed. The same inputs always give the same answers.
//
// An input that cannot be read keeps codec nullptr and round None; a failure
// when the chosen name has no codec.
Valued<QList<TextEncoding>> agreeEncodings(const QStringList &paths, const QString &chosen);

// Non-ASCII bytes past which the detector's answer is no guess: 1,024 two-byte
// characters, the data uchardet's character-distribution analysis calls
// enough (ENOUGH_DATA_THRESHOLD).
constexpr qsizetype agreementSureBytes = 2048;
