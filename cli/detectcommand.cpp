#include "cli/clicommands.h"
#include "cli/cliutil.h"
#include "cli/commandline.h"

#include "tasks/inputfiles.h"
#include "textio/textencoding.h"

#include <QCommandLineParser>
#include <QTextCodec>

namespace {
const QString Command = QStringLiteral("detect");

void describeDetect(QCommandLineParser *parser, const QCommandLineOption &encoding)
{
    parser->setApplicationDescription(QStringLiteral(
        "Shows, for every FILE, the encoding named from its first mebibyte, the codec\n"
        "a split or join would decode it with and the round that decided, tab-separated:\n"
        "chosen (--encoding), mark (byte-order mark), utf-8 (well-formed UTF-8),\n"
        "unicode-pattern (UTF-16/32 without a mark), detector (uchardet) or none.\n"
        "\"none\" stands for no verdict and \"no codec\" for a name without a codec."));
    parser->addOptions({ cli::helpOption(), encoding, cli::verboseOption() });
    parser->addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Files to examine."));
}

// The encoding of one file, or a failure when it cannot be read.
Valued<TextEncoding> detectFile(const QString &file, const QString &encodingName)
{
    // Refused by type, as split and join refuse them: a FIFO without a writer
    // would block for ever, and a directory reads as an empty file.
    if (isNonRegularFile(file))
        return Outcome::failure(
            QStringLiteral("%1: not a regular file (a directory, device, FIFO or socket)").arg(file));
    const Valued<TextEncoding> found = detectFileEncoding(file, encodingName);
    if (!found)
        return Outcome::failure(QStringLiteral("%1: cannot read the file").arg(file));
    if (found.value().round == EncodingRound::NotText)
        return Outcome::failure(QStringLiteral("%1: not text (NUL bytes that are no UTF-16 or UTF-32)").arg(file));
    return found;
}

// The line of one file: path, name, codec and round, tab-separated.
Valued<QString> detectLine(const QString &file, const QString &encodingName)
{
    const Valued<TextEncoding> detected = detectFile(file, encodingName);
    if (!detected)
        return detected.outcome();
    const TextEncoding &found = detected.value();
    const QString name = found.name.isEmpty() ? QStringLiteral("none") : found.name;
    const QString codecText = found.codec ? QString::fromLatin1(found.codec->name()) : QStringLiteral("no codec");
    return cli::listedField(file) + QLatin1Char('\t') + name + QLatin1Char('\t') + codecText + QLatin1Char('\t')
        + cli::roundName(found.round);
}

int detectFiles(const QStringList &files, const QString &encodingName)
{
    int status = cli::StatusOk;
    for (const QString &file : files) {
        const Valued<QString> line = detectLine(file, encodingName);
        if (line) {
            cli::printLine(line.value());
        } else {
            cli::printError(Command, line.outcome().message());
            status = cli::StatusFailed;
        }
    }
    return status;
}
} // namespace

// One line per file: path, the detector's name and the codec that decodes the
// file, as a split or join of that file would choose them.
int runDetectCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption encoding = cli::encodingOption();
    describeDetect(&parser, encoding);
    if (const std::optional<int> status = cli::startCommand(
            parser, arguments, Command, QStringLiteral("textsplit-cli detect [options] FILE...")))
        return *status;
    const Valued<QString> encodingName = cli::encodingChoice(parser, encoding);
    if (!encodingName)
        return cli::usageFailure(Command, encodingName.outcome());
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        return cli::usageError(Command, QStringLiteral("no FILE given"));
    return detectFiles(files, encodingName.value());
}
