/*
 * Runs the join command in two stages: the command line becomes a checked JoinJob, then a
 * TextJoinTask is filled from that job and run. readJoinJob() gathers the settings, the encodings
 * and either a list of inputs or the path of a manifest, and whatever it refuses is reported as a
 * usage error. runJoin() reads the manifest's contents, so a failure there gives StatusFailed
 * instead. While the task runs, its records go to a JoinPrinter, which matches them to inputs by
 * counting; the task and the printer must therefore get the same inputs in the same order.
 */
#include "cli/clicommands.h"
#include "cli/cliutil.h"
#include "cli/commandline.h"

#include "join/naturalorder.h"
#include "join/splitmanifest.h"
#include "join/textjointask.h"
#include "textio/codeclookup.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace {
const QString Command = QStringLiteral("join");

// The same option objects are registered with the parser and used later to query it, so each
// option name is written in one place. The member initializers build the whole set.
struct JoinSwitches
{
    QCommandLineOption help = cli::helpOption();
    QCommandLineOption output{ { QStringLiteral("o"), QStringLiteral("output") },
                               QStringLiteral("The joined file (created or replaced); - for standard output."),
                               QStringLiteral("OUTPUT") };
    QCommandLineOption fileHead{ QStringLiteral("file-head"), QStringLiteral("Text at the start of the output."),
                                 QStringLiteral("TEXT") };
    QCommandLineOption fileTail{ QStringLiteral("file-tail"), QStringLiteral("Text at the end of the output."),
                                 QStringLiteral("TEXT") };
    QCommandLineOption partHead{ QStringLiteral("part-head"), QStringLiteral("Text before every input."),
                                 QStringLiteral("TEXT") };
    QCommandLineOption partTail{ QStringLiteral("part-tail"), QStringLiteral("Text after every input."),
                                 QStringLiteral("TEXT") };
    QCommandLineOption encoding = cli::encodingOption();
    QCommandLineOption inputEncoding{ QStringLiteral("input-encoding"),
                                      QStringLiteral("Read the input PATH in encoding NAME, whatever --encoding "
                                                     "says; may be given once for each input."),
                                      QStringLiteral("PATH=NAME") };
    QCommandLineOption config{ QStringLiteral("config"),
                               QStringLiteral("Take the texts and the output from the join settings of a "
                                              "configuration file; options given beside it override."),
                               QStringLiteral("FILE") };
    QCommandLineOption verbose = cli::verboseOption();
    QCommandLineOption ensureNewline{ QStringLiteral("ensure-newline"),
                                      QStringLiteral("Add a line feed after an input whose text does not end "
                                                     "with a line end.") };
    QCommandLineOption skipLines{ QStringLiteral("skip-lines"),
                                  QStringLiteral("Leave out the first N lines of every input after the first "
                                                 "(one CSV header in the output)."),
                                  QStringLiteral("N") };
    QCommandLineOption naturalSort{ QStringLiteral("natural-sort"),
                                    QStringLiteral("Join the inputs in the natural order of their file names "
                                                   "(part 2 before part 10, 99 before 100), whatever order they "
                                                   "are given in.") };
    QCommandLineOption restore{ QStringLiteral("restore"),
                                QStringLiteral("With a split's manifest as INPUT: write the split's input as it "
                                               "was, in its own encoding with its byte-order mark, instead of "
                                               "UTF-8, and check it against the SHA-256 the manifest records.") };
};

// Everything a join job needs from the command line.
struct JoinJob
{
    XCfgTextJoin settings;
    JoinOptions options;
    QString inputEncoding;
    // The keys are made with the same absoluteFilePath() call as the item paths in runJoin(), so
    // both spell a file alike.
    QHash<QString, QString> inputEncodings; // absolute path -> name
    // Stays empty when a manifest is given; runJoin() then takes the paths from the manifest.
    QStringList inputs;
    QString manifest; // a split's manifest given as the INPUT: its parts are the inputs
};

void describeJoin(QCommandLineParser *parser, const JoinSwitches &s)
{
    parser->setApplicationDescription(QStringLiteral(
        "Joins the INPUT files, in the order given, into OUTPUT in UTF-8. Each input\n"
        "is decoded with the encoding detected for it (the parts of one split, named\n"
        "STEM.01.EXT, STEM.02.EXT... in one folder, with the one detected for them\n"
        "together), with --encoding NAME, or with --input-encoding PATH=NAME.\n"
        "A folder given as an INPUT stands for the files in it, in the natural order\n"
        "of their names (part 2 before part 10). A split's manifest (STEM.sha256,\n"
        "written by split --manifest) given as the only INPUT, or a folder holding\n"
        "one, stands for the parts it lists: each is checked against it first (a\n"
        "missing, changed or extra part fails the join and nothing is written), then\n"
        "they are joined in its order, read with its encoding. With -o - the joined text goes to\n"
        "standard output. Prints one line per input (on standard error with -o -):\n"
        "path, size in bytes, state (ok or failed) and the encoding it was read\n"
        "with and why, tab-separated.\n"
        "Texts take the escapes \\n, \\t, \\r and \\\\."));
    // A new member of JoinSwitches has to be added to this list too, or the parser refuses it on
    // the command line as unknown.
    parser->addOptions({ s.help, s.output, s.fileHead, s.fileTail, s.partHead, s.partTail, s.encoding, s.inputEncoding, s.config,
                         s.verbose, s.ensureNewline, s.skipLines, s.naturalSort, s.restore });
    parser->addPositionalArgument(QStringLiteral("INPUT"), QStringLiteral("Files or folders to join, in order."));
}

