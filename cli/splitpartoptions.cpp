/*
 * Turns switches of the parsed command line into fields of the split job and refuses those that
 * contradict each other. The job's INPUT and way must be settled first: takeOutputForm() reads
 * both from the job, and takePacking() is handed the way. Fields are stored as the checks go
 * along, so after a failure the options may be half filled and are not to be used. A switch with a
 * value leaves its field alone when absent, while an on/off switch overwrites its field either
 * way.
 */
#include "cli/splitpartoptions.h"

#include "cli/cliutil.h"
#include "cli/commandline.h"

#include "settings/splitchoices.h"
#include "split/partnaming.h"
#include "split/pipedinput.h"
#include "split/splitways.h"
#include "textio/codeclookup.h"

#include <QCommandLineParser>

namespace cli {

// --csv and its delimiter: one character, which a field cannot be quoted by
// and a record cannot end with.
Outcome takeRecords(const QCommandLineParser &parser, const SplitSwitches &s, SplitOptions *options)
{
    options->csvRecords = parser.isSet(s.csv);
    if (!parser.isSet(s.csvDelimiter))
        return Outcome::success();
    if (!options->csvRecords)
        return Outcome::failure(QStringLiteral("--csv-delimiter goes with --csv"));
    const QString value = parser.value(s.csvDelimiter);
    // The checks run on the unescaped text, but the message quotes the value as it was typed.
    const QString delimiter = unescape(value);
    // The size test comes first, so at(0) is never read from an empty text. QString counts UTF-16
    // units: a character beyond U+FFFF, such as an emoji, has size 2 and is refused here, and
    // isSurrogate() refuses a lone half of one.
    if (delimiter.size() != 1 || delimiter == QLatin1String("\"") || delimiter.at(0).isSurrogate()
        || delimiter == QLatin1String("\n") || delimiter == QLatin1String("\r"))
        return Outcome::failure(QStringLiteral("--csv-delimiter takes one character other than a quote or a line "
                                               "break, not '%1'").arg(value));
    options->csvDelimiter = delimiter.at(0);
    return Outcome::success();
}

// Standard input, a filter, the parts' encoding and the manifest.
Outcome takeOutputForm(const QCommandLineParser &parser, const SplitSwitches &s, SplitJob *job)
{
    if (PipedInput::names(job->settings.File) && job->settings.SplitWay == SplitByPartNum)
        return Outcome::failure(QStringLiteral("--parts needs the length of INPUT first, and standard input (-) "
                                               "has none until it ends: choose another way"));
    if (parser.isSet(s.filter)) {
#ifdef Q_OS_WIN
        return Outcome::failure(QStringLiteral("--filter is not available on Windows"));
#else
        job->options.filter = parser.value(s.filter);
        // Only the test trims; the command itself is kept with its spaces as given.
        if (job->options.filter.trimmed().isEmpty())
            return Outcome::failure(QStringLiteral("--filter needs a command"));
#endif
    }
    if (parser.isSet(s.outputEncoding)) {
        const QString name = parser.value(s.outputEncoding);
        // An empty name must not get through: the --bom check below takes an empty outputEncoding
        // to mean that no encoding was given.
        if (name.isEmpty() || !codecForCharsetName(name))
            return Outcome::failure(QStringLiteral("--output-encoding: unknown encoding '%1'").arg(name));
        job->options.outputEncoding = name;
    }
    job->options.byteOrderMark = parser.isSet(s.bom);
    if (job->options.byteOrderMark && job->options.outputEncoding.isEmpty())
        return Outcome::failure(QStringLiteral("--bom goes with --output-encoding"));
    // The manifest lists part files, and a filter writes none of its own.
    job->options.manifest = parser.isSet(s.manifest);
    if (job->options.manifest && !job->options.filter.isEmpty())
        return Outcome::failure(QStringLiteral("--manifest lists the part files: it does not go with --filter"));
    return Outcome::success();
}

namespace {
// The texts keep their %1 open for takeNaming() to fill with the template.
QString templateProblemText(partnaming::TemplateProblem problem)
{
    switch (problem) {
    case partnaming::TemplateProblem::NoNumber:
        return QStringLiteral("--name needs {n} in its template, else parts would share a name: '%1'");
    case partnaming::TemplateProblem::UnknownField:
        return QStringLiteral("--name knows the fields {stem}, {n}, {ext} and {title}: '%1'");
    case partnaming::TemplateProblem::TitleTwice:
        return QStringLiteral("--name takes {title} once at most: '%1'");
    case partnaming::TemplateProblem::NumberAtTitle:
        return QStringLiteral("--name needs a character other than a digit between {n} and {title}: '%1'");
    // Listed instead of a default label, so that compilers which check enum switches can point out
    // a new problem without a text.
    case partnaming::TemplateProblem::None:
        break;
    }
    return QString();
}
} // namespace

// How the parts are named, and whether empty ones are written.
Outcome takeNaming(const QCommandLineParser &parser, const SplitSwitches &s, SplitOptions *options)
{
    options->elideEmpty = parser.isSet(s.elideEmpty);
    if (parser.isSet(s.digits)) {
        const QString value = parser.value(s.digits);
        bool ok = false;
        const int digits = value.toInt(&ok);
        // ok is false for text that is no number and for one too large for an int. The typed value
        // is filled in last, so a % in it is not taken for a place marker.
        if (!ok || digits < 1 || digits > partnaming::MostDigits)
            return Outcome::failure(QStringLiteral("--digits takes a whole number from 1 to %1, not '%2'")
                                        .arg(partnaming::MostDigits)
                                        .arg(value));
        options->partDigits = digits;
    }
    if (!parser.isSet(s.name))
        return Outcome::success();
    const QString pattern = parser.value(s.name);
    // The template is stored only once it has passed, so nameTemplate never receives a refused one
    // here.
    const partnaming::TemplateProblem problem = partnaming::checkTemplate(pattern);
    if (problem != partnaming::TemplateProblem::None)
        return Outcome::failure(templateProblemText(problem).arg(pattern));
    options->nameTemplate = pattern;
    return Outcome::success();
}

// --chapters-per-part and --pack: the separator ways' parts packed, one way or the other.
Outcome takePacking(const QCommandLineParser &parser, const SplitSwitches &s, int way, SplitOptions *options)
{
    const bool perPart = parser.isSet(s.chaptersPerPart);
    const bool pack = parser.isSet(s.pack);
    if (!perPart && !pack)
        return Outcome::success();
    if (perPart && pack)
        return Outcome::failure(QStringLiteral("--chapters-per-part and --pack exclude each other"));
    // Exactly one of the two is set by now, so the message below can name the switch that was
    // used.
    const QCommandLineOption &given = perPart ? s.chaptersPerPart : s.pack;
    if (way != SplitBySeparateString && way != SplitBySeparateRegex)
        return Outcome::failure(QStringLiteral("--%1 goes with --chapters, --separator or --regex")
                                    .arg(given.names().constFirst()));
    if (perPart) {
        // A failure from positiveValue() is passed on as it is, and chaptersPerPart then keeps its
        // earlier value.
        const Valued<int> count = positiveValue(parser, s.chaptersPerPart, 0);
        if (count)
            options->chaptersPerPart = count.value();
        return count.outcome();
    }
    options->packSize = parser.value(s.pack);
    // The size stays text in the options and is parsed here only to check it: "2 KB" gives 2048
    // and passes, "0 KB" gives 0 and is refused.
    if (parseSizeText(options->packSize) < 1)
        return Outcome::failure(QStringLiteral("--pack needs a size of 1 or more, not '%1'").arg(options->packSize));
    return Outcome::success();
}

} // namespace cli
