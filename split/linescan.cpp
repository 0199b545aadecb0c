/*
 * Finds line ends in a window that may stop anywhere, even between a CR and its LF. A step that
 * cannot decide yet returns More with the position to pass back once the window has grown; at the
 * input's end the same situation is settled as Found or TextEnd.
 */
#include "split/linescan.h"

#include "split/decodedwindow.h"

namespace {
bool isTerminator(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

LineStep undecided(const DecodedWindow &text, qint64 resumeAt)
{
    return text.atInputEnd() ? LineStep{ LineStep::TextEnd, text.end() } : LineStep{ LineStep::More, resumeAt };
}
}

LineStep lineEndFrom(const DecodedWindow &text, qint64 from)
{
    const qint64 end = text.end();
    if (from >= end)
        return undecided(text, from);
    const qint64 at = text.findTerminator(from, end);
    if (at < 0)
        return undecided(text, end);
    if (text.at(at) == QLatin1Char('\n'))
        return { LineStep::Found, at + 1 };
    // A carriage return: one terminator with a line feed right after it.
    if (at + 1 < end)
        return { LineStep::Found, text.at(at + 1) == QLatin1Char('\n') ? at + 2 : at + 1 };
    // With "ab" and a CR held, the answer is More at 2, so the CR is looked at again beside
    // whatever follows it.
    return text.atInputEnd() ? LineStep{ LineStep::Found, at + 1 } : LineStep{ LineStep::More, at };
}

LineStep NextLineScan::step(const DecodedWindow &text, qint64 from)
{
    const qint64 end = text.end();
    qint64 i = from;
    if (!m_inRun) {
        const qint64 at = i < end ? text.findTerminator(i, end) : -1;
        if (at < 0)
            return undecided(text, qMax(i, end));
        i = at;
        m_inRun = true;
    }
    while (i < end && isTerminator(text.at(i)))
        ++i;
    if (i < end || text.atInputEnd()) {
        m_inRun = false;
        return i < end ? LineStep{ LineStep::Found, i } : LineStep{ LineStep::TextEnd, end };
    }
    // m_inRun stays set, so the next step does not search for a new terminator.
    return { LineStep::More, end };
}