// The settings of the configuration file, if any, with the options over them.
Valued<XCfgTextJoin> readSettings(const QCommandLineParser &parser, const JoinSwitches &s)
{
    // Values are layered: the defaults of the record, then the configuration file, then the
    // options. The file has to be applied first because it replaces the whole record and would
    // wipe out any option already stored.
    XCfgTextJoin settings;
    if (parser.isSet(s.config)) {
        const Valued<cli::ConfigRecords> records = cli::loadConfig(parser.value(s.config));
        if (!records)
            return records.outcome();
        settings = records.value().join;
    }
    if (parser.isSet(s.output))
        settings.EntireFile = parser.value(s.output);
    // Each call changes its pair only when the option is given, so a text from the configuration
    // file stays in force otherwise.
    cli::takeText(parser, s.fileHead, &settings.FileHeadAddText, &settings.FileHeadText);
    cli::takeText(parser, s.fileTail, &settings.FileTailAddText, &settings.FileTailText);
    cli::takeText(parser, s.partHead, &settings.PartHeadAddText, &settings.PartHeadText);
    cli::takeText(parser, s.partTail, &settings.PartTailAddText, &settings.PartTailText);
    // Checked after both sources are merged, since either one may name the output. An explicit
    // empty -o overrides the file's output and is refused here as well.
    if (settings.EntireFile.isEmpty())
        return Outcome::failure(QStringLiteral("no OUTPUT given (-o OUTPUT)"));
    return settings;
}

// A split's manifest given as the only INPUT, or the one in a folder given so;
// an empty path when there is none.
Valued<QString> manifestGiven(const QStringList &given)
{
    // With several inputs, one manifest among them is an error rather than a file to join as text.
    // Only the arguments themselves are tested here, not the contents of folders.
    for (const QString &input : given) {
        if (given.size() > 1 && isSplitManifest(input))
            return Outcome::failure(QStringLiteral("'%1' is a split's manifest: give it as the only INPUT").arg(input));
    }
    // No input at all also returns the empty path, which leaves the "no INPUT given" message to
    // readInputs().
    if (given.size() != 1)
        return QString();
    const QString &input = given.constFirst();
    // An empty path from the folder search is not an error: the folder is then expanded into its
    // files by readInputs().
    if (QFileInfo(input).isDir())
        return findSplitManifest(input);
    return isSplitManifest(input) ? QFileInfo(input).absoluteFilePath() : QString();
}

// What goes with a manifest, and --restore only with one.
Outcome checkManifestSwitches(const QCommandLineParser &parser, const JoinSwitches &s, const JoinJob &job)
{
    // Without a manifest only --restore can be wrong, and the remaining checks do not apply.
    if (job.manifest.isEmpty()) {
        if (parser.isSet(s.restore))
            return Outcome::failure(QStringLiteral("--restore needs a split's manifest as INPUT (STEM.sha256, or "
                                                   "a folder holding one)"));
        return Outcome::success();
    }
    // When both options are given, the message names --encoding.
    if (parser.isSet(s.encoding) || parser.isSet(s.inputEncoding))
        return Outcome::failure(QStringLiteral("--%1 does not go with a manifest: its parts are read with the "
                                               "encoding it records")
                                    .arg(parser.isSet(s.encoding) ? s.encoding.names().constFirst()
                                                                  : s.inputEncoding.names().constFirst()));
    if (parser.isSet(s.naturalSort))
        return Outcome::failure(QStringLiteral("--natural-sort does not go with a manifest: its parts are joined "
                                               "in its order"));
    const XCfgTextJoin &t = job.settings;
    // The text flags come from the merged settings, so a text switched on in the configuration
    // file rules out --restore just as one given as an option does. Any of these additions would
    // make the output differ from the split's input.
    if (parser.isSet(s.restore)
        && (t.FileHeadAddText || t.FileTailAddText || t.PartHeadAddText || t.PartTailAddText
            || job.options.ensureNewline || job.options.skipLines > 0))
        return Outcome::failure(QStringLiteral("--restore writes the input as it was: no texts, "
                                               "--ensure-newline or --skip-lines"));
    return Outcome::success();
}

