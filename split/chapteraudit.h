#pragma once

#include <QList>
#include <QString>

#include <vector>

// A finding of the chapter audit, about the part where it shows.
struct ChapterFinding
{
    qint64 part = 0;
    QString text;
};

// The audit of a novel's chapter sequence, fed each chapter as the split
// finds it: numbers skipped, repeated or going backwards (a volume heading,
// 第二卷, starts the count of the chapters under it again), chapters with
// nothing but blank lines after their heading, and chapters more than ten
// times the median length, where a heading was probably missed. It keeps a
// few bytes per chapter and its heading, cut short, in one text for all.
class ChapterAudit
{
public:
    // Chapter `heading` (its whole line) of `length` characters in part `part`.
    void addChapter(qint64 part, const QString &heading, qint64 length, bool empty);
    // Every finding in the order of the text; one when no chapter came at all.
    QList<ChapterFinding> findings() const;
    qint64 chapters() const { return qint64(m_chapters.size()); }

    static constexpr qint64 LongFactor = 10;
    static constexpr qsizetype HeadingUnits = 40; // of a heading named in a finding

private:
    struct Chapter
    {
        qint64 part = 0;
        qint64 length = 0;
        qint32 headingAt = 0; // in m_headings
        quint16 headingSize = 0;
        bool volume = false;
    };
    struct Numbered
    {
        QString word; // 章, 回, 卷, chapter ...
        qint64 number = -1;
        qsizetype chapter = 0;
    };
    struct Found
    {
        qsizetype chapter = 0;
        ChapterFinding finding;
    };
    void checkNumber(const QString &heading);
    void add(qsizetype chapter, const QString &text);
    QString headingOf(qsizetype chapter) const;

    std::vector<Chapter> m_chapters;
    QString m_headings;
    std::vector<Numbered> m_last; // the last numbered heading of each word in the open volume
    std::vector<Found> m_found;
};
