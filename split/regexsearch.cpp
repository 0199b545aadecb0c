#include "split/regexsearch.h"

#include "split/regexoptions.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <limits>

namespace {
enum class Abort { None, Budget, Stop };

// State of the running counted search, read and written by the callout.
struct CalloutState
{
    Abort abort = Abort::None;
    qsizetype origin = 0;
    qint64 work = 0;
    qint64 allowance = 0;
    quint32 polls = 0;
    const std::atomic<bool> *stop = nullptr;
    QList<size_t> searchStartItems; // pattern offsets of "\G"

    bool stopped()
    {
        return (++polls & 1023) == 0 && stop && stop->load(std::memory_order_relaxed);
    }
};
}

struct RegexSearch::Private
{
    // The pattern as written, compiled code where the library has it: every
    // search but one past the origin of an expression with "\G". Without
    // callouts it keeps PCRE2's own shortcuts (a failed ".*" is not tried
    // again from every later start), which keep a search linear in the text.
    pcre2_code *plain = nullptr;
    // The pattern with a callout before every item: each one a step of work.
    pcre2_code *counted = nullptr;
    bool countedJit = false;
    bool countedJitTried = false;
    pcre2_match_data *matchData = nullptr;
    pcre2_match_context *plainContext = nullptr;
    pcre2_match_context *countedContext = nullptr;
    pcre2_jit_stack *jitStack = nullptr;
    CalloutState state;
};

namespace {
int onCallout(pcre2_callout_block *block, void *data)
{
    auto *d = static_cast<CalloutState *>(data);
    if (++d->work > d->allowance) {
        d->abort = Abort::Budget;
        return PCRE2_ERROR_CALLOUT;
    }
    if (d->stopped()) {
        d->abort = Abort::Stop;
        return PCRE2_ERROR_CALLOUT;
    }
    // "\G" holds at the search's origin only, whatever offset this call began at.
    if (!d->searchStartItems.isEmpty() && block->current_position != size_t(d->origin)
        && d->searchStartItems.contains(block->pattern_position))
        return 1;
    return 0;
}

struct ItemScan
{
    const QString *pattern;
    QList<size_t> *items;
};

int onItem(pcre2_callout_enumerate_block *block, void *data)
{
    auto *scan = static_cast<ItemScan *>(data);
    if (block->next_item_length == 2
        && QStringView(*scan->pattern).mid(qsizetype(block->pattern_position), 2) == QLatin1String("\\G"))
        scan->items->append(block->pattern_position);
    return 0;
}

pcre2_code *compilePattern(const QString &pattern, uint32_t extra, int *errorCode, PCRE2_SIZE *errorOffset)
{
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR16>(pattern.utf16()), PCRE2_SIZE(pattern.size()),
                         regexoptions::compileOptions() | extra, errorCode, errorOffset, nullptr);
}
}

RegexSearch::RegexSearch() : d(new Private) {}

RegexSearch::~RegexSearch()
{
    release();
    delete d;
}

void RegexSearch::release()
{
    pcre2_jit_stack_free(d->jitStack);
    pcre2_match_context_free(d->plainContext);
    pcre2_match_context_free(d->countedContext);
    pcre2_match_data_free(d->matchData);
    pcre2_code_free(d->plain);
    pcre2_code_free(d->counted);
    const std::atomic<bool> *stop = d->state.stop;
    *d = Private();
    d->state.stop = stop;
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

    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    d->counted = compilePattern(pattern, PCRE2_AUTO_CALLOUT, &errorCode, &errorOffset);
    if (!d->counted) {
        setError(errorCode);
        m_errorOffset = qsizetype(errorOffset);
        return -1;
    }
    d->plain = compilePattern(pattern, 0, &errorCode, &errorOffset);
    d->matchData = d->plain ? pcre2_match_data_create_from_pattern(d->counted, nullptr) : nullptr;
    d->plainContext = pcre2_match_context_create(nullptr);
    d->countedContext = pcre2_match_context_create(nullptr);
    if (!d->plain || !d->matchData || !d->plainContext || !d->countedContext) {
        setError(d->plain ? PCRE2_ERROR_NOMEMORY : errorCode);
        release();
        return -1;
    }
    ItemScan scan{ &pattern, &d->state.searchStartItems };
    pcre2_callout_enumerate(d->counted, onItem, &scan);

    // The plain search's match and depth limits follow the text of each search.
    pcre2_set_heap_limit(d->plainContext, HeapLimitKiB);
    // The budget bounds the counted search; only its memory needs a limit.
    pcre2_set_match_limit(d->countedContext, std::numeric_limits<uint32_t>::max());
    pcre2_set_depth_limit(d->countedContext, std::numeric_limits<uint32_t>::max());
    pcre2_set_heap_limit(d->countedContext, HeapLimitKiB);
    pcre2_set_callout(d->countedContext, onCallout, &d->state);
    // Look-behind moves back at most this many characters (two code units each
    // at most) per assertion, and assertions may nest; \b looks one further.
    uint32_t lookBehind = 0;
    pcre2_pattern_info(d->counted, PCRE2_INFO_MAXLOOKBEHIND, &lookBehind);
    const qsizetype nesting = qMax<qsizetype>(1, pattern.count(QLatin1String("(?<")));
    m_contextUnits = 2 * (qsizetype(lookBehind) + 1) * nesting + 2;
    // JIT where the library has it; the interpreter otherwise.
    if (pcre2_jit_compile(d->plain, PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD) == 0) {
        d->jitStack = pcre2_jit_stack_create(32 * 1024, JitStackBytes, nullptr);
        if (d->jitStack) {
            pcre2_jit_stack_assign(d->plainContext, nullptr, d->jitStack);
            pcre2_jit_stack_assign(d->countedContext, nullptr, d->jitStack);
        }
    }
    return 0;
}

