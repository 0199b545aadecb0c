/*
 * Builds the options that commands share and turns a parsed command line into checked values. A
 * command calls startCommand() first, because the value readers need a parser that has already
 * parsed its arguments. The readers print nothing themselves: a refused value comes back as a
 * failure with its text, which usageFailure() hands to usageError().
 */
#include "cli/commandline.h"

#include "cli/cliutil.h"

#include "settings/xcfg.h"
#include "textio/codeclookup.h"

namespace cli {

QCommandLineOption helpOption()
{
    return QCommandLineOption({ QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Show this help."));
}

QCommandLineOption verboseOption()
{
    return QCommandLineOption(QStringLiteral("verbose"),
                              QStringLiteral("Write the log lines of the engine to standard error."));
}

QCommandLineOption encodingOption()
{
    return QCommandLineOption(QStringLiteral("encoding"),
                              QStringLiteral("Read the input(s) in encoding NAME instead of detecting it: any name "
                                             "the codec library knows, the detector's names included."),
                              QStringLiteral("NAME"));
}

std::optional<int> startCommand(QCommandLineParser &parser, const QStringList &arguments,
                                const QString &command, const QString &usage)
{
    // parse() reports an error by returning false instead of ending the process, so the caller
    // keeps control of the exit status. Help is answered before a command checks its operands, so
    // --help works without them.
    if (!parser.parse(arguments))
        return usageError(command, parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        printHelp(parser, usage);
        return StatusOk;
    }
    setVerbose(parser.isSet(QStringLiteral("verbose")));
    return std::nullopt;
}

Valued<QString> encodingChoice(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    if (!parser.isSet(option))
        return QString();
    const QString name = parser.value(option);
    // An empty name given explicitly is refused, because an empty result means that the option was
    // absent.
    if (!name.isEmpty() && codecForReading(name))
        return name;
    return Outcome::failure(QStringLiteral("unknown encoding '%1'").arg(name));
}

Valued<int> positiveValue(const QCommandLineParser &parser, const QCommandLineOption &option, int fallback)
{
    if (!parser.isSet(option))
        return fallback;
    int value = 0;
    if (parsePositive(parser.value(option), &value))
        return value;
    return Outcome::failure(QStringLiteral("--%1 needs a whole number of 1 or more, not '%2'")
                                .arg(option.names().constFirst(), parser.value(option)));
}

// Leaves both targets alone when the option is absent, so values loaded earlier survive; an empty
// text still sets the flag.
void takeText(const QCommandLineParser &parser, const QCommandLineOption &option, bool *enabled, QString *text)
{
    if (!parser.isSet(option))
        return;
    *enabled = true;
    *text = unescape(parser.value(option));
}

Valued<ConfigRecords> loadConfig(const QString &path)
{
    XCfg *cfg = XCfg::init(1);
    const bool loaded = cfg->load(path) == 0;
    // Copied by value before release(), which runs whether or not the load succeeded.
    const ConfigRecords records{ cfg->split, cfg->join };
    XCfg::release();
    if (!loaded)
        return Outcome::failure(QStringLiteral("cannot read the configuration file %1").arg(path));
    return records;
}

int usageFailure(const QString &command, const Outcome &failure)
{
    return usageError(command, failure.message());
}

} // namespace cli