// The inputs given, a folder standing for its files; in natural order when asked.
Valued<QStringList> readInputs(const QCommandLineParser &parser, const JoinSwitches &s)
{
    QStringList inputs;
    for (const QString &input : parser.positionalArguments()) {
        // A path that is not a folder is kept as typed, even if it does not exist; its existence
        // is not checked here.
        if (!QFileInfo(input).isDir()) {
            inputs.append(input);
            continue;
        }
        const QStringList files = folderFiles(input);
        if (files.isEmpty())
            return Outcome::failure(QStringLiteral("the folder '%1' holds no files to join").arg(input));
        // The files take the folder's place in the list. For a.txt, a folder holding p1 and p2,
        // then b.txt, the order is a.txt, p1, p2, b.txt.
        inputs.append(files);
    }
    if (inputs.isEmpty())
        return Outcome::failure(QStringLiteral("no INPUT given"));
    // Sorting comes after the folders are expanded, so it orders the complete list and may mix a
    // folder's files with inputs given separately.
    return parser.isSet(s.naturalSort) ? naturallySorted(inputs) : inputs;
}

// --input-encoding PATH=NAME, each PATH one of the inputs, each NAME one with a codec.
Valued<QHash<QString, QString>> readInputEncodings(const QCommandLineParser &parser, const JoinSwitches &s,
                                                   const QStringList &inputs)
{
    // Absolute paths let an input and its PATH be written differently: with /data as the current
    // folder, a.txt and /data/a.txt match.
    QSet<QString> known;
    for (const QString &input : inputs)
        known.insert(QFileInfo(input).absoluteFilePath());
    QHash<QString, QString> encodings;
    for (const QString &value : parser.values(s.inputEncoding)) {
        // A name holds no "=", a path may.
        const qsizetype cut = value.lastIndexOf(QLatin1Char('='));
        // The last "=" separates the two halves: "a=b.txt=UTF-8" is cut at index 7, giving the
        // path "a=b.txt" and the name "UTF-8". A cut of -1 means there is no "=", 0 means an empty
        // path, and the last index means an empty name.
        if (cut <= 0 || cut == value.size() - 1)
            return Outcome::failure(QStringLiteral("--input-encoding needs PATH=NAME, not '%1'").arg(value));
        const QString path = QFileInfo(value.left(cut)).absoluteFilePath();
        const QString name = value.mid(cut + 1);
        if (!known.contains(path))
            return Outcome::failure(QStringLiteral("--input-encoding: '%1' is not one of the inputs").arg(value.left(cut)));
        if (!codecForReading(name))
            return Outcome::failure(QStringLiteral("unknown encoding '%1'").arg(name));
        // A second value for the same path replaces the first. An input listed twice has one entry
        // for both occurrences.
        encodings.insert(path, name);
    }
    return encodings;
}

// Stops at the first failure, so the order of the steps decides which error is reported. The
// manifest has to be known before the inputs are read, and checkManifestSwitches() comes last
// because it looks at the settings, the options and the manifest path together.
Valued<JoinJob> readJoinJob(const QCommandLineParser &parser, const JoinSwitches &s)
{
    JoinJob job;
    const Valued<QString> encoding = cli::encodingChoice(parser, s.encoding);
    if (!encoding)
        return encoding.outcome();
    job.inputEncoding = encoding.value();
    const Valued<XCfgTextJoin> settings = readSettings(parser, s);
    if (!settings)
        return settings.outcome();
    job.settings = settings.value();
    // Only a "-" given with -o sets this flag; an output named "-" in the configuration file does
    // not.
    job.options.standardOutput = parser.isSet(s.output) && parser.value(s.output) == QLatin1String("-");
    job.options.restore = parser.isSet(s.restore);
    const Valued<QString> manifest = manifestGiven(parser.positionalArguments());
    if (!manifest)
        return manifest.outcome();
    job.manifest = manifest.value();
    // A manifest brings its own list of parts, so the positional argument is not read as an input
    // and no encodings are matched to it.
    if (job.manifest.isEmpty()) {
        const Valued<QStringList> inputs = readInputs(parser, s);
        if (!inputs)
            return inputs.outcome();
        job.inputs = inputs.value();
        const Valued<QHash<QString, QString>> inputEncodings = readInputEncodings(parser, s, job.inputs);
        if (!inputEncodings)
            return inputEncodings.outcome();
        job.inputEncodings = inputEncodings.value();
    }
    job.options.ensureNewline = parser.isSet(s.ensureNewline);
    // The default already held by JoinOptions is the fallback. An explicit 0 is refused, because
    // positiveValue() accepts whole numbers from 1 up.
    const Valued<int> skipLines = cli::positiveValue(parser, s.skipLines, job.options.skipLines);
    if (!skipLines)
        return skipLines.outcome();
    job.options.skipLines = skipLines.value();
    if (Outcome switches = checkManifestSwitches(parser, s, job); !switches)
        return switches;
    return job;
}

