#include "split/chapteraudit.h"

#include "split/chapterheading.h"
#include "split/chapternumber.h"
#include "split/splittexts.h"

#include <algorithm>
#include <limits>

namespace {
QString shown(const QString &heading)
{
    QStringView text(heading);
    while (!text.isEmpty() && chapterheading::isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && chapterheading::isBlank(text.back()))
        text.chop(1);
    return text.first(qMin(text.size(), ChapterAudit::HeadingUnits)).toString();
}

// The word a numbered heading counts in: 章 of 第12章, "chapter" of Chapter XIV;
// empty for headings without a number (楔子, 番外).
QString countWord(QStringView heading)
{
    while (!heading.isEmpty() && chapterheading::isBlank(heading.front()))
        heading = heading.sliced(1);
    if (heading.startsWith(u"Chapter") || heading.startsWith(u"CHAPTER"))
        return QStringLiteral("chapter");
    if (!heading.startsWith(u'第'))
        return QString();
    for (const QChar c : heading.sliced(1)) {
        if (QStringView(u"章回节節卷集部篇话話幕").contains(c)) {
            if (c == u'節')
                return QStringLiteral("节");
            if (c == u'話')
                return QStringLiteral("话");
            return QString(c);
        }
    }
    return QString();
}

// Words of volumes: their headings start the count of the others again.
bool isVolumeWord(const QString &word)
{
    return word.size() == 1 && QStringView(u"卷部集篇").contains(word.front());
}
}

void ChapterAudit::addChapter(qint64 part, const QString &heading, qint64 length, bool empty)
{
    const qint64 chapter = m_chapters++;
    // A volume's heading is followed by its first chapter's: neither empty nor
    // a length to compare.
    const bool volume = isVolumeWord(countWord(heading));
    const QString text = shown(heading);
    if (m_waiting) {
        m_waiting->after = text;
        m_waiting = nullptr;
    }
    checkNumber(chapter, part, heading, text);
    if (empty && !volume)
        add(chapter, Empty, part, [&] { return splittexts::auditEmpty(text); });
    if (!volume) {
        m_lengths.add(length);
        considerLong(chapter, part, text, length);
    }
    m_previous = text;
}

void ChapterAudit::checkNumber(qint64 chapter, qint64 part, const QString &heading, const QString &shown)
{
    const qint64 number = chapterNumber(heading);
    const QString word = countWord(heading);
    if (number < 0 || word.isEmpty())
        return;
    const auto last = std::find_if(m_last.begin(), m_last.end(), [&](const Numbered &n) { return n.word == word; });
    if (last != m_last.end()) {
        if (number > last->number + 1)
            add(chapter, Skipped, part,
                [&] { return splittexts::auditSkipped(last->heading, shown, last->number + 1, number - 1); });
        else if (number == last->number)
            add(chapter, Repeated, part, [&] { return splittexts::auditRepeated(last->heading, shown); });
        else if (number < last->number)
            add(chapter, Backwards, part, [&] { return splittexts::auditBackwards(last->heading, shown); });
    }
    if (isVolumeWord(word))
        m_last.erase(std::remove_if(m_last.begin(), m_last.end(),
                                    [](const Numbered &n) { return !isVolumeWord(n.word); }),
                     m_last.end());
    const auto same = std::find_if(m_last.begin(), m_last.end(), [&](const Numbered &n) { return n.word == word; });
    if (same != m_last.end())
        *same = { word, number, shown };
    else
        m_last.push_back({ word, number, shown });
}

void ChapterAudit::add(qint64 chapter, Kind kind, qint64 part, const std::function<QString()> &text)
{
    ++m_counts[kind];
    if (qsizetype(m_found.size()) < ShownFindings)
        m_found.push_back({ chapter, kind, { part, text() } });
}

// Whether a chapter is too long is known at the end only. It is kept while it
// could be among the first findings named: fewer than ShownFindings findings
// came before it, and fewer than ShownFindings chapters before it are as long
// (were it too long, so would they be).
void ChapterAudit::considerLong(qint64 chapter, qint64 part, const QString &shown, qint64 length)
{
    if (qsizetype(m_found.size()) >= ShownFindings)
        return;
    const bool outdone = qsizetype(m_longest.size()) >= ShownFindings && length <= m_longest.top();
    if (qsizetype(m_longest.size()) < ShownFindings) {
        m_longest.push(length);
    } else if (length > m_longest.top()) {
        m_longest.pop();
        m_longest.push(length);
    }
    if (outdone || length <= m_floor)
        return;
    const auto kept = m_candidates.emplace(length, Candidate{ chapter, part, shown, m_previous, QString() });
    m_waiting = &kept->second;
    if (qsizetype(m_candidates.size()) <= MostLongCandidates)
        return;
    m_floor = m_candidates.begin()->first;
    const auto end = m_candidates.upper_bound(m_floor);
    if (kept->first <= m_floor)
        m_waiting = nullptr;
    m_candidates.erase(m_candidates.begin(), end);
}

std::vector<ChapterAudit::Found> ChapterAudit::longFindings(qint64 median, qint64 limit) const
{
    std::vector<Found> found;
    for (const auto &[length, c] : m_candidates) {
        if (ChapterLengths::longer(length, limit))
            found.push_back({ c.chapter, Long,
                              { c.part, splittexts::auditLong(c.heading, length, median, c.before, c.after) } });
    }
    return found;
}

QList<ChapterFinding> ChapterAudit::findings() const
{
    if (m_chapters == 0)
        return { { 1, splittexts::auditNoHeading() } };
    std::vector<Found> found = m_found;
    std::array<qint64, KindCount> counts = m_counts;
    // A median of one or two chapters says nothing about a third.
    if (m_lengths.count() >= 3) {
        const qint64 median = m_lengths.median();
        const qint64 limit = median > std::numeric_limits<qint64>::max() / LongFactor
            ? std::numeric_limits<qint64>::max()
            : LongFactor * median;
        counts[Long] = m_lengths.countLonger(limit);
        const std::vector<Found> longer = longFindings(median, limit);
        found.insert(found.end(), longer.begin(), longer.end());
    }
    // Those found as the chapters came go before a long one of the same chapter.
    std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.chapter < b.chapter; });
    QList<ChapterFinding> findings;
    for (const Found &f : found) {
        if (findings.size() == ShownFindings)
            break;
        findings << f.finding;
        --counts[f.kind];
    }
    QStringList rest;
    qint64 more = 0;
    const QStringList kinds = splittexts::auditKinds();
    for (int kind = 0; kind < KindCount; ++kind) {
        if (counts[kind] <= 0)
            continue;
        more += counts[kind];
        rest << splittexts::auditKindCount(kinds.at(kind), counts[kind]);
    }
    if (more > 0)
        findings << ChapterFinding{ 0, splittexts::auditMore(more, rest) };
    return findings;
}
