#include "cli/clicommands.h"
#include "cli/cliutil.h"

#include "join/textjointask.h"
#include "settings/xcfg.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace {
const QString Command = QStringLiteral("join");

// A text option switches its text on and carries it, as a ticked box beside a
// text field does in the join window.
void takeText(const QCommandLineParser &parser, const QCommandLineOption &option,
              bool *enabled, QString *text)
{
    if (!parser.isSet(option))
        return;
    *enabled = true;
    *text = cli::unescape(parser.value(option));
}
}

int runJoinCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Joins the INPUT files, in the order given, into OUTPUT in UTF-8. Each input\n"
        "is decoded with the encoding detected for it, or with --encoding NAME.\n"
        "Prints one line per input:\n"
        "path, size in bytes and state (ok or failed), tab-separated.\n"
        "Texts take the escapes \\n, \\t, \\r and \\\\."));
    const QCommandLineOption help({ QStringLiteral("h"), QStringLiteral("help") },
                                  QStringLiteral("Show this help."));
    const QCommandLineOption output({ QStringLiteral("o"), QStringLiteral("output") },
                                    QStringLiteral("The joined file (created or replaced)."),
                                    QStringLiteral("OUTPUT"));
    const QCommandLineOption fileHead(QStringLiteral("file-head"),
                                      QStringLiteral("Text at the start of the output."), QStringLiteral("TEXT"));
    const QCommandLineOption fileTail(QStringLiteral("file-tail"),
                                      QStringLiteral("Text at the end of the output."), QStringLiteral("TEXT"));
    const QCommandLineOption partHead(QStringLiteral("part-head"),
                                      QStringLiteral("Text before every input."), QStringLiteral("TEXT"));
    const QCommandLineOption partTail(QStringLiteral("part-tail"),
                                      QStringLiteral("Text after every input."), QStringLiteral("TEXT"));
    const QCommandLineOption config(QStringLiteral("config"),
                                    QStringLiteral("Take the texts and the output from the join settings of a "
                                                   "configuration file; options given beside it override."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Write the log lines of the engine to standard error."));
    const QCommandLineOption encoding = cli::encodingOption();
    parser.addOptions({ help, output, fileHead, fileTail, partHead, partTail, encoding, config, verbose });
    const QCommandLineOption ensureNewline(QStringLiteral("ensure-newline"),
                                           QStringLiteral("Add a line feed after an input whose text does not end "
                                                          "with a line end."));
    const QCommandLineOption skipLines(QStringLiteral("skip-lines"),
                                       QStringLiteral("Leave out the first N lines of every input after the first "
                                                      "(one CSV header in the output)."),
                                       QStringLiteral("N"));
    parser.addOptions({ ensureNewline, skipLines });
    parser.addPositionalArgument(QStringLiteral("INPUT"), QStringLiteral("Files to join, in order."));

    if (!parser.parse(arguments))
        return cli::usageError(Command, parser.errorText());
    if (parser.isSet(help)) {
        cli::printHelp(parser, QStringLiteral("textsplit-cli join [options] -o OUTPUT INPUT..."));
        return cli::StatusOk;
    }
    cli::setVerbose(parser.isSet(verbose));
    QString encodingName;
    int status = cli::StatusOk;
    if (!cli::takeEncoding(parser, encoding, Command, &encodingName, &status))
        return status;

    XCfgTextJoin settings;
    if (parser.isSet(config)) {
        XCfg *cfg = XCfg::init(1);
        const int loaded = cfg->load(parser.value(config));
        settings = cfg->join;
        XCfg::release();
        if (loaded != 0)
            return cli::usageError(Command, QStringLiteral("cannot read the configuration file %1")
                                                .arg(parser.value(config)));
    }
    if (parser.isSet(output))
        settings.EntireFile = parser.value(output);
    takeText(parser, fileHead, &settings.FileHeadAddText, &settings.FileHeadText);
    takeText(parser, fileTail, &settings.FileTailAddText, &settings.FileTailText);
    takeText(parser, partHead, &settings.PartHeadAddText, &settings.PartHeadText);
    takeText(parser, partTail, &settings.PartTailAddText, &settings.PartTailText);

    const QStringList inputs = parser.positionalArguments();
    if (settings.EntireFile.isEmpty())
        return cli::usageError(Command, QStringLiteral("no OUTPUT given (-o OUTPUT)"));
    if (inputs.isEmpty())
        return cli::usageError(Command, QStringLiteral("no INPUT given"));

    TextJoinTask task;
    task.settings = settings;
    task.inputEncoding = encodingName;
    task.options.ensureNewline = parser.isSet(ensureNewline);
    if (parser.isSet(skipLines) && !cli::parsePositive(parser.value(skipLines), &task.options.skipLines))
        return cli::usageError(Command, QStringLiteral("--skip-lines needs a whole number of 1 or more, not '%1'")
                                            .arg(parser.value(skipLines)));
    for (const QString &input : inputs)
        task.items.append(FileTaskItem{ nullptr, QFileInfo(input).absoluteFilePath() });

    // Every row is null here, so inputs are told apart by their order: the job
    // reports them one after another, each started and finished before the next.
    cli::Progress progress;
    qsizetype finished = 0;
    return cli::runTask(task, Command, progress, [&](const FileTaskSign &info) {
        switch (info.kind) {
        case FileTaskSign::ItemStarted:
            progress.show(QStringLiteral("joining %1/%2: %3")
                              .arg(finished + 1).arg(inputs.size()).arg(inputs.at(finished)));
            break;
        case FileTaskSign::TaskProgress:
            if (finished < inputs.size())
                progress.show(QStringLiteral("joining %1/%2: %3, %4")
                                  .arg(finished + 1).arg(inputs.size()).arg(inputs.at(finished))
                                  .arg(cli::Progress::figuresText(info)));
            break;
        case FileTaskSign::ItemFinished:
            if (finished < inputs.size()) {
                const QString &input = inputs.at(finished);
                cli::printLine(cli::resultLine(input, QFileInfo(input).size(), info.code == 0));
                if (!info.warning.isEmpty())
                    cli::printWarning(Command, input, info.warning);
                ++finished;
            }
            break;
        default:
            break;
        }
    });
}