// What a join prints as its records come. Every row is null here, so inputs
// are told apart by their order: the job reports them one after another, each
// started and finished before the next.
class JoinPrinter
{
public:
    // Keeps its own copy of the inputs but only a reference to the progress line, which must
    // outlive the printer.
    JoinPrinter(const QStringList &inputs, bool toStandardError, cli::Progress &progress)
        : m_inputs(inputs), m_toStandardError(toStandardError), m_progress(progress)
    {
    }

    void show(const FileTaskSign &info)
    {
        switch (info.kind) {
        case FileTaskSign::ItemStarted:
            m_progress.show(inputText());
            break;
        case FileTaskSign::TaskProgress:
            // After the last input has finished, m_finished equals the number of inputs and
            // inputText() would index past the end. Progress records that arrive then are ignored.
            if (m_finished < m_inputs.size())
                m_progress.show(QStringLiteral("%1, %2").arg(inputText(), cli::Progress::figuresText(info)));
            break;
        case FileTaskSign::ItemFinished:
            if (m_finished < m_inputs.size())
                inputFinished(info);
            break;
        default:
            break;
        }
    }

private:
    QString inputText() const
    {
        // m_finished counts from zero, so with three inputs and one finished the text reads
        // "joining 2/3" and names the input at index 1.
        return QStringLiteral("joining %1/%2: %3")
            .arg(m_finished + 1).arg(m_inputs.size()).arg(m_inputs.at(m_finished));
    }

    void inputFinished(const FileTaskSign &info)
    {
        const QString &input = m_inputs.at(m_finished);
        // The size is read from the disk when the record arrives, and it is the size of the input
        // file, not of the text written from it. QFileInfo gives 0 for a file that does not exist.
        cli::printResult(input, QFileInfo(input).size(), info.code == 0, m_toStandardError, info.encoding);
        if (!info.warning.isEmpty())
            cli::printWarning(Command, input, info.warning);
        // Advanced last, and for failed inputs too, so that the next record refers to the next
        // input.
        ++m_finished;
    }

    const QStringList m_inputs;
    const bool m_toStandardError; // standard output carries the joined text
    cli::Progress &m_progress;
    // Both the count of finished inputs and the index of the current one.
    qsizetype m_finished = 0;
};

int runJoin(const JoinJob &job)
{
    TextJoinTask task;
    task.settings = job.settings;
    task.inputEncoding = job.inputEncoding;
    task.inputEncodings = job.inputEncodings;
    task.options = job.options;
    QStringList inputs = job.inputs;
    if (!job.manifest.isEmpty()) {
        // A manifest that cannot be read is the job's failure, not the command line's.
        const Valued<SplitManifest> manifest = readSplitManifest(job.manifest);
        if (!manifest) {
            const Outcome &failure = manifest.outcome();
            // The reason is added in parentheses only when there is one, which avoids an empty
            // "()" at the end of the line.
            cli::printError(Command, failure.reason().isEmpty()
                                         ? failure.message()
                                         : QStringLiteral("%1 (%2)").arg(failure.message(), failure.reason()));
            return cli::StatusFailed;
        }
        task.manifest = manifest.value();
        // Replaces the empty list from the job, so the items and the printer below both follow the
        // manifest's order.
        inputs = task.manifest.partPaths();
    }
    // Items are appended in the order the printer counts in. The absolute path is also what the
    // keys of inputEncodings are compared with, while the printer keeps the path as it was given.
    for (const QString &input : inputs)
        task.items.append(FileTaskItem{ nullptr, QFileInfo(input).absoluteFilePath() });
    cli::Progress progress;
    // Declared after progress, so it is destroyed first and its reference stays valid throughout.
    JoinPrinter printer(inputs, job.options.standardOutput, progress);
    // Capturing by reference works because runTask() runs the job on this thread and returns only
    // when it has ended, while printer is still alive.
    return cli::runTask(task, Command, progress, [&](const FileTaskSign &info) { printer.show(info); });
}
} // namespace

int runJoinCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    const JoinSwitches switches;
    describeJoin(&parser, switches);
    // A value here means the command is already over, after help or a parse error, and it becomes
    // the exit status. Otherwise the parser is ready for readJoinJob().
    if (const std::optional<int> status = cli::startCommand(
            parser, arguments, Command, QStringLiteral("textsplit-cli join [options] -o OUTPUT INPUT...")))
        return *status;
    const Valued<JoinJob> job = readJoinJob(parser, switches);
    if (!job)
        return cli::usageFailure(Command, job.outcome());
    return runJoin(job.value());
}
