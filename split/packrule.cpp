#include "split/packrule.h"

#include "split/chapteraudit.h"
#include "split/chapterheading.h"
#include "split/decodedwindow.h"

namespace {
bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

bool isLeadingBlank(QChar c)
{
    return chapterheading::isBlank(c) || isLineBreak(c);
}
}

PackRule::PackRule(CutRule &inner, bool frontMatter, int perPart, qint64 size)
    : m_inner(inner), m_frontMatter(frontMatter), m_perPart(qMax(perPart, 0)), m_size(qMax<qint64>(size, 0))
{
}

void PackRule::setHeadings(const QRegularExpression &leadingHeading, ChapterAudit *audit)
{
    m_leadingHeading = leadingHeading;
    m_audit = audit;
}

// Part n + 1 starts where the open part's last unit ended; part n where the
// part before's did.
qint64 PackRule::bodyStart(qint64 n, qint64 from) const
{
    if (n == 1)
        return m_inner.bodyStart(1, from);
    return n == m_part ? m_cut.body : m_next.body;
}

qint64 PackRule::searchStart(qint64 n, qint64 from) const
{
    if (n == 1)
        return m_inner.searchStart(1, from);
    return n == m_part ? m_cut.search : m_next.search;
}

void PackRule::startPart(qint64 n, qint64 from)
{
    m_part = n;
    m_units = 0;
    m_counted = 0;
    m_partOwn = false;
    if (n > 1) {
        m_cut = m_next;
        m_partStart = m_cut.body;
        return;
    }
    m_unitNumber = 1;
    m_inner.startPart(1, from);
    m_unitOpen = true;
    m_partStart = m_unitStart = m_scanned = m_inner.bodyStart(1, from);
    m_unitPart = 1;
    m_heading.clear();
    m_hasBody = false;
    m_isFrontMatter = false;
    m_leadingRead = !m_frontMatter && !m_audit;
}

// The first line that is not blank, read before the first unit's search: a
// heading opens the text, or what comes before the first cut is front matter.
Cut PackRule::readLeading(const DecodedWindow &text)
{
    const qint64 limit = m_partStart + MaxLeadingScan;
    qint64 i = qMax(m_partStart, text.begin());
    while (i < text.end() && i < limit && isLeadingBlank(text.at(i)))
        ++i;
    qint64 end = i;
    while (end < text.end() && end < i + MaxLeadingScan && !isLineBreak(text.at(end)))
        ++end;
    // The line is read whole unless the blanks or the line run past the scan.
    if (end == text.end() && !text.atInputEnd() && i < limit && end < i + MaxLeadingScan)
        return Cut::more(m_partStart);
    const QStringView line = text.view(i, end);
    const bool heading = m_partStart == 0 && !line.isEmpty() && m_leadingHeading.isValid()
                         && !m_leadingHeading.pattern().isEmpty() && m_leadingHeading.match(line).hasMatch();
    m_isFrontMatter = m_frontMatter && !heading;
    if (heading) {
        m_heading = line.toString();
        m_scanned = end;
    }
    m_leadingRead = true;
    return Cut::more(m_partStart);
}

void PackRule::openUnit(const DecodedWindow &text)
{
    ++m_unitNumber;
    m_inner.startPart(m_unitNumber, m_last.at);
    m_unitOpen = true;
    m_unitStart = m_last.at;
    m_unitPart = m_part;
    m_isFrontMatter = false;
    m_hasBody = false;
    m_scanned = m_last.search;
    // With the separator in the lower part, the inner rule's search starts past the heading it cut at.
    if (m_audit)
        m_heading = text.view(m_last.at, qMin(m_last.search, text.end())).toString();
}

// Whether the open unit holds more than blanks after its heading, up to `to`.
void PackRule::scanBody(const DecodedWindow &text, qint64 to)
{
    if (!m_audit || m_hasBody)
        return;
    to = qMin(to, text.end());
    for (qint64 i = qMax(m_scanned, text.begin()); i < to; ++i) {
        if (!text.at(i).isSpace()) {
            m_hasBody = true;
            return;
        }
    }
    m_scanned = qMax(m_scanned, to);
}

PackRule::Boundary PackRule::boundaryAt(qint64 at) const
{
    return { at, m_inner.bodyStart(m_unitNumber + 1, at), m_inner.searchStart(m_unitNumber + 1, at) };
}

bool PackRule::fits(qint64 end) const
{
    return end - m_partStart <= m_size;
}

void PackRule::auditUnit(qint64 end, qint64 part)
{
    if (m_audit && !m_isFrontMatter)
        m_audit->addChapter(part, m_heading, end - m_unitStart, !m_hasBody);
}

Cut PackRule::next(const DecodedWindow &text)
{
    if (!m_leadingRead) {
        const Cut read = readLeading(text);
        if (!m_leadingRead)
            return read;
    }
    for (;;) {
        Cut cut;
        if (m_pending) {
            // The unit that did not fit in the part before opens this one.
            m_pending = false;
            if (takeUnit(m_pendingEnd, m_pendingLast, false, m_pendingOwn, &cut))
                return cut;
            continue;
        }
        if (!m_unitOpen)
            openUnit(text);
        cut = m_inner.next(text);
        if (cut.kind == Cut::Stopped || cut.kind == Cut::Failed)
            return cut;
        scanBody(text, cut.at);
        if (cut.kind == Cut::More) {
            if (m_size == 0 || m_units == 0)
                return partCut(cut, cut.ownText);
            // The open unit no longer fits: it opens the next part.
            if (!fits(cut.at)) {
                m_unitPart = m_part + 1;
                return partCut(Cut::end(m_next.at), false);
            }
            return partCut(Cut::more(m_next.at), false);
        }
        m_unitOpen = false;
        m_last = boundaryAt(cut.at);
        if (takeUnit(m_last, cut.at >= text.end() && text.atInputEnd(), true, cut.ownText, &cut))
            return cut;
    }
}

// A cut of the part: it holds own text when a unit it took does, or the open
// unit that is its text so far (own).
Cut PackRule::partCut(Cut cut, bool own) const
{
    cut.ownText = m_partOwn || own;
    return cut;
}

// The open unit ends at `end`, the text's end when `last`: true with the
// part's cut in *cut when the part ends, false when it takes more units.
// own: the unit holds text besides its separators.
bool PackRule::takeUnit(const Boundary &end, bool last, bool found, bool own, Cut *cut)
{
    if (m_size > 0 && m_units > 0 && !fits(end.at)) {
        auditUnit(end.at, m_part + 1);
        m_pending = true;
        m_pendingEnd = end;
        m_pendingLast = last;
        m_pendingOwn = own;
        *cut = partCut(Cut::end(m_next.at), false);
        return true;
    }
    if (found)
        auditUnit(end.at, m_unitPart);
    ++m_units;
    if (!m_isFrontMatter)
        ++m_counted;
    m_isFrontMatter = false;
    m_partOwn = m_partOwn || own;
    m_next = end;
    *cut = partCut(Cut::end(end.at), false);
    if (last)
        return true;
    if (m_perPart > 0)
        return m_counted >= m_perPart;
    return m_size == 0;
}

Peek PackRule::peekEnd(const DecodedWindow &text, qint64 from, qint64 limit)
{
    // The part's first unit: its end is its title's end at the latest.
    if (m_pending)
        return m_pendingEnd.at < limit ? Peek{ Peek::Found, m_pendingEnd.at } : Peek{};
    return m_inner.peekEnd(text, from, limit);
}
