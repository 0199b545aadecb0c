#include "split/regexoptions.h"

// Only the options, the same for every code unit width.
#define PCRE2_CODE_UNIT_WIDTH 0
#include <pcre2.h>

#include <limits>

namespace regexoptions {

// No MULTILINE: "^" and "$" belong to the whole text; DOLLAR_ENDONLY keeps
// "$" from matching before a final line feed. UCP lets \d, \w and \s take in
// full-width digits and other scripts, as the toolkit's classes do.
uint32_t compileOptions()
{
    return PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP | PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY;
}

// "^" belongs to the text's start only; the caller keeps context before
// `from`, so "\A" cannot match at the window's start either. Before the
// text's end the hard partial mode reports every match that more text could
// change, "$", "\z" and "\b" at the window's end included. (NOTEOL would
// make "$" fail there instead, losing a match at the text's real end.)
uint32_t windowOptions(bool textStart, bool textEnd)
{
    uint32_t options = 0;
    if (!textStart)
        options |= PCRE2_NOTBOL;
    if (!textEnd)
        options |= PCRE2_PARTIAL_HARD;
    return options;
}

// The limits grow with the text handed over, so that the work of a whole
// split stays within a fixed amount per character.
uint32_t matchLimit(qint64 units)
{
    return uint32_t(qMin<qint64>(RegexSearch::BaseMatchLimit + RegexSearch::MatchLimitPerUnit * units,
                                 std::numeric_limits<uint32_t>::max()));
}

RegexSearch::Result matchResult(int rc, const size_t *ovector, qsizetype from, qsizetype *start, qsizetype *length)
{
    if (rc == PCRE2_ERROR_NOMATCH)
        return RegexSearch::NoMatch;
    if (rc == PCRE2_ERROR_PARTIAL) {
        *start = qMax(qsizetype(ovector[0]), from);
        *length = 0;
        return RegexSearch::Partial;
    }
    if (rc < 0)
        return RegexSearch::Error;
    // \K may report a start after the end; the match then counts as empty.
    const qsizetype begin = qMax(qsizetype(ovector[0]), from);
    const qsizetype end = qMax(qsizetype(ovector[1]), begin);
    *start = begin;
    *length = end - begin;
    return RegexSearch::Found;
}
}
