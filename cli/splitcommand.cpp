#include "cli/clicommands.h"
#include "cli/cliutil.h"

#include "settings/splitchoices.h"
#include "settings/xcfg.h"
#include "split/regexsearch.h"
#include "split/splitways.h"
#include "split/textsplittask.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <utility>

namespace {
const QString Command = QStringLiteral("split");

// A pair of switches such as --extend-line / --no-extend-line: sets *value when
// one of them is given, fails when both are.
bool takeSwitch(const QCommandLineParser &parser, const QCommandLineOption &on,
                const QCommandLineOption &off, bool *value, QString *error)
{
    if (parser.isSet(on) && parser.isSet(off)) {
        *error = QStringLiteral("--%1 and --%2 exclude each other").arg(on.names().constFirst(),
                                                                       off.names().constFirst());
        return false;
    }
    if (parser.isSet(on))
        *value = true;
    else if (parser.isSet(off))
        *value = false;
    return true;
}

// What the engine would refuse or never finish, caught before anything is written.
QString checkSettings(const XCfgTextSplit &s)
{
    switch (s.SplitWay) {
    case SplitByPartNum:
        if (s.PartNum < 1)
            return QStringLiteral("the number of parts must be 1 or more");
        break;
    case SplitByPartSize:
        if (parseSizeText(s.PartSize) < 1)
            return QStringLiteral("the part size '%1' is not a whole number above 0 with an "
                                  "optional unit (%2, any case)").arg(s.PartSize, sizeUnitList());
        break;
    case SplitByPartLine:
        if (s.PartLine < 1)
            return QStringLiteral("the number of lines must be 1 or more");
        break;
    case SplitBySeparateString:
        if (s.SeparateString.isEmpty())
            return QStringLiteral("the separator is empty");
        break;
    case SplitBySeparateRegex: {
        if (s.SeparateRegex.isEmpty())
            return QStringLiteral("the regular expression is empty");
        RegexSearch expression;
        if (expression.compile(s.SeparateRegex) != 0)
            return QStringLiteral("the regular expression is not valid: %1 at offset %2")
                .arg(expression.errorText())
                .arg(expression.errorOffset());
        break;
    }
    default:
        return QStringLiteral("no way of splitting chosen (--parts, --size, --lines, --separator or --regex)");
    }
    if ((s.SplitWay == SplitBySeparateString || s.SplitWay == SplitBySeparateRegex)
        && !isSeparatorPlace(s.SeparateStringPlace))
        return QStringLiteral("the separator place must be upper, lower or drop");
    if (s.File.isEmpty())
        return QStringLiteral("no INPUT given");
    if (s.Path.isEmpty())
        return QStringLiteral("no OUTDIR given");
    return QString();
}

// A --dry-run line: number, path, characters, bytes, first line; a tab in the
// line would start a column of its own.
QString previewLine(qint64 number, const FileTaskSign &info)
{
    QString line = info.figures.shownLine();
    line.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return QStringLiteral("%1\t%2\t%3\t%4\t%5")
        .arg(number)
        .arg(info.target)
        .arg(info.figures.chars)
        .arg(info.figures.bytes)
        .arg(line);
}
}

int runSplitCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Splits INPUT into numbered parts in OUTDIR (created when missing), written in\n"
        "the encoding detected for INPUT. Give exactly one way: --parts, --size,\n"
        "--lines, --separator or --regex. Prints one line per part: path, size in\n"
        "bytes and state (ok or failed), tab-separated. With --dry-run nothing is\n"
        "written, and each line holds the part's number, path, size in characters\n"
        "and in bytes, and its first line (shortened), tab-separated.\n"
        "Texts take the escapes \\n, \\t, \\r and \\\\."));
    const QCommandLineOption help({ QStringLiteral("h"), QStringLiteral("help") },
                                  QStringLiteral("Show this help."));
    const QCommandLineOption parts(QStringLiteral("parts"),
                                   QStringLiteral("Split into at most N parts: each part takes the text's length "
                                                  "divided by N, rounded up, so a short text can give fewer."),
                                   QStringLiteral("N"));
    const QCommandLineOption size(QStringLiteral("size"),
                                  QStringLiteral("Parts of SIZE characters: a whole number with an optional "
                                                 "unit (%1, any case; K is 1024), e.g. \"700 KB\", "
                                                 "\"2 GB\", \"5000\".").arg(sizeUnitList()),
                                  QStringLiteral("SIZE"));
    const QCommandLineOption lines(QStringLiteral("lines"), QStringLiteral("Parts of N lines."),
                                   QStringLiteral("N"));
    const QCommandLineOption separator(QStringLiteral("separator"),
                                       QStringLiteral("Cut at every occurrence of TEXT."), QStringLiteral("TEXT"));
    const QCommandLineOption regex(QStringLiteral("regex"), QStringLiteral("Cut at every match of EXPR."),
                                   QStringLiteral("EXPR"));
    const QCommandLineOption extend(QStringLiteral("extend-line"),
                                    QStringLiteral("With --parts or --size, end each part at the end of its line "
                                                   "(default)."));
    const QCommandLineOption noExtend(QStringLiteral("no-extend-line"),
                                      QStringLiteral("With --parts or --size, cut exactly."));
    const QCommandLineOption merge(QStringLiteral("merge-empty-lines"),
                                   QStringLiteral("With --lines, count a line and the empty lines after it as one "
                                                  "(default)."));
    const QCommandLineOption noMerge(QStringLiteral("no-merge-empty-lines"),
                                     QStringLiteral("With --lines, count every line."));
    const QCommandLineOption place(QStringLiteral("place"),
                                   QStringLiteral("Where the separator goes: upper (end of the part before, "
                                                  "default), lower (start of the part after) or drop."),
                                   QStringLiteral("PLACE"));
    const QCommandLineOption head(QStringLiteral("head"), QStringLiteral("Text at the start of every part."),
                                  QStringLiteral("TEXT"));
    const QCommandLineOption tail(QStringLiteral("tail"), QStringLiteral("Text at the end of every part."),
                                  QStringLiteral("TEXT"));
    const QCommandLineOption config(QStringLiteral("config"),
                                    QStringLiteral("Take every setting from the split settings of a configuration "
                                                   "file, INPUT and OUTDIR included; options and arguments given "
                                                   "beside it override."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Write the log lines of the engine to standard error."));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"),
                                    QStringLiteral("Show the parts the split would write, and write nothing."));
    const QCommandLineOption encoding = cli::encodingOption();
    parser.addOptions({ help, parts, size, lines, separator, regex, extend, noExtend, merge, noMerge, place, head,
                        tail, encoding, config, verbose });
    const QCommandLineOption repeatHeader(QStringLiteral("repeat-header"),
                                          QStringLiteral("Repeat the first N lines of INPUT, as they are, at the "
                                                         "start of every later part (after --head); the way counts "
                                                         "from after them."),
                                          QStringLiteral("N"));
    const QCommandLineOption nameFromMatch(QStringLiteral("name-from-match"),
                                           QStringLiteral("With --separator or --regex, add the part's first line "
                                                          "that is not blank (with --place lower: the line its "
                                                          "match begins) to its file name."));
    const QCommandLineOption maxMatch(QStringLiteral("max-match"),
                                      QStringLiteral("With --regex, the most characters one match may span, e.g. "
                                                     "\"64 MB\" (default); past it the split fails."),
                                      QStringLiteral("SIZE"));
    parser.addOptions({ dryRun, repeatHeader, nameFromMatch, maxMatch });
    parser.addPositionalArgument(QStringLiteral("INPUT"), QStringLiteral("The file to split."));
    parser.addPositionalArgument(QStringLiteral("OUTDIR"), QStringLiteral("The folder that receives the parts."));

    if (!parser.parse(arguments))
        return cli::usageError(Command, parser.errorText());
    if (parser.isSet(help)) {
        cli::printHelp(parser, QStringLiteral("textsplit-cli split [options] INPUT OUTDIR"));
        return cli::StatusOk;
    }
    cli::setVerbose(parser.isSet(verbose));

    XCfgTextSplit s;
    const bool fromConfig = parser.isSet(config);
    if (fromConfig) {
        XCfg *cfg = XCfg::init(1);
        const int loaded = cfg->load(parser.value(config));
        s = cfg->split;
        XCfg::release();
        if (loaded != 0)
            return cli::usageError(Command, QStringLiteral("cannot read the configuration file %1")
                                                .arg(parser.value(config)));
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 2)
        return cli::usageError(Command, QStringLiteral("unexpected argument '%1'").arg(positional.at(2)));
    if (!fromConfig && positional.size() < 2)
        return cli::usageError(Command, positional.isEmpty() ? QStringLiteral("no INPUT and OUTDIR given")
                                                             : QStringLiteral("no OUTDIR given"));
    if (positional.size() > 0)
        s.File = positional.at(0);
    if (positional.size() > 1)
        s.Path = positional.at(1);

    const QList<const QCommandLineOption *> ways = { &parts, &size, &lines, &separator, &regex };
    QStringList given;
    for (const QCommandLineOption *way : ways) {
        if (parser.isSet(*way))
            given << QStringLiteral("--") + way->names().constFirst();
    }
    if (given.size() > 1)
        return cli::usageError(Command, QStringLiteral("choose one way of splitting, not %1").arg(given.join(
                                                                                 QStringLiteral(", "))));
    if (given.isEmpty() && !fromConfig)
        return cli::usageError(Command, QStringLiteral("choose a way of splitting: --parts, --size, --lines, "
                                                       "--separator or --regex"));
    if (parser.isSet(parts)) {
        s.SplitWay = SplitByPartNum;
        if (!cli::parsePositive(parser.value(parts), &s.PartNum))
            return cli::usageError(Command, QStringLiteral("--parts needs a whole number of 1 or more, not '%1'")
                                                .arg(parser.value(parts)));
    } else if (parser.isSet(size)) {
        s.SplitWay = SplitByPartSize;
        s.PartSize = parser.value(size);
    } else if (parser.isSet(lines)) {
        s.SplitWay = SplitByPartLine;
        if (!cli::parsePositive(parser.value(lines), &s.PartLine))
            return cli::usageError(Command, QStringLiteral("--lines needs a whole number of 1 or more, not '%1'")
                                                .arg(parser.value(lines)));
    } else if (parser.isSet(separator)) {
        s.SplitWay = SplitBySeparateString;
        s.SeparateString = cli::unescape(parser.value(separator));
    } else if (parser.isSet(regex)) {
        s.SplitWay = SplitBySeparateRegex;
        s.SeparateRegex = parser.value(regex);
    }

    QString error;
    if (!takeSwitch(parser, extend, noExtend, &s.PartExpandLineEnd, &error)
        || !takeSwitch(parser, merge, noMerge, &s.IgnoreEmptyLine, &error))
        return cli::usageError(Command, error);
    if (parser.isSet(place)) {
        const QString value = parser.value(place);
        const std::pair<QLatin1String, SeparatorPlace> places[] = {
            { QLatin1String("upper"), SeparatorInUpperPart },
            { QLatin1String("lower"), SeparatorInLowerPart },
            { QLatin1String("drop"), SeparatorDropped },
        };
        s.SeparateStringPlace = -1;
        for (const auto &[name, placeValue] : places) {
            if (value == name)
                s.SeparateStringPlace = placeValue;
        }
        if (!isSeparatorPlace(s.SeparateStringPlace))
            return cli::usageError(Command, QStringLiteral("--place takes upper, lower or drop, not '%1'").arg(value));
    }
    if (parser.isSet(head)) {
        s.PartHeadAddText = true;
        s.PartHeadText = cli::unescape(parser.value(head));
    }
    if (parser.isSet(tail)) {
        s.PartTailAddText = true;
        s.PartTailText = cli::unescape(parser.value(tail));
    }
    error = checkSettings(s);
    if (!error.isEmpty())
        return cli::usageError(Command, error);
    QString encodingName;
    int status = cli::StatusOk;
    if (!cli::takeEncoding(parser, encoding, Command, &encodingName, &status))
        return status;

    TextSplitTask task;
    task.settings = s;
    task.inputEncoding = encodingName;
    task.options.measureOnly = parser.isSet(dryRun);
    task.options.nameFromMatch = parser.isSet(nameFromMatch);
    if (parser.isSet(repeatHeader)
        && !cli::parsePositive(parser.value(repeatHeader), &task.options.repeatHeaderLines))
        return cli::usageError(Command, QStringLiteral("--repeat-header needs a whole number of 1 or more, not '%1'")
                                            .arg(parser.value(repeatHeader)));
    if (parser.isSet(maxMatch)) {
        task.options.maxMatch = parseSizeText(parser.value(maxMatch));
        if (task.options.maxMatch < 1)
            return cli::usageError(Command, QStringLiteral("--max-match needs a size of 1 or more, not '%1'")
                                                .arg(parser.value(maxMatch)));
    }
    cli::Progress progress;
    qint64 count = 0;
    return cli::runTask(task, Command, progress, [&](const FileTaskSign &info) {
        switch (info.kind) {
        case FileTaskSign::TaskStarted:
            progress.show(QStringLiteral("reading %1").arg(s.File));
            break;
        case FileTaskSign::ItemFinished:
            ++count;
            if (info.figures.isSet())
                cli::printLine(previewLine(count, info));
            else
                cli::printLine(cli::resultLine(info.target,
                                               info.figures.bytes >= 0 ? info.figures.bytes
                                                                       : QFileInfo(info.target).size(),
                                               info.code == 0));
            break;
        case FileTaskSign::TaskProgress:
            progress.show(QStringLiteral("split %1: %2 parts, %3")
                              .arg(s.File).arg(count).arg(cli::Progress::figuresText(info)));
            break;
        case FileTaskSign::TaskFinished:
            if (!info.warning.isEmpty())
                cli::printWarning(Command, s.File, info.warning);
            break;
        default:
            break;
        }
    });
}
