/*
 * Turns the command line of a split into a SplitJob, or into a failed Outcome whose message says
 * what is wrong with it. describeSplit registers the switches with a parser; after parsing,
 * readSplitJob starts from the defaults or a configuration file and lays the given options over
 * them. Its steps run in a fixed order, and the first failure skips the rest, because later steps
 * read what earlier ones stored, above all SplitWay. --chapters has no way of its own: it becomes
 * the expression way before the options that depend on the way are checked.
 */
#include "cli/splitcommandline.h"

#include "cli/cliutil.h"
#include "cli/commandline.h"
#include "cli/splitpartoptions.h"
#include "cli/splitsettingscheck.h"

#include "settings/splitchoices.h"
#include "split/chapterheading.h"
#include "split/partnaming.h"
#include "split/splitways.h"

#include <QCommandLineParser>

#include <utility>

namespace cli {

namespace {
// A non-empty value name is what makes QCommandLineOption expect a value, so `valueName` must not
// be empty here.
QCommandLineOption valueOption(const QString &name, const QString &description, const QString &valueName)
{
    return QCommandLineOption(name, description, valueName);
}

// Without a value name the option takes no value: a word after it on the command line is read as
// an argument of its own, and only isSet says anything about it.
QCommandLineOption flagOption(const QString &name, const QString &description)
{
    return QCommandLineOption(name, description);
}
}

// Members are initialised in the order the struct declares them, so this list keeps that order.
// The options built here carry no default value for the parser: the defaults named in the texts
// live in the settings and in the functions below, which ask isSet first or pass a fallback.
// Limits such as MostDigits are filled into the texts from their constants, so the help follows
// when a constant changes.
SplitSwitches::SplitSwitches()
    : help(helpOption()),
      parts(valueOption(QStringLiteral("parts"),
                        QStringLiteral("Split into at most N parts: each part takes the text's length "
                                       "divided by N, rounded up, so a short text can give fewer."),
                        QStringLiteral("N"))),
      size(valueOption(QStringLiteral("size"),
                       QStringLiteral("Parts of SIZE characters: a whole number with an optional "
                                      "unit (%1, any case; K is 1024), e.g. \"700 KB\", "
                                      "\"2 GB\", \"5000\".").arg(sizeUnitList()),
                       QStringLiteral("SIZE"))),
      lines(valueOption(QStringLiteral("lines"), QStringLiteral("Parts of N lines."), QStringLiteral("N"))),
      separator(valueOption(QStringLiteral("separator"), QStringLiteral("Cut at every occurrence of TEXT."),
                            QStringLiteral("TEXT"))),
      regex(valueOption(QStringLiteral("regex"), QStringLiteral("Cut at every match of EXPR."),
                        QStringLiteral("EXPR"))),
      chapters(flagOption(QStringLiteral("chapters"),
                          QStringLiteral("Cut before every chapter heading of a novel (第12章, 第一百二十三章, "
                                         "楔子, 番外, Chapter XIV, ...): each part begins with its heading's line."))),
      chapterMaxLength(valueOption(QStringLiteral("chapter-max-length"),
                                   QStringLiteral("With --chapters, the most characters a heading line holds "
                                                  "without the blanks around it (default %1).")
                                       .arg(chapterheading::DefaultMaxLength),
                                   QStringLiteral("N"))),
      extend(flagOption(QStringLiteral("extend-line"),
                        QStringLiteral("With --parts or --size, end each part at the end of its line (default)."))),
      noExtend(flagOption(QStringLiteral("no-extend-line"), QStringLiteral("With --parts or --size, cut exactly."))),
      merge(flagOption(QStringLiteral("merge-empty-lines"),
                       QStringLiteral("With --lines, count a line and the empty lines after it as one (default)."))),
      noMerge(flagOption(QStringLiteral("no-merge-empty-lines"), QStringLiteral("With --lines, count every line."))),
      place(valueOption(QStringLiteral("place"),
                        QStringLiteral("Where the separator goes: upper (end of the part before, "
                                       "default), lower (start of the part after) or drop."),
                        QStringLiteral("PLACE"))),
      head(valueOption(QStringLiteral("head"), QStringLiteral("Text at the start of every part."),
                       QStringLiteral("TEXT"))),
      tail(valueOption(QStringLiteral("tail"), QStringLiteral("Text at the end of every part."),
                       QStringLiteral("TEXT"))),
      encoding(encodingOption()),
      config(valueOption(QStringLiteral("config"),
                         QStringLiteral("Take every setting from the split settings of a configuration file, INPUT "
                                        "and OUTDIR included; options and arguments given beside it override."),
                         QStringLiteral("FILE"))),
      verbose(verboseOption()),
      dryRun(flagOption(QStringLiteral("dry-run"),
                        QStringLiteral("Show the parts the split would write, and write nothing."))),
      repeatHeader(valueOption(QStringLiteral("repeat-header"),
                               QStringLiteral("Repeat the first N lines of INPUT (records, with --csv), as they are, "
                                              "at the start of every later part (after --head); the way counts from "
                                              "after them."),
                               QStringLiteral("N"))),
      nameFromMatch(flagOption(QStringLiteral("name-from-match"),
                               QStringLiteral("With --separator, --regex or --chapters, add the part's first line that is not "
                                              "blank (with --place lower: the line its match begins) to its file "
                                              "name."))),
      maxMatch(valueOption(QStringLiteral("max-match"),
                           QStringLiteral("With --regex or --chapters, the most characters one match may span, e.g. "
                                          "\"64 MB\" (default); past it the split fails."),
                           QStringLiteral("SIZE"))),
      filter(valueOption(QStringLiteral("filter"),
                         QStringLiteral("Give each part to 'sh -c COMMAND', with FILE set to the part's path, in "
                                        "place of writing it, e.g. --filter 'gzip > \"$FILE.gz\"'. A command that "
                                        "ends with a status other than 0 fails its part; what it prints goes to standard error."),
                         QStringLiteral("COMMAND"))),
      outputEncoding(valueOption(QStringLiteral("output-encoding"),
                                 QStringLiteral("Write the parts in NAME (e.g. UTF-8) instead of INPUT's own "
                                                "encoding; such parts are not byte-exact pieces of INPUT."),
                                 QStringLiteral("NAME"))),
      bom(flagOption(QStringLiteral("bom"),
                     QStringLiteral("With --output-encoding, begin each part with a byte-order mark where NAME "
                                    "has one (UTF-8, UTF-16, UTF-32)."))),
      manifest(flagOption(QStringLiteral("manifest"),
                          QStringLiteral("Write STEM.sha256 beside the parts (STEM: INPUT's name before its "
                                         "extension), which 'sha256sum -c' checks, with INPUT's name, size, "
                                         "SHA-256, encoding and byte-order mark; 'join -o OUT STEM.sha256' checks "
                                         "the parts and joins them, and with --restore gives INPUT back byte for "
                                         "byte when the parts are its own bytes."))),
      csv(flagOption(QStringLiteral("csv"),
                     QStringLiteral("Never cut a CSV record (RFC 4180): a quoted field may hold the delimiter, "
                                    "doubled quotes and line breaks. --lines counts records, --parts and --size end "
                                    "each part at the end of a record, --separator, --regex and --chapters cut only "
                                    "between records. A quote left open fails the split, naming the line its "
                                    "record began on; the parts before it stay."))),
      csvDelimiter(valueOption(QStringLiteral("csv-delimiter"),
                               QStringLiteral("With --csv, the character between fields (default ','): one "
                                              "character, such as ';' or '\\t', but no quote."),
                               QStringLiteral("C"))),
      digits(valueOption(QStringLiteral("digits"),
                         QStringLiteral("The least digits of the parts' numbers, 1 to %1 (default 2: name.01.txt; "
                                        "3 with --name-from-match).").arg(partnaming::MostDigits),
                         QStringLiteral("N"))),
      name(valueOption(QStringLiteral("name"),
                       QStringLiteral("Name the parts by TEMPLATE, which must hold {n} (the number, padded as "
                                      "--digits says) and may hold {stem} (INPUT's name before its last dot), "
                                      "{ext} (the extension after it) and {title} (the part's title with "
                                      "--name-from-match, else empty). A dot right before an empty {ext} or "
                                      "{title} is left out. Default: \"{stem}.{n}.{ext}\"."),
                       QStringLiteral("TEMPLATE"))),
      elideEmpty(flagOption(QStringLiteral("elide-empty"),
                            QStringLiteral("Write no empty part: one that would hold none of INPUT's text besides "
                                           "the repeated header and, with --place drop, the separators or matches "
                                           "that open or end it (before the first separator, between two in a "
                                           "row, after the last; packed parts too). A separator kept in its part "
                                           "is its text. The parts written are numbered without gaps."))),
      chaptersPerPart(valueOption(QStringLiteral("chapters-per-part"),
                                  QStringLiteral("With --chapters, --separator or --regex, put K of its parts "
                                                 "(chapters) in each part; the text before the first heading "
                                                 "goes with the first."),
                                  QStringLiteral("K"))),
      pack(valueOption(QStringLiteral("pack"),
                       QStringLiteral("With --chapters, --separator or --regex, fill each part with whole chapters "
                                      "up to SIZE characters (as --size reads it); a longer chapter is a part of "
                                      "its own, never cut."),
                       QStringLiteral("SIZE")))
{
}

// Must run before the parser parses, and with the same switches that readSplitJob gets later,
// since options are looked up by their names. The rules between options are only described here;
// the take and check functions enforce them.
void describeSplit(QCommandLineParser *parser, const SplitSwitches &s)
{
    parser->setApplicationDescription(QStringLiteral(
        "Splits INPUT into numbered parts in OUTDIR (created when missing), written in\n"
        "the encoding detected for INPUT. Give exactly one way: --parts, --size,\n"
        "--lines, --separator, --regex or --chapters. Prints one line per part: path, size in\n"
        "bytes and state (ok or failed), tab-separated. With --dry-run nothing is\n"
        "written, and each line holds the part's number, path, size in characters\n"
        "and in bytes, and its first line (shortened), tab-separated.\n"
        "Texts take the escapes \\n, \\t, \\r and \\\\."));
    // The help lists options in the order they are added. A new switch has to appear in one of the
    // two lists, or the parser refuses it as unknown when a user gives it.
    parser->addOptions({ s.help, s.parts, s.size, s.lines, s.separator, s.regex, s.chapters,
                         s.chapterMaxLength, s.extend, s.noExtend, s.merge,
                         s.noMerge, s.place, s.head, s.tail, s.encoding, s.config, s.verbose, s.dryRun,
                         s.repeatHeader, s.nameFromMatch, s.maxMatch, s.chaptersPerPart, s.pack, s.csv,
                         s.csvDelimiter });
    parser->addOptions({ s.filter, s.outputEncoding, s.bom, s.manifest, s.digits, s.name, s.elideEmpty });
    // The parser uses positional arguments for the help text alone and does not count them;
    // takeFiles does that.
    parser->addPositionalArgument(QStringLiteral("INPUT"),
                                  QStringLiteral("The file to split; - splits standard input (any way but --parts), "
                                                 "into parts named stdin.01 and on."));
    parser->addPositionalArgument(QStringLiteral("OUTDIR"), QStringLiteral("The folder that receives the parts."));
}

namespace {
// The settings a split starts from: the configuration file's, or the defaults.
Valued<XCfgTextSplit> startingSettings(const QCommandLineParser &parser, const SplitSwitches &s)
{
    // Default-constructed settings still hold no choice by the user, which is why checkOneWay
    // insists on a way when there is no configuration file.
    if (!parser.isSet(s.config))
        return XCfgTextSplit();
    // A file that does not load ends the job here. Falling back to the defaults would split with
    // settings the user did not ask for.
    const Valued<ConfigRecords> records = loadConfig(parser.value(s.config));
    if (!records)
        return records.outcome();
    // Of the records in the file, only those for splitting are used.
    return records.value().split;
}

// INPUT and OUTDIR; with a configuration file either may come from it.
Outcome takeFiles(const QCommandLineParser &parser, bool fromConfig, XCfgTextSplit *settings)
{
    // Everything that is neither an option nor an option's value, in the order typed.
    const QStringList positional = parser.positionalArguments();
    // The first surplus argument is the one named: "a.txt out more extra" fails on "more". An
    // unquoted value with a blank ends up here too, as in --size 700 KB a.txt out, where KB counts
    // as INPUT and out is the surplus one.
    if (positional.size() > 2)
        return Outcome::failure(QStringLiteral("unexpected argument '%1'").arg(positional.at(2)));
    // With a configuration file, none or one is enough, as the file's File and Path stand in for
    // what is not given.
    if (!fromConfig && positional.size() < 2)
        return Outcome::failure(positional.isEmpty() ? QStringLiteral("no INPUT and OUTDIR given")
                                                     : QStringLiteral("no OUTDIR given"));
    // Arguments count by position, so a single one beside --config replaces INPUT and keeps the
    // file's OUTDIR. To replace OUTDIR, both must be given.
    if (positional.size() > 0)
        settings->File = positional.at(0);
    if (positional.size() > 1)
        settings->Path = positional.at(1);
    return Outcome::success();
}

// At most one way, and one at all unless a configuration file chose it.
Outcome checkOneWay(const QCommandLineParser &parser, const SplitSwitches &s, bool fromConfig)
{
    QStringList given;
    // --chapters counts as a way although it ends up as an expression. Refusing it beside --regex
    // here is what lets takeChapters overwrite SeparateRegex without losing a typed expression. A
    // new way must join this list.
    for (const QCommandLineOption *way : { &s.parts, &s.size, &s.lines, &s.separator, &s.regex, &s.chapters }) {
        if (parser.isSet(*way))
            given << QStringLiteral("--") + way->names().constFirst();
    }
    if (given.size() > 1)
        return Outcome::failure(QStringLiteral("choose one way of splitting, not %1")
                                    .arg(given.join(QStringLiteral(", "))));
    // When a configuration file is given and no way is, its SplitWay and the value that belongs to
    // it stay in force.
    if (given.isEmpty() && !fromConfig)
        return Outcome::failure(QStringLiteral("choose a way of splitting: --parts, --size, --lines, "
                                               "--separator, --regex or --chapters"));
    return Outcome::success();
}

// A count of 1 or more, when `option` gives one.
Outcome takeCount(const QCommandLineParser &parser, const QCommandLineOption &option, int *count)
{
    // The present count goes in as the fallback, so an option that is not given writes back the
    // value already there, be it a default or one from the configuration file.
    const Valued<int> value = positiveValue(parser, option, *count);
    if (value)
        *count = value.value();
    // The success or failure of reading the value is passed on; after a failure *count is
    // unchanged.
    return value.outcome();
}

// The way given, and its value.
Outcome takeWay(const QCommandLineParser &parser, const SplitSwitches &s, XCfgTextSplit *settings)
{
    // checkOneWay has run before, so at most one of these branches applies and their order does
    // not matter. With --chapters or no way at all, the settings pass through untouched.
    if (parser.isSet(s.parts)) {
        settings->SplitWay = SplitByPartNum;
        return takeCount(parser, s.parts, &settings->PartNum);
    }
    if (parser.isSet(s.lines)) {
        settings->SplitWay = SplitByPartLine;
        return takeCount(parser, s.lines, &settings->PartLine);
    }
    // The size is stored as typed, unit included, and no failure is reported here.
    // checkSplitSettings looks at the settings at the end of takeSettings.
    if (parser.isSet(s.size)) {
        settings->SplitWay = SplitByPartSize;
        settings->PartSize = parser.value(s.size);
    } else if (parser.isSet(s.separator)) {
        // The separator takes the escapes the description promises, so a typed \n, two characters,
        // becomes one line break.
        settings->SplitWay = SplitBySeparateString;
        settings->SeparateString = unescape(parser.value(s.separator));
    } else if (parser.isSet(s.regex)) {
        // The expression is not unescaped, because backslashes belong to its own syntax.
        // Unescaping would turn a\\b, which matches a backslash between two letters, into a\b,
        // where \b is a word boundary.
        settings->SplitWay = SplitBySeparateRegex;
        settings->SeparateRegex = parser.value(s.regex);
    }
    return Outcome::success();
}

// A pair of switches such as --extend-line / --no-extend-line: sets *value when
// one of them is given, fails when both are.
Outcome takeSwitch(const QCommandLineParser &parser, const QCommandLineOption &on, const QCommandLineOption &off,
                   bool *value)
{
    // Giving both is an error whichever comes last; the later one does not win.
    if (parser.isSet(on) && parser.isSet(off))
        return Outcome::failure(QStringLiteral("--%1 and --%2 exclude each other")
                                    .arg(on.names().constFirst(), off.names().constFirst()));
    // With neither given, *value keeps what the defaults or the configuration file put there. That
    // is why the pair exists: a single flag could not switch off a setting that the file switched
    // on.
    if (parser.isSet(on))
        *value = true;
    else if (parser.isSet(off))
        *value = false;
    return Outcome::success();
}

// Translates the word after --place into a SeparatorPlace. When the option is absent, *place is
// left alone, so a place from the configuration file survives. Words are compared exactly: "lower"
// is taken, "Lower" is refused.
Outcome takePlace(const QCommandLineParser &parser, const QCommandLineOption &option, int *place)
{
    if (!parser.isSet(option))
        return Outcome::success();
    const QString value = parser.value(option);
    const std::pair<QLatin1String, SeparatorPlace> places[] = {
        { QLatin1String("upper"), SeparatorInUpperPart },
        { QLatin1String("lower"), SeparatorInLowerPart },
        { QLatin1String("drop"), SeparatorDropped },
    };
    *place = -1;
    // *place starts at -1, which stands for no match. "drop" replaces it with SeparatorDropped,
    // while "middle" leaves -1 for the check below to refuse. The old place is gone by then, which
    // does no harm because a failure ends the whole job.
    for (const auto &[name, placeValue] : places) {
        if (value == name)
            *place = placeValue;
    }
    if (!isSeparatorPlace(*place))
        return Outcome::failure(QStringLiteral("--place takes upper, lower or drop, not '%1'").arg(value));
    return Outcome::success();
}

// --chapters: the expression way with the headings' expression, each heading
// in the lower part.
Outcome takeChapters(const QCommandLineParser &parser, const SplitSwitches &s, XCfgTextSplit *settings)
{
    // Asks for the switch itself, not for SplitWay, so an expression way from --regex or a
    // configuration file is left as it is.
    const bool chapters = parser.isSet(s.chapters);
    if (!chapters) {
        // A length without --chapters would have no effect, so it is refused and not passed over
        // in silence.
        if (parser.isSet(s.chapterMaxLength))
            return Outcome::failure(QStringLiteral("--chapter-max-length goes with --chapters"));
        return Outcome::success();
    }
    // Relies on takeShape having stored --place already: --place lower passes, --place upper or
    // drop fails. A differing place that comes only from the configuration file is no error, and
    // is replaced below.
    if (parser.isSet(s.place) && settings->SeparateStringPlace != SeparatorInLowerPart)
        return Outcome::failure(QStringLiteral("--chapters begins each part with its heading: --place %1 does "
                                               "not go with it").arg(parser.value(s.place)));
    // Without --chapter-max-length the default length is used. There is no setting for it to start
    // from, because a configuration file keeps only the finished expression.
    const Valued<int> maxLength = positiveValue(parser, s.chapterMaxLength, chapterheading::DefaultMaxLength);
    if (!maxLength)
        return maxLength.outcome();
    // The limit itself is still allowed; one character more is refused. The check must come before
    // the length is built into the expression.
    if (maxLength.value() > chapterheading::MostMaxLength)
        return Outcome::failure(QStringLiteral("--chapter-max-length takes at most %1 characters, not %2")
                                    .arg(chapterheading::MostMaxLength)
                                    .arg(maxLength.value()));
    // These three settings go together. They replace the way, expression and place of a
    // configuration file, and from here on a chapter split looks like any other expression split
    // to the code that reads the settings.
    settings->SplitWay = SplitBySeparateRegex;
    settings->SeparateRegex = chapterheading::expression(maxLength.value());
    settings->SeparateStringPlace = SeparatorInLowerPart;
    return Outcome::success();
}

// How the parts are cut and what they hold besides the text.
Outcome takeShape(const QCommandLineParser &parser, const SplitSwitches &s, XCfgTextSplit *settings)
{
    // An Outcome counts as true when it succeeded, so each step runs only if the one before it
    // did, and the first failure is the one reported.
    Outcome outcome = takeSwitch(parser, s.extend, s.noExtend, &settings->PartExpandLineEnd);
    if (outcome)
        outcome = takeSwitch(parser, s.merge, s.noMerge, &settings->IgnoreEmptyLine);
    if (outcome)
        outcome = takePlace(parser, s.place, &settings->SeparateStringPlace);
    if (!outcome)
        return outcome;
    takeText(parser, s.head, &settings->PartHeadAddText, &settings->PartHeadText);
    takeText(parser, s.tail, &settings->PartTailAddText, &settings->PartTailText);
    return Outcome::success();
}

// Options that only some ways read are refused with another way, as
// --chapter-max-length and --csv-delimiter are: ignored, they would look taken.
Outcome checkWayOptions(const QCommandLineParser &parser, const SplitSwitches &s, int way)
{
    // --chapters counts as well, since takeChapters has set SplitBySeparateRegex by now. The way
    // is taken from the merged settings and not from the switches, so --name-from-match also works
    // with --config alone when the file's way is a separator or an expression.
    const bool separatorWay = way == SplitBySeparateString || way == SplitBySeparateRegex;
    if (parser.isSet(s.nameFromMatch) && !separatorWay)
        return Outcome::failure(QStringLiteral("--name-from-match goes with --separator, --regex or --chapters"));
    // Narrower than the check above: --name-from-match with --separator passes, --max-match with
    // --separator does not.
    if (parser.isSet(s.maxMatch) && way != SplitBySeparateRegex)
        return Outcome::failure(QStringLiteral("--max-match goes with --regex or --chapters"));
    return Outcome::success();
}

// What the configuration file does not hold: the input's encoding and the options.
Outcome takeJobOptions(const QCommandLineParser &parser, const SplitSwitches &s, SplitJob *job)
{
    // None of what follows can come from the configuration file, so leaving an option out means
    // its default even with --config.
    const Valued<QString> encoding = encodingChoice(parser, s.encoding);
    if (!encoding)
        return encoding.outcome();
    job->inputEncoding = encoding.value();
    job->options.measureOnly = parser.isSet(s.dryRun);
    job->options.nameFromMatch = parser.isSet(s.nameFromMatch);
    if (Outcome records = takeRecords(parser, s, &job->options); !records)
        return records;
    // takeCount accepts counts from 1 up, so --repeat-header 0 is an error; to repeat nothing, the
    // option is left out.
    const Outcome header = takeCount(parser, s.repeatHeader, &job->options.repeatHeaderLines);
    if (!header)
        return header;
    // Returns in two cases: with the failure when an option does not fit the way, and with the
    // success when there is no --max-match to read. The lines below therefore run only when
    // --max-match was given, and the default in the options is not overwritten by an empty text.
    if (Outcome applies = checkWayOptions(parser, s, job->settings.SplitWay); !applies || !parser.isSet(s.maxMatch))
        return applies;
    // Read in the notation of --size. A result below 1, as from "0", is refused, since such a
    // limit would leave no room for a match.
    job->options.maxMatch = parseSizeText(parser.value(s.maxMatch));
    if (job->options.maxMatch < 1)
        return Outcome::failure(QStringLiteral("--max-match needs a size of 1 or more, not '%1'")
                                    .arg(parser.value(s.maxMatch)));
    return Outcome::success();
}

// The settings of the configuration file, if any, with the options over them.
Outcome takeSettings(const QCommandLineParser &parser, const SplitSwitches &s, XCfgTextSplit *settings)
{
    // Decides whether files and a way may be missing from the command line; both checks below get
    // the same answer.
    const bool fromConfig = parser.isSet(s.config);
    // The order matters. checkOneWay comes before takeWay, which depends on there being one way at
    // most. takeChapters comes after takeShape, because it judges the place that --place stored
    // and then sets its own.
    Outcome outcome = takeFiles(parser, fromConfig, settings);
    if (outcome)
        outcome = checkOneWay(parser, s, fromConfig);
    if (outcome)
        outcome = takeWay(parser, s, settings);
    if (outcome)
        outcome = takeShape(parser, s, settings);
    if (outcome)
        outcome = takeChapters(parser, s, settings);
    // Comes last so that it sees the settings as the split will use them, with values from the
    // configuration file held to the same check as typed ones.
    if (outcome)
        outcome = checkSplitSettings(*settings);
    return outcome;
}
} // namespace

Valued<SplitJob> readSplitJob(const QCommandLineParser &parser, const SplitSwitches &switches)
{
    // The configuration file is read first because everything after it overrides its values.
    Valued<XCfgTextSplit> settings = startingSettings(parser, switches);
    if (!settings)
        return settings.outcome();
    SplitJob job;
    job.settings = settings.value();
    Outcome outcome = takeSettings(parser, switches, &job.settings);
    // Needs the final SplitWay, which takeSettings has just settled. With --chapters --max-match
    // "2 KB", for example, the way is the expression one by now and the option is accepted; run
    // earlier, the same command line could be refused.
    if (outcome)
        outcome = takeJobOptions(parser, switches, &job);
    if (outcome)
        outcome = takeOutputForm(parser, switches, &job);
    if (outcome)
        outcome = takeNaming(parser, switches, &job.options);
    // Gets the way from the settings as well, so --chapters arrives here as SplitBySeparateRegex.
    if (outcome)
        outcome = takePacking(parser, switches, job.settings.SplitWay, &job.options);
    // On failure the half-filled job is dropped and only the outcome goes back, so a caller that
    // checks the result does not see a job with some options missing.
    if (!outcome)
        return outcome;
    return job;
}

} // namespace cli
