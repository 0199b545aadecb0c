/*
 * Looks through filled-in split settings and returns the first problem found, changing nothing.
 * The chosen way's value is tested first, then the separator place, then the two paths, which only
 * have to be non-empty. Values belonging to ways that were not chosen are not looked at.
 */
#include "cli/splitsettingscheck.h"

#include "settings/splitchoices.h"
#include "split/regexsearch.h"
#include "split/splitways.h"

namespace cli {

namespace {
// The expression is compiled only as a test and dropped on return, so the error text and offset go
// into the message here.
Outcome checkExpression(const QString &pattern)
{
    if (pattern.isEmpty())
        return Outcome::failure(QStringLiteral("the regular expression is empty"));
    RegexSearch expression;
    if (expression.compile(pattern) != 0)
        return Outcome::failure(QStringLiteral("the regular expression is not valid: %1 at offset %2")
                                    .arg(expression.errorText())
                                    .arg(expression.errorOffset()));
    return Outcome::success();
}

// The value the chosen way needs.
Outcome checkWayValue(const XCfgTextSplit &s)
{
    switch (s.SplitWay) {
    case SplitByPartNum:
        if (s.PartNum < 1)
            return Outcome::failure(QStringLiteral("the number of parts must be 1 or more"));
        break;
    case SplitByPartSize:
        // Refused text and sizes beyond qint64 both parse to 0, so one test covers them: "4 KB" is
        // 4096 and passes, "4 T" is refused.
        if (parseSizeText(s.PartSize) < 1)
            return Outcome::failure(QStringLiteral("the part size '%1' is not a whole number above 0 with an "
                                                   "optional unit (%2, any case)").arg(s.PartSize, sizeUnitList()));
        break;
    case SplitByPartLine:
        if (s.PartLine < 1)
            return Outcome::failure(QStringLiteral("the number of lines must be 1 or more"));
        break;
    case SplitBySeparateString:
        if (s.SeparateString.isEmpty())
            return Outcome::failure(QStringLiteral("the separator is empty"));
        break;
    case SplitBySeparateRegex:
        return checkExpression(s.SeparateRegex);
    // Also catches a number outside the five ways, which a configuration file could hold.
    default:
        return Outcome::failure(
            QStringLiteral("no way of splitting chosen (--parts, --size, --lines, --separator or --regex)"));
    }
    return Outcome::success();
}

} // namespace

Outcome checkSplitSettings(const XCfgTextSplit &s)
{
    const Outcome way = checkWayValue(s);
    if (!way)
        return way;
    // The other ways have no separator, so a bad place does not stop them.
    if ((s.SplitWay == SplitBySeparateString || s.SplitWay == SplitBySeparateRegex)
        && !isSeparatorPlace(s.SeparateStringPlace))
        return Outcome::failure(QStringLiteral("the separator place must be upper, lower or drop"));
    if (s.File.isEmpty())
        return Outcome::failure(QStringLiteral("no INPUT given"));
    if (s.Path.isEmpty())
        return Outcome::failure(QStringLiteral("no OUTDIR given"));
    return Outcome::success();
}

} // namespace cli
