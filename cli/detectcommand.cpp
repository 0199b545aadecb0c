#include "cli/clicommands.h"
#include "cli/cliutil.h"

#include "textio/codeclookup.h"
#include "textio/textcharset.h"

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
        "Shows, for every FILE, the encoding the detector names from its first\n"
        "mebibyte and the codec a split or join would decode it with, tab-separated.\n"
        "\"none\" stands for no verdict and \"no codec\" for a name without a codec."));
    const QCommandLineOption help({ QStringLiteral("h"), QStringLiteral("help") },
                                  QStringLiteral("Show this help."));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Write the log lines of the engine to standard error."));
    parser.addOption(help);
    parser.addOption(verbose);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Files to examine."));

    if (!parser.parse(arguments))
        return cli::usageError(Command, parser.errorText());
    if (parser.isSet(help)) {
        cli::printHelp(parser, QStringLiteral("textsplit-cli detect [options] FILE..."));
        return cli::StatusOk;
    }
    cli::setVerbose(parser.isSet(verbose));
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        return cli::usageError(Command, QStringLiteral("no FILE given"));

    int status = cli::StatusOk;
    for (const QString &file : files) {
        TextCharset charset;
        // A directory opens but reads no bytes, which the detector takes as empty.
        if (QFileInfo(file).isDir() || charset.detectFile(file, TextCharset::SampleBytes) != 0) {
            cli::printError(Command, QStringLiteral("%1: cannot read the file").arg(file));
            status = cli::StatusFailed;
            continue;
        }
        const QTextCodec *codec = codecForCharsetName(charset.codecName());
        const QString name = charset.charset.isEmpty() ? QStringLiteral("none") : charset.charset;
        const QString codecText = codec ? QString::fromLatin1(codec->name()) : QStringLiteral("no codec");
        cli::printLine(file + QLatin1Char('\t') + name + QLatin1Char('\t') + codecText);
    }
    return status;
}
