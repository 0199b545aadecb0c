#include "split/regexsearch.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <limits>

namespace {
enum class Mode { Quick, Counted };
enum class Abort { None, Resume, Budget, Stop };

// State of the running search, read and written by the callout.
struct CalloutState
{
    Mode mode = Mode::Quick;
    Abort abort = Abort::None;
    size_t tried = 0;           // the position the quick try was at
    qsizetype resumeAfter = -1; // counted search of this position only
    size_t resumeAt = 0;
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
    // The pattern with a callout in front: the quick try of every start
    // position reports the position, so that a position that needs more work
    // is known exactly.
    pcre2_code *quick = nullptr;
    bool quickReports = false;
    // The pattern with a callout before every item: each one a step of work.
    pcre2_code *counted = nullptr;
    bool countedJit = false;
    bool countedJitTried = false;
    pcre2_match_data *matchData = nullptr;
    pcre2_match_context *quickContext = nullptr;
    pcre2_match_context *countedContext = nullptr;
    pcre2_jit_stack *jitStack = nullptr;
    CalloutState state;
};

namespace {
int onCallout(pcre2_callout_block *block, void *data)
{
    auto *d = static_cast<CalloutState *>(data);
    if (d->mode == Mode::Quick) {
        d->tried = block->start_match;
        if (d->stopped()) {
            d->abort = Abort::Stop;
            return PCRE2_ERROR_CALLOUT;
        }
        return 0;
    }
    if (d->resumeAfter >= 0 && block->start_match > size_t(d->resumeAfter)) {
        d->abort = Abort::Resume;
        d->resumeAt = block->start_match;
        return PCRE2_ERROR_CALLOUT;
    }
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

// Where a callout can stand first: after the options that must open a pattern,
// such as (*UTF) or (*LIMIT_MATCH=9).
qsizetype afterLeadingOptions(const QString &pattern)
{
    qsizetype i = 0;
    while (pattern.mid(i, 2) == QLatin1String("(*")) {
        qsizetype j = i + 2;
        while (j < pattern.size()
               && (pattern.at(j).isUpper() || pattern.at(j).isDigit() || pattern.at(j) == QLatin1Char('_')
                   || pattern.at(j) == QLatin1Char('=')))
            ++j;
        if (j >= pattern.size() || pattern.at(j) != QLatin1Char(')'))
            break;
        i = j + 1;
    }
    return i;
}

pcre2_code *compilePattern(const QString &pattern, uint32_t extra, int *errorCode, PCRE2_SIZE *errorOffset)
{
    // No MULTILINE: "^" and "$" belong to the whole text; DOLLAR_ENDONLY keeps
    // "$" from matching before a final line feed. UCP lets \d, \w and \s take
    // in full-width digits and other scripts, as the toolkit's classes do.
    const uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP | PCRE2_DOTALL
        | PCRE2_DOLLAR_ENDONLY | extra;
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR16>(pattern.utf16()), PCRE2_SIZE(pattern.size()), options,
                         errorCode, errorOffset, nullptr);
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
    pcre2_match_context_free(d->quickContext);
    pcre2_match_context_free(d->countedContext);
    pcre2_match_data_free(d->matchData);
    pcre2_code_free(d->quick);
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
    // A callout before the first item runs at every start position tried. A
    // pattern that does not take one in front (a quantifier there, say) is
    // tried without it, and a position that needs more is then not known.
    const qsizetype head = afterLeadingOptions(pattern);
    d->quick = compilePattern(pattern.left(head) + QLatin1String("(?C)") + pattern.mid(head), 0, &errorCode,
                              &errorOffset);
    d->quickReports = d->quick != nullptr;
    if (!d->quick)
        d->quick = compilePattern(pattern, 0, &errorCode, &errorOffset);
    d->matchData = d->quick ? pcre2_match_data_create_from_pattern(d->counted, nullptr) : nullptr;
    d->quickContext = pcre2_match_context_create(nullptr);
    d->countedContext = pcre2_match_context_create(nullptr);
    if (!d->quick || !d->matchData || !d->quickContext || !d->countedContext) {
        setError(d->quick ? PCRE2_ERROR_NOMEMORY : errorCode);
        release();
        return -1;
    }
    ItemScan scan{ &pattern, &d->state.searchStartItems };
    pcre2_callout_enumerate(d->counted, onItem, &scan);

    pcre2_set_match_limit(d->quickContext, QuickMatchLimit);
    pcre2_set_depth_limit(d->quickContext, QuickMatchLimit);
    pcre2_set_heap_limit(d->quickContext, HeapLimitKiB);
    // The budget bounds the counted search; only its memory needs a limit.
    pcre2_set_match_limit(d->countedContext, std::numeric_limits<uint32_t>::max());
    pcre2_set_depth_limit(d->countedContext, std::numeric_limits<uint32_t>::max());
    pcre2_set_heap_limit(d->countedContext, HeapLimitKiB);
    pcre2_set_callout(d->quickContext, onCallout, &d->state);
    pcre2_set_callout(d->countedContext, onCallout, &d->state);
    // Look-behind moves back at most this many characters (two code units each
    // at most) per assertion, and assertions may nest; \b looks one further.
    uint32_t lookBehind = 0;
    pcre2_pattern_info(d->counted, PCRE2_INFO_MAXLOOKBEHIND, &lookBehind);
    const qsizetype nesting = qMax<qsizetype>(1, pattern.count(QLatin1String("(?<")));
    m_contextUnits = 2 * (qsizetype(lookBehind) + 1) * nesting + 2;
    // JIT where the library has it; the interpreter otherwise.
    if (pcre2_jit_compile(d->quick, PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD) == 0) {
        d->jitStack = pcre2_jit_stack_create(32 * 1024, JitStackBytes, nullptr);
        if (d->jitStack) {
            pcre2_jit_stack_assign(d->quickContext, nullptr, d->jitStack);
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
    if (!d->quick) {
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
    const auto subject = reinterpret_cast<PCRE2_SPTR16>(window.utf16());
    const auto size = PCRE2_SIZE(window.size());
    d->state.origin = origin;
    d->state.allowance = qMax(d->state.allowance, BaseBudget);

    qsizetype offset = from;
    int rc = 0;
    for (;;) {
        d->state.abort = Abort::None;
        // Past its origin a search with "\G" is counted throughout: only the
        // callout keeps "\G" to the origin.
        qsizetype hard = offset;
        if (offset == origin || !usesSearchStart()) {
            d->state.mode = Mode::Quick;
            d->state.tried = size_t(offset);
            rc = pcre2_match(d->quick, subject, size, PCRE2_SIZE(offset), options, d->matchData, d->quickContext);
            const bool tooMuch = rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT
                || rc == PCRE2_ERROR_HEAPLIMIT || rc == PCRE2_ERROR_JIT_STACKLIMIT;
            if (!tooMuch)
                break;
            if (d->quickReports)
                hard = qsizetype(d->state.tried);
        }
        // The position that needs more work, and only it when it is known,
        // with every step counted; compiled code first, the interpreter (whose
        // backtracking lives on the heap) when a long match fills the stack.
        d->state.mode = Mode::Counted;
        d->state.resumeAfter = d->quickReports && (offset == origin || !usesSearchStart()) ? hard : -1;
        if (!d->countedJitTried) {
            d->countedJitTried = true;
            d->countedJit = d->jitStack && pcre2_jit_compile(d->counted, PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD) == 0;
        }
        rc = pcre2_match(d->counted, subject, size, PCRE2_SIZE(hard), options | (d->countedJit ? 0 : PCRE2_NO_JIT),
                         d->matchData, d->countedContext);
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
            d->state.abort = Abort::None;
            rc = pcre2_match(d->counted, subject, size, PCRE2_SIZE(hard), options | PCRE2_NO_JIT, d->matchData,
                             d->countedContext);
        }
        if (rc == PCRE2_ERROR_CALLOUT && d->state.abort == Abort::Resume) {
            offset = qsizetype(d->state.resumeAt);
            continue;
        }
        break;
    }
    d->state.resumeAfter = -1;

    if (rc == PCRE2_ERROR_NOMATCH)
        return NoMatch;
    if (rc == PCRE2_ERROR_CALLOUT && d->state.abort == Abort::Stop)
        return Stopped;
    if (rc == PCRE2_ERROR_CALLOUT && d->state.abort == Abort::Budget) {
        m_errorText = QStringLiteral("the job's matching work limit (%1 steps) was reached").arg(d->state.allowance);
        return Error;
    }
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
