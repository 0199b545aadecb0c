// The five ways of the split: each checks its settings, makes its cut rule and
// runs the part loop with it.
#include "split/textsplitengine.h"

#include "settings/splitchoices.h"
#include "split/amountrule.h"
#include "split/chapteraudit.h"
#include "split/chapterheading.h"
#include "split/linerule.h"
#include "split/matchrule.h"
#include "split/packrule.h"
#include "split/separatorrule.h"
#include "split/splitreport.h"
#include "split/splittexts.h"
#include "split/splitways.h"
#include "tasks/logitems.h"

#include <QRegularExpression>

namespace {
// What both separator ways refuse before their first part.
Outcome checkSeparatorWay(const QString &separator, const QString &whenEmpty, int place)
{
    if (separator.isEmpty())
        return Outcome::failure(whenEmpty);
    if (!isSeparatorPlace(place))
        return Outcome::failure(splittexts::badSeparatorPlace());
    return Outcome::success();
}
}

int TextSplitEngine::splitByPartNum()
{
    logHeading(splittexts::logByPartNum());
    // The part's size needs the text's length: a decoding pass that keeps nothing.
    m_length = m_source.countText();
    if (m_length < 0)
        return stopRequested ? 0 : fail(Outcome::failure(splittexts::readFailed()));
    // With a repeated header the parts share the text after it.
    if (Outcome read = readHeader(); !read)
        return fail(read);
    AmountRule rule(ceilDiv(m_length - m_header.units, settings.PartNum), settings.PartExpandLineEnd);
    return runParts(rule);
}

int TextSplitEngine::splitByPartSize()
{
    logHeading(splittexts::logByPartSize());
    const qint64 amount = parseSizeText(settings.PartSize);
    if (amount < 1)
        return fail(Outcome::failure(splittexts::badPartSize()));
    AmountRule rule(amount, settings.PartExpandLineEnd);
    return runParts(rule);
}

int TextSplitEngine::splitByPartLine()
{
    logHeading(splittexts::logByPartLine());
    if (settings.PartLine < 1)
        return fail(Outcome::failure(splittexts::badPartLine()));
    LineRule rule(settings.PartLine, settings.IgnoreEmptyLine);
    return runParts(rule);
}

int TextSplitEngine::splitBySeparateString()
{
    logHeading(splittexts::logBySeparateString());
    const Outcome checked =
        checkSeparatorWay(settings.SeparateString, splittexts::emptySeparator(), settings.SeparateStringPlace);
    if (!checked)
        return fail(checked);
    SeparatorRule rule(settings.SeparateString, settings.SeparateStringPlace);
    return runUnits(rule);
}

int TextSplitEngine::splitBySeparateRegex()
{
    logHeading(splittexts::logBySeparateRegex());
    const Outcome checked =
        checkSeparatorWay(settings.SeparateRegex, splittexts::emptyRegex(), settings.SeparateStringPlace);
    if (!checked)
        return fail(checked);
    MatchRule rule(settings.SeparateStringPlace, options.maxMatch);
    QStringList detail;
    // Chapters saved by the previous release are found by today's headings.
    if (Outcome compiled = rule.compile(chapterheading::upToDate(settings.SeparateRegex), &detail); !compiled)
        return fail(compiled, QString(), detail);
    rule.setStopFlag(&stopRequested);
    const int result = runUnits(rule);
    m_searchedUnits = rule.searchedUnits();
    m_searchedBytes = rule.searchedBytes();
    return result;
}

// The separator ways' parts as they are, or packed, or audited as chapters.
int TextSplitEngine::runUnits(CutRule &rule)
{
    if (options.chaptersPerPart < 0)
        return fail(Outcome::failure(splittexts::badChaptersPerPart()));
    qint64 size = 0;
    if (!options.packSize.isEmpty() && (size = parseSizeText(options.packSize)) < 1)
        return fail(Outcome::failure(splittexts::badPackSize()));
    const bool lower = settings.SeparateStringPlace == SeparatorInLowerPart;
    // The chapter expression's headings are known: its parts are audited.
    const int chapterLength = settings.SplitWay == SplitBySeparateRegex && lower
        ? chapterheading::maxLengthOf(settings.SeparateRegex)
        : 0;
    if (options.chaptersPerPart == 0 && size == 0 && chapterLength == 0)
        return runParts(rule);
    PackRule pack(rule, lower, options.chaptersPerPart, size);
    ChapterAudit audit;
    if (chapterLength > 0)
        pack.setHeadings(QRegularExpression(chapterheading::lineExpression(chapterLength)), &audit);
    const int result = runParts(pack);
    if (result == 0 && chapterLength > 0 && !stopRequested)
        reportFindings(audit.findings());
    return result;
}

void TextSplitEngine::reportFindings(const QList<ChapterFinding> &findings)
{
    for (const ChapterFinding &finding : findings) {
        // Part 0: the whole text.
        QStringList items{ splittexts::logFinding(), logitems::quoted(settings.File) };
        if (finding.part > 0)
            items << splittexts::logFindingPart(finding.part);
        logitems::warning(items << logitems::quoted(finding.text));
        if (m_report)
            m_report->finding(finding.part, finding.text);
    }
}
