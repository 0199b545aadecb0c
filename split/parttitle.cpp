/*
 * Finds the line that names a part by reading ahead in the source. White space is skipped first,
 * then one line is measured up to a length limit, and last the rule is asked whether the part ends
 * inside that line, which cuts the title short.
 */
#include "split/parttitle.h"

#include "split/cutrule.h"
#include "split/splitpaths.h"
#include "split/splitsource.h"

namespace {
bool endsLine(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Where the part whose search for its end starts at `from` ends, when that is
// before `limit`; else limit. Reads what the rule needs to look at.
qint64 ownTextEnd(SplitSource &source, CutRule &rule, qint64 from, qint64 limit, bool *stopped)
{
    for (;;) {
        const Peek peek = rule.peekEnd(source.text(), from, limit);
        if (peek.kind != Peek::NeedsText)
            return peek.kind == Peek::Found ? peek.at : limit;
        // The rule looks again once the source has the position it asked for, or once the input
        // has ended and no more text can come.
        if (!source.has(peek.at) && !source.atInputEnd()) {
            *stopped = true;
            return limit;
        }
    }
}
}

PartTitleRead readPartTitle(SplitSource &source, CutRule &rule, qint64 n, qint64 from, qint64 headerUnits)
{
    PartTitleRead read;
    const DecodedWindow &text = source.text();
    const qint64 header = n == 1 ? qMax<qint64>(headerUnits, 0) : 0;
    qint64 i = rule.bodyStart(n, from) + header;
    const qint64 limit = i + PartTitleRead::MaxTitleScan;
    while (i < limit && source.has(i) && text.at(i).isSpace())
        ++i;
    qint64 end = i;
    while (end < i + PartTitleUnits + 1 && source.has(end) && !endsLine(text.at(end)))
        ++end;
    read.stopped = !source.has(end) && !source.atInputEnd();
    if (end <= i)
        return read;
    // The part may end at or before i, with only white space of its own; the title then stays
    // empty.
    end = qMin(end, ownTextEnd(source, rule, rule.searchStart(n, from) + header, end, &read.stopped));
    if (end > i)
        read.title = partTitle(text.view(i, end));
    return read;
}
