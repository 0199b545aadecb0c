#include "cli/clicommands.h"
#include "cli/cliutil.h"

#include "textio/textencoding.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QTextCodec>

namespace {
const QString Command = QStringLiteral("detect");
}

// One line per file: path, the detector's name and the codec that decodes the
// file, as a split or join of that file would choose them.
int runDetectCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Shows, for every FILE, the encoding named from its first mebibyte, the codec\n"
        "a split or join would decode it with and the round that decided, tab-separated:\n"
        "chosen (--encoding), mark (byte-order mark), utf-8 (well-formed UTF-8),\n"
        "unicode-pattern (UTF-16/32 without a mark), detector (uchardet) or none.\n"
        "\"none\" stands for no verdict and \"no codec\" for a name without a codec."));
    const QCommandLineOption help({ QStringLiteral("h"), QStringLiteral("help") },
                                  QStringLiteral("Show this help."));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Write the log lines of the engine to standard error."));
    const QCommandLineOption encoding = cli::encodingOption();
    parser.addOption(help);
    parser.addOption(encoding);
    parser.addOption(verbose);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Files to examine."));

    if (!parser.parse(arguments))
        return cli::usageError(Command, parser.errorText());
    if (parser.isSet(help)) {
        cli::printHelp(parser, QStringLiteral("textsplit-cli detect [options] FILE..."));
        return cli::StatusOk;
    }
    cli::setVerbose(parser.isSet(verbose));
    QString encodingName;
    int status = cli::StatusOk;
    if (!cli::takeEncoding(parser, encoding, Command, &encodingName, &status))
        return status;
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        return cli::usageError(Command, QStringLiteral("no FILE given"));

    for (const QString &file : files) {
        TextEncoding found;
        // A directory opens but reads no bytes, which the detector takes as empty.
        if (QFileInfo(file).isDir() || detectFileEncoding(file, encodingName, &found) != 0) {
            cli::printError(Command, QStringLiteral("%1: cannot read the file").arg(file));
            status = cli::StatusFailed;
            continue;
        }
        const QString name = found.name.isEmpty() ? QStringLiteral("none") : found.name;
        const QString codecText = found.codec ? QString::fromLatin1(found.codec->name()) : QStringLiteral("no codec");
        cli::printLine(file + QLatin1Char('\t') + name + QLatin1Char('\t') + codecText + QLatin1Char('\t')
                       + cli::roundName(found.round));
    }
    return status;
}
