#pragma once

#include "split/chapterlengths.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <queue>
#include <vector>

// A finding of the chapter audit, about the part where it shows; part 0 is
// about the whole text.
struct ChapterFinding
{
    qint64 part = 0;
    QString text;
};

// The audit of a novel's chapter sequence, fed each chapter as the split
// finds it: numbers skipped, repeated or going backwards (a volume heading,
// 第二卷, starts the count of the chapters under it again), chapters with
// nothing but blank lines after their heading, and chapters more than ten
// times the median length, where a heading was probably missed.
//
// Its memory is bounded whatever the number of chapters: the lengths are
// counted (ChapterLengths), the first ShownFindings findings are kept and the
// others only counted by kind, and of the chapters that may prove too long
// once the median is known only those that could still be among the first
// named are kept, at most MostLongCandidates of them.
class ChapterAudit
{
public:
    // Chapter `heading` (its whole line) of `length` characters in part `part`.
    void addChapter(qint64 part, const QString &heading, qint64 length, bool empty);
    // The first ShownFindings findings in the order of the text and, when there
    // are more, one about the whole text (part 0) that counts the rest by kind;
    // one when no chapter came at all.
    QList<ChapterFinding> findings() const;
    qint64 chapters() const { return m_chapters; }

    static constexpr qint64 LongFactor = 10;
    static constexpr qsizetype HeadingUnits = 40; // of a heading named in a finding
    static constexpr qsizetype ShownFindings = 20;
    // Past this many, the shortest chapters kept as possibly too long give way:
    // only a median above their length could have named them.
    static constexpr qsizetype MostLongCandidates = 1024;

private:
    enum Kind { Skipped, Repeated, Backwards, Empty, Long, KindCount };
    struct Found
    {
        qint64 chapter = 0;
        Kind kind = Skipped;
        ChapterFinding finding;
    };
    struct Numbered
    {
        QString word; // 章, 回, 卷, chapter ...
        qint64 number = -1;
        QString heading;
    };
    struct Candidate
    {
        qint64 chapter = 0;
        qint64 part = 0;
        QString heading;
        QString before;
        QString after;
    };
    void checkNumber(qint64 chapter, qint64 part, const QString &heading, const QString &shown);
    // The text is made only for a finding that will be named.
    void add(qint64 chapter, Kind kind, qint64 part, const std::function<QString()> &text);
    void considerLong(qint64 chapter, qint64 part, const QString &shown, qint64 length);
    std::vector<Found> longFindings(qint64 median, qint64 limit) const;

    qint64 m_chapters = 0;
    ChapterLengths m_lengths; // of the chapters that are no volumes
    QString m_previous;       // the last chapter's heading, as findings name it
    std::vector<Numbered> m_last; // the last numbered heading of each word in the open volume
    std::vector<Found> m_found;   // the first ShownFindings found as the chapters come
    std::array<qint64, KindCount> m_counts{}; // all found, by kind
    // The ShownFindings greatest lengths so far: a chapter no longer than the
    // least of them comes after that many chapters at least as long.
    std::priority_queue<qint64, std::vector<qint64>, std::greater<>> m_longest;
    std::multimap<qint64, Candidate> m_candidates; // by length
    qint64 m_floor = -1;                            // no longer kept: lengths up to it
    Candidate *m_waiting = nullptr;                 // the last kept, without the heading after it
};
