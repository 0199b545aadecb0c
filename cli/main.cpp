/*
 * Picks the command named by the first argument, runs it and returns its result as the exit
 * status. main readies the process first (codec, message handler, file-size signal), then builds
 * the application object and passes its argument list to runTool. There a first word without a
 * leading dash goes to split, join or detect, each of which receives the remaining arguments;
 * anything else is read by the tool's own small parser, which knows just help and version.
 */
#include "cli/clicommands.h"
#include "cli/cliutil.h"
#include "tasks/filesizesignal.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextCodec>

namespace {
const char Usage[] = "textsplit-cli COMMAND [options] ...";

int runTool(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Splits and joins text files with the engine of the textsplit windows.\n"
        "\n"
        "Commands:\n"
        "  split   cut one text file into numbered parts\n"
        "  join    join text files into one UTF-8 file\n"
        "  detect  show the detected encoding of files\n"
        "\n"
        "'textsplit-cli COMMAND --help' describes a command.\n"
        "Exit status: 0 done, 1 the job reported a failure, 2 usage error,\n"
        "130 stopped by SIGINT or SIGTERM."));
    const QCommandLineOption help({ QStringLiteral("h"), QStringLiteral("help") },
                                  QStringLiteral("Show this help."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("COMMAND"), QStringLiteral("split, join or detect."));

    const QString command = arguments.size() > 1 ? arguments.at(1) : QString();
    // Commands must be taken out before parsing: this parser would refuse their options, such as
    // --lines, as unknown.
    if (!command.startsWith(QLatin1Char('-')) && !command.isEmpty()) {
        // QCommandLineParser skips the first entry as the program's name, so that goes back in
        // front: "textsplit-cli split a.txt out" becomes "textsplit-cli a.txt out".
        QStringList rest = arguments.mid(2);
        rest.prepend(arguments.first());
        if (command == QLatin1String("split"))
            return cli::closeStandardOutput(command, runSplitCommand(rest));
        if (command == QLatin1String("join"))
            return cli::closeStandardOutput(command, runJoinCommand(rest));
        if (command == QLatin1String("detect"))
            return cli::closeStandardOutput(command, runDetectCommand(rest));
        return cli::usageError(QString(), QStringLiteral("unknown command '%1'").arg(command));
    }

    // parse, unlike process, returns on an error, so the status and the message stay in this
    // function's hands.
    if (!parser.parse(arguments))
        return cli::usageError(QString(), parser.errorText());
    if (parser.isSet(help)) {
        cli::printHelp(parser, QString::fromLatin1(Usage));
        return cli::StatusOk;
    }
    if (parser.isSet(version)) {
        cli::printLine(QStringLiteral("textsplit-cli " TEXTSPLIT_VERSION));
        return cli::StatusOk;
    }
    // Reached with no argument, an empty first one, or one such as "--" that sets no option.
    return cli::usageError(QString(), QStringLiteral("no command given"));
}
} // namespace

int main(int argc, char *argv[])
{
    // As in the windows: the locale's codec decodes join inputs of unknown encoding.
    QTextCodec::setCodecForLocale(QTextCodec::codecForLocale());
    cli::installMessageHandler();
    // Past a file-size limit a write fails and the job says so, instead of the
    // process dying of SIGXFSZ with a partial part behind.
    ignoreFileSizeSignal();

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("textsplit-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TEXTSPLIT_VERSION));
    return runTool(QCoreApplication::arguments());
}
