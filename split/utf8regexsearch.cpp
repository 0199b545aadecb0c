/*
 * Runs one compiled expression over windows of UTF-8 bytes. compile() builds the PCRE2 state aside
 * and hands it to d only once it is usable, so a null d means there is nothing to search with.
 * findIn() checks its input, passes the window to match(), and lets regexoptions turn the return
 * code and offsets into a result. Searches share the match data and JIT stack, so one object
 * serves one search at a time.
 */
#include "split/utf8regexsearch.h"

#include "split/regexoptions.h"

// Must come before pcre2.h: it maps the unsuffixed names to the 8-bit functions and types.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

struct Utf8RegexSearch::Private
{
    pcre2_code *code = nullptr;
    pcre2_match_data *matchData = nullptr;
    pcre2_match_context *context = nullptr;
    pcre2_jit_stack *jitStack = nullptr;

    // PCRE2's free functions accept null, so an object that compile() abandons halfway is released
    // too.
    ~Private()
    {
        pcre2_jit_stack_free(jitStack);
        pcre2_match_context_free(context);
        pcre2_match_data_free(matchData);
        pcre2_code_free(code);
    }
};

Utf8RegexSearch::Utf8RegexSearch() = default;

Utf8RegexSearch::~Utf8RegexSearch() = default;

bool Utf8RegexSearch::compile(const QString &pattern)
{
    // Dropped first, so that a refused pattern does not leave the previous expression in use.
    d.reset();
    const QByteArray utf8 = pattern.toUtf8();
    auto made = std::make_unique<Private>();
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    made->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR8>(utf8.constData()), PCRE2_SIZE(utf8.size()),
                               regexoptions::compileOptions() | PCRE2_NEVER_BACKSLASH_C, &errorCode, &errorOffset,
                               nullptr);
    if (!made->code)
        return false;
    made->matchData = pcre2_match_data_create_from_pattern(made->code, nullptr);
    made->context = pcre2_match_context_create(nullptr);
    if (!made->matchData || !made->context)
        return false;
    pcre2_set_heap_limit(made->context, RegexSearch::HeapLimitKiB);
    // A failure here does not fail compile(): pcre2_match() then interprets the pattern. Without
    // an assigned stack, compiled code uses 32 KiB of the machine stack.
    if (pcre2_jit_compile(made->code, PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD) == 0) {
        made->jitStack = pcre2_jit_stack_create(32 * 1024, RegexSearch::JitStackBytes, nullptr);
        if (made->jitStack)
            pcre2_jit_stack_assign(made->context, nullptr, made->jitStack);
    }
    d = std::move(made);
    return true;
}

bool Utf8RegexSearch::compiled() const
{
    return d != nullptr;
}

RegexSearch::Result Utf8RegexSearch::findIn(QByteArrayView window, qsizetype from, bool textStart, bool textEnd,
                                            qsizetype *start, qsizetype *length)
{
    if (!d) {
        m_errorText = QStringLiteral("no expression");
        return RegexSearch::Error;
    }
    // A start equal to the size is let through: an empty match may lie at the end.
    if (from < 0 || from > window.size())
        return RegexSearch::NoMatch;
    const auto stopRaised = [this] { return m_stop && m_stop->load(std::memory_order_relaxed); };
    if (stopRaised())
        return RegexSearch::Stopped;
    const int rc = match(window, from, regexoptions::windowOptions(textStart, textEnd));
    const RegexSearch::Result result =
        regexoptions::matchResult(rc, pcre2_get_ovector_pointer(d->matchData), from, start, length);
    if (result != RegexSearch::Error)
        return result;
    // A stop raised during the match takes precedence over its error.
    if (stopRaised())
        return RegexSearch::Stopped;
    PCRE2_UCHAR8 buffer[256];
    // Negative when PCRE2 has no text for the code or the buffer is too small; the bare number is
    // then reported.
    const int n = pcre2_get_error_message(rc, buffer, sizeof buffer);
    m_errorText = n > 0 ? QString::fromUtf8(reinterpret_cast<const char *>(buffer), n)
                        : QStringLiteral("PCRE2 error %1").arg(rc);
    return RegexSearch::Error;
}

// As RegexSearch's search without callouts: limits that grow with the bytes
// handed over, and the interpreter where a long match fills the compiled
// code's stack.
int Utf8RegexSearch::match(QByteArrayView window, qsizetype from, uint32_t options)
{
    const qint64 bytes = window.size() - from;
    const uint32_t limit = regexoptions::matchLimit(bytes);
    pcre2_set_match_limit(d->context, limit);
    pcre2_set_depth_limit(d->context, limit);
    const auto subject = reinterpret_cast<PCRE2_SPTR8>(window.data());
    const auto size = PCRE2_SIZE(window.size());
    m_searchedBytes += bytes;
    int rc = pcre2_match(d->code, subject, size, PCRE2_SIZE(from), options, d->matchData, d->context);
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
        // The retry hands the same range over again: a 1000-byte window searched from 200 adds
        // 800, then another 800.
        m_searchedBytes += bytes;
        rc = pcre2_match(d->code, subject, size, PCRE2_SIZE(from), options | PCRE2_NO_JIT, d->matchData, d->context);
    }
    return rc;
}
