#include "split/chapteraudit.h"

#include "split/chapternumber.h"
#include "split/splittexts.h"

#include <algorithm>

namespace {
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QChar(0x3000);
}

QString shown(const QString &heading)
{
    QStringView text(heading);
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text.first(qMin(text.size(), ChapterAudit::HeadingUnits)).toString();
}

// The word a numbered heading counts in: 章 of 第12章, "chapter" of Chapter XIV;
// empty for headings without a number (楔子, 番外).
QString countWord(QStringView heading)
{
    while (!heading.isEmpty() && isBlank(heading.front()))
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
    // A volume's heading is followed by its first chapter's: neither empty nor
    // a length to compare.
    const bool volume = isVolumeWord(countWord(heading));
    const QString text = shown(heading);
    // Past a billion units of headings, later ones are not named again.
    const bool room = m_headings.size() < (qsizetype(1) << 30);
    m_chapters.push_back({ part, length, qint32(m_headings.size()), quint16(room ? text.size() : 0), volume });
    if (room)
        m_headings += text;
    const qsizetype index = qsizetype(m_chapters.size()) - 1;
    checkNumber(heading);
    if (empty && !volume)
        add(index, splittexts::auditEmpty(text));
}

void ChapterAudit::checkNumber(const QString &heading)
{
    const qint64 number = chapterNumber(heading);
    const QString word = countWord(heading);
    if (number < 0 || word.isEmpty())
        return;
    const qsizetype index = qsizetype(m_chapters.size()) - 1;
    const auto last = std::find_if(m_last.begin(), m_last.end(), [&](const Numbered &n) { return n.word == word; });
    if (last != m_last.end()) {
        const QString before = headingOf(last->chapter);
        const QString now = headingOf(index);
        if (number > last->number + 1)
            add(index, splittexts::auditSkipped(before, now, last->number + 1, number - 1));
        else if (number == last->number)
            add(index, splittexts::auditRepeated(before, now));
        else if (number < last->number)
            add(index, splittexts::auditBackwards(before, now));
    }
    if (isVolumeWord(word))
        m_last.erase(std::remove_if(m_last.begin(), m_last.end(),
                                    [](const Numbered &n) { return !isVolumeWord(n.word); }),
                     m_last.end());
    const auto same = std::find_if(m_last.begin(), m_last.end(), [&](const Numbered &n) { return n.word == word; });
    if (same != m_last.end())
        *same = { word, number, index };
    else
        m_last.push_back({ word, number, index });
}

QString ChapterAudit::headingOf(qsizetype chapter) const
{
    const Chapter &c = m_chapters.at(std::size_t(chapter));
    return m_headings.mid(c.headingAt, c.headingSize);
}

void ChapterAudit::add(qsizetype chapter, const QString &text)
{
    m_found.push_back({ chapter, { m_chapters.at(chapter).part, text } });
}

QList<ChapterFinding> ChapterAudit::findings() const
{
    if (m_chapters.empty())
        return { { 1, splittexts::auditNoHeading() } };
    std::vector<qint64> lengths;
    lengths.reserve(m_chapters.size());
    for (const Chapter &chapter : m_chapters) {
        if (!chapter.volume)
            lengths.push_back(chapter.length);
    }
    std::vector<Found> found = m_found;
    // A median of one or two chapters says nothing about a third.
    const bool compared = lengths.size() >= 3;
    qint64 median = 0;
    if (compared) {
        const auto middle = lengths.begin() + qsizetype((lengths.size() - 1) / 2);
        std::nth_element(lengths.begin(), middle, lengths.end());
        median = *middle;
    }
    for (qsizetype i = 0; compared && i < qsizetype(m_chapters.size()); ++i) {
        const Chapter &chapter = m_chapters.at(i);
        if (chapter.volume || chapter.length <= LongFactor * median)
            continue;
        const QString before = i > 0 ? headingOf(i - 1) : QString();
        const QString after = i + 1 < qsizetype(m_chapters.size()) ? headingOf(i + 1) : QString();
        found.push_back({ i, { chapter.part, splittexts::auditLong(headingOf(i), chapter.length, median, before,
                                                                   after) } });
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Found &a, const Found &b) { return a.chapter < b.chapter; });
    QList<ChapterFinding> findings;
    for (const Found &f : found)
        findings << f.finding;
    return findings;
}