bool RegexSearch::usesSearchStart() const
{
    return !d->state.searchStartItems.isEmpty();
}

void RegexSearch::reachText(qint64 units)
{
    d->state.allowance = qMax(d->state.allowance, BaseBudget + BudgetPerUnit * units);
}

void RegexSearch::setStopFlag(const std::atomic<bool> *flag)
{
    d->state.stop = flag;
}

qint64 RegexSearch::countedWork() const
{
    return d->state.work;
}

RegexSearch::Result RegexSearch::find(QStringView subject, qsizetype from, qsizetype *start, qsizetype *length)
{
    reachText(subject.size());
    return findIn(subject, from, from, true, true, start, length);
}

RegexSearch::Result RegexSearch::findIn(QStringView window, qsizetype from, qsizetype origin, bool textStart,
                                        bool textEnd, qsizetype *start, qsizetype *length)
{
    if (!d->plain) {
        m_errorText = QStringLiteral("no expression");
        return Error;
    }
    if (from < 0 || from > window.size())
        return NoMatch;
    if (stopRaised())
        return Stopped;
    const char16_t *subject = window.utf16();
    const auto size = size_t(window.size());
    const uint32_t options = regexoptions::windowOptions(textStart, textEnd);
    // Past its origin a search with "\G" is counted: only the callout keeps
    // "\G" to the origin.
    const int rc = from == origin || !usesSearchStart() ? matchPlain(subject, size, from, options)
                                                        : matchCounted(subject, size, from, origin, options);
    return matchResult(rc, from, start, length);
}

bool RegexSearch::stopRaised() const
{
    return d->state.stop && d->state.stop->load(std::memory_order_relaxed);
}

// What PCRE2's return code `rc` of a search from `from` tells, with the match's
// place taken from the match data.
RegexSearch::Result RegexSearch::matchResult(int rc, qsizetype from, qsizetype *start, qsizetype *length)
{
    if (rc == PCRE2_ERROR_CALLOUT && d->state.abort == Abort::Stop)
        return Stopped;
    if (rc == PCRE2_ERROR_CALLOUT && d->state.abort == Abort::Budget) {
        m_errorText = QStringLiteral("the job's matching work limit (%1 steps) was reached").arg(d->state.allowance);
        return Error;
    }
    const RegexSearch::Result result =
        regexoptions::matchResult(rc, pcre2_get_ovector_pointer(d->matchData), from, start, length);
    if (result != Error)
        return result;
    // A search that ran into its limits after a stop was asked for ends as stopped.
    if (stopRaised())
        return Stopped;
    setError(rc);
    return Error;
}

int RegexSearch::matchPlain(const char16_t *subject, size_t size, qsizetype from, uint32_t options)
{
    const qint64 units = qint64(size) - from;
    const uint32_t limit = regexoptions::matchLimit(units);
    pcre2_set_match_limit(d->plainContext, limit);
    pcre2_set_depth_limit(d->plainContext, limit);
    const auto text = reinterpret_cast<PCRE2_SPTR16>(subject);
    m_searchedUnits += units;
    int rc = pcre2_match(d->plain, text, size, PCRE2_SIZE(from), options, d->matchData, d->plainContext);
    // A long match may fill the compiled code's stack: the interpreter keeps
    // its backtracking on the heap.
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
        m_searchedUnits += units;
        rc = pcre2_match(d->plain, text, size, PCRE2_SIZE(from), options | PCRE2_NO_JIT, d->matchData,
                         d->plainContext);
    }
    return rc;
}

int RegexSearch::matchCounted(const char16_t *subject, size_t size, qsizetype from, qsizetype origin,
                              uint32_t options)
{
    d->state.origin = origin;
    d->state.allowance = qMax(d->state.allowance, BaseBudget);
    d->state.abort = Abort::None;
    if (!d->countedJitTried) {
        d->countedJitTried = true;
        d->countedJit = d->jitStack && pcre2_jit_compile(d->counted, PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD) == 0;
    }
    const auto text = reinterpret_cast<PCRE2_SPTR16>(subject);
    m_searchedUnits += qint64(size) - from;
    int rc = pcre2_match(d->counted, text, size, PCRE2_SIZE(from), options | (d->countedJit ? 0 : PCRE2_NO_JIT),
                         d->matchData, d->countedContext);
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
        d->state.abort = Abort::None;
        m_searchedUnits += qint64(size) - from;
        rc = pcre2_match(d->counted, text, size, PCRE2_SIZE(from), options | PCRE2_NO_JIT, d->matchData,
                         d->countedContext);
    }
    return rc;
}
