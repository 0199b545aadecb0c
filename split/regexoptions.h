#pragma once

#include "split/regexsearch.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

// What the separator expression's two searches share, RegexSearch on UTF-16
// text and Utf8RegexSearch on UTF-8 bytes, so that both find the same matches.
namespace regexoptions {
// Options of the pattern as written.
uint32_t compileOptions();
// Options of a search over a window of the text.
uint32_t windowOptions(bool textStart, bool textEnd);
// The match and depth limit of a search handed `units` code units.
uint32_t matchLimit(qint64 units);
// What PCRE2's return code `rc` of a search from `from` tells, with the
// match's place from `ovector`. Error for every failure: the caller tells why.
RegexSearch::Result matchResult(int rc, const size_t *ovector, qsizetype from, qsizetype *start, qsizetype *length);
}
