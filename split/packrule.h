#pragma once

#include "split/cutrule.h"

#include <QRegularExpression>
#include <QString>

#include <limits>

class ChapterAudit;

// Whole parts of another rule (the units: chapters, sections) packed into
// parts: `perPart` units each, or as many whole units as fit in `size`
// characters (a unit longer than that is a part of its own, never cut); with
// neither, each unit is a part as the inner rule cuts it. A part is the text
// from its first unit's start to its last unit's end: separators between its
// units stay in it, whatever the inner rule does with the one it ends at.
//
// With the separator in the lower part, the text before the first separator
// is front matter: it goes with the first part and is no unit of the count,
// unless a heading (leadingHeading) opens the text.
//
// Memory: by count nothing more than the inner rule holds; by size the text
// since the last unit's end is held while the open unit may still fit, so
// never more than `size` characters beyond what the inner rule holds.
class PackRule : public CutRule
{
public:
    PackRule(CutRule &inner, bool frontMatter, int perPart, qint64 size);

    // The units' heading lines, fed to `audit`; the first unit's is the text's
    // first line that is not blank when `leadingHeading` matches it.
    void setHeadings(const QRegularExpression &leadingHeading, ChapterAudit *audit);

    qint64 bodyStart(qint64 n, qint64 from) const override;
    qint64 searchStart(qint64 n, qint64 from) const override;
    // The inner rule's cuts fall between records; packing only skips some.
    void keepRecords(QChar delimiter) override { m_inner.keepRecords(delimiter); }
    void startPart(qint64 n, qint64 from) override;
    Cut next(const DecodedWindow &text) override;
    // Until the inner rule has looked at the text, it may still need all of
    // it (a record scan starts at the text's start): nothing is let go.
    qint64 lookBehind() const override
    {
        return m_leadingRead ? m_inner.lookBehind() : std::numeric_limits<qint64>::max() / 2;
    }
    Peek peekEnd(const DecodedWindow &text, qint64 from, qint64 limit) override;

    // A line past this many characters of blanks is not read for a heading.
    static constexpr qint64 MaxLeadingScan = 4096;

private:
    // Where a unit ends: the inner rule's start of the unit after it.
    struct Boundary
    {
        qint64 at = 0;
        qint64 body = 0;
        qint64 search = 0;
    };
    Cut readLeading(const DecodedWindow &text);
    void openUnit(const DecodedWindow &text);
    void scanBody(const DecodedWindow &text, qint64 to);
    Boundary boundaryAt(qint64 at) const;
    bool takeUnit(const Boundary &end, bool last, bool found, bool own, Cut *cut);
    Cut partCut(Cut cut, bool own) const;
    void auditUnit(qint64 end, qint64 part);
    bool fits(qint64 end) const;

    CutRule &m_inner;
    bool m_frontMatter;
    int m_perPart;
    qint64 m_size;
    QRegularExpression m_leadingHeading;
    ChapterAudit *m_audit = nullptr;

    qint64 m_part = 0;        // the open part
    qint64 m_partStart = 0;   // its body's start
    qint64 m_units = 0;       // units it holds
    qint64 m_counted = 0;     // of them, those of the count (not front matter)
    qint64 m_unitNumber = 0;  // the inner rule's part number of the open unit
    bool m_unitOpen = false;  // the inner rule searches for the open unit's end
    bool m_leadingRead = false;
    bool m_isFrontMatter = false; // the open unit is front matter
    Boundary m_next;          // where the unit after the part's last one starts
    Boundary m_cut;           // the same at the end of the part before
    bool m_pending = false;   // a unit found past the part before, opening this one
    Boundary m_pendingEnd;
    bool m_pendingLast = false;
    bool m_pendingOwn = false;
    bool m_partOwn = false;   // a unit the part took holds text besides separators
    Boundary m_last;          // where the unit ended last
    // The open unit, for the audit.
    qint64 m_unitStart = 0;
    QString m_heading;
    qint64 m_scanned = 0;     // text of the unit looked at for more than blanks
    bool m_hasBody = false;
    qint64 m_unitPart = 0;    // the part the open unit begins in
};
