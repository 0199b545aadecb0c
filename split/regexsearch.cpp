#include "split/regexsearch.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

struct RegexSearch::Private
{
    pcre2_code *code = nullptr;
    pcre2_match_data *matchData = nullptr;
    pcre2_match_context *matchContext = nullptr;
    pcre2_jit_stack *jitStack = nullptr;
};

RegexSearch::RegexSearch() : d(new Private) {}

RegexSearch::~RegexSearch()
{
    release();
    delete d;
}

void RegexSearch::release()
{
    pcre2_jit_stack_free(d->jitStack);
    pcre2_match_context_free(d->matchContext);
    pcre2_match_data_free(d->matchData);
    pcre2_code_free(d->code);
    *d = Private();
}

void RegexSearch::setError(int code)
{
    PCRE2_UCHAR16 buffer[256];
    const int n = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
    m_errorText = n > 0 ? QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), n)
                        : QStringLiteral("PCRE2 error %1").arg(code);
}

int RegexSearch::compile(const QString &pattern)
{
    release();
    m_errorText.clear();
    m_errorOffset = -1;

    // No MULTILINE: "^" and "$" belong to the whole text; DOLLAR_ENDONLY keeps
    // "$" from matching before a final line feed. UCP lets \d, \w and \s take
    // in full-width digits and other scripts, as the toolkit's classes do.
    const uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP | PCRE2_DOTALL
        | PCRE2_DOLLAR_ENDONLY;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    d->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR16>(pattern.utf16()), PCRE2_SIZE(pattern.size()),
                            options, &errorCode, &errorOffset, nullptr);
    if (!d->code) {
        setError(errorCode);
        m_errorOffset = qsizetype(errorOffset);
        return -1;
    }
    d->matchData = pcre2_match_data_create_from_pattern(d->code, nullptr);
    d->matchContext = pcre2_match_context_create(nullptr);
    if (!d->matchData || !d->matchContext) {
        setError(PCRE2_ERROR_NOMEMORY);
        release();
        return -1;
    }
    pcre2_set_match_limit(d->matchContext, MatchLimit);
    pcre2_set_depth_limit(d->matchContext, DepthLimit);
    pcre2_set_heap_limit(d->matchContext, HeapLimitKiB);
    // Look-behind moves back at most this many characters (two code units each
    // at most) per assertion, and assertions may nest; \b looks one further.
    uint32_t lookBehind = 0;
    pcre2_pattern_info(d->code, PCRE2_INFO_MAXLOOKBEHIND, &lookBehind);
    const qsizetype nesting = qMax<qsizetype>(1, pattern.count(QLatin1String("(?<")));
    m_contextUnits = 2 * (qsizetype(lookBehind) + 1) * nesting + 2;
    // JIT where the library has it; the interpreter otherwise.
    if (pcre2_jit_compile(d->code, PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD) == 0) {
        d->jitStack = pcre2_jit_stack_create(32 * 1024, 8 * 1024 * 1024, nullptr);
        if (d->jitStack)
            pcre2_jit_stack_assign(d->matchContext, nullptr, d->jitStack);
    }
    return 0;
}

RegexSearch::Result RegexSearch::find(QStringView subject, qsizetype from, qsizetype *start, qsizetype *length)
{
    return findIn(subject, from, true, true, start, length);
}

RegexSearch::Result RegexSearch::findIn(QStringView window, qsizetype from, bool textStart, bool textEnd,
                                        qsizetype *start, qsizetype *length)
{
    if (!d->code) {
        m_errorText = QStringLiteral("no expression");
        return Error;
    }
    if (from < 0 || from > window.size())
        return NoMatch;
    // "^" belongs to the text's start only; the caller keeps context before
    // `from`, so "\A" cannot match at the window's start either. Before the
    // text's end the hard partial mode reports every match that more text could
    // change, "$", "\z" and "\b" at the window's end included. (NOTEOL would
    // make "$" fail there instead, losing a match at the text's real end.)
    uint32_t options = 0;
    if (!textStart)
        options |= PCRE2_NOTBOL;
    if (!textEnd)
        options |= PCRE2_PARTIAL_HARD;
    const int rc = pcre2_match(d->code, reinterpret_cast<PCRE2_SPTR16>(window.utf16()),
                               PCRE2_SIZE(window.size()), PCRE2_SIZE(from), options, d->matchData,
                               d->matchContext);
    if (rc == PCRE2_ERROR_NOMATCH)
        return NoMatch;
    const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(d->matchData);
    if (rc == PCRE2_ERROR_PARTIAL) {
        *start = qMax(qsizetype(ovector[0]), from);
        *length = 0;
        return Partial;
    }
    if (rc < 0) {
        setError(rc);
        return Error;
    }
    // \K may report a start after the end; the match then counts as empty.
    const qsizetype begin = qMax(qsizetype(ovector[0]), from);
    const qsizetype end = qMax(qsizetype(ovector[1]), begin);
    *start = begin;
    *length = end - begin;
    return Found;
}
