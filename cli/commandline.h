#pragma once

#include "settings/xcfgtextjoin.h"
#include "settings/xcfgtextsplit.h"
#include "tasks/outcome.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

#include <optional>

// What the commands of textsplit-cli take from their command lines alike. A
// usage failure travels as an Outcome holding its text; the command prints it
// once, through usageFailure().
namespace cli {

// -h, --help.
QCommandLineOption helpOption();
// --verbose.
QCommandLineOption verboseOption();
// --encoding NAME, shared by split, join and detect.
QCommandLineOption encodingOption();

// Parses `arguments`, then shows the help for --help and switches the log lines
// on for --verbose. A status when the command ends here: help shown, or the
// command line not understood.
std::optional<int> startCommand(QCommandLineParser &parser, const QStringList &arguments,
                                const QString &command, const QString &usage);

// The value of --encoding, checked: empty when not given, a failure for a name
// without a codec.
Valued<QString> encodingChoice(const QCommandLineParser &parser, const QCommandLineOption &option);
// The whole number of at least 1 that `option` gives (`fallback` when it is not
// given), or the failure that names the option.
Valued<int> positiveValue(const QCommandLineParser &parser, const QCommandLineOption &option, int fallback);

// A text option switches its text on and carries it (escapes undone), as a
// ticked box beside a text field does in the windows.
void takeText(const QCommandLineParser &parser, const QCommandLineOption &option, bool *enabled, QString *text);

// The two settings records of a configuration file.
struct ConfigRecords
{
    XCfgTextSplit split;
    XCfgTextJoin join;
};
Valued<ConfigRecords> loadConfig(const QString &path);

// Reports a usage failure of `command` on one line and returns StatusUsage.
int usageFailure(const QString &command, const Outcome &failure);

} // namespace cli
