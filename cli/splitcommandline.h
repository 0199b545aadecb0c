#pragma once

#include "settings/xcfgtextsplit.h"
#include "split/splitoptions.h"
#include "tasks/outcome.h"

#include <QCommandLineOption>
#include <QString>

class QCommandLineParser;

// The command line of `textsplit-cli split`: its options, and the job they ask for.
namespace cli {

// Everything a split job needs from the command line.
struct SplitJob
{
    XCfgTextSplit settings;
    SplitOptions options;
    QString inputEncoding;
};

struct SplitSwitches
{
    SplitSwitches();

    QCommandLineOption help;
    QCommandLineOption parts;
    QCommandLineOption size;
    QCommandLineOption lines;
    QCommandLineOption separator;
    QCommandLineOption regex;
    QCommandLineOption chapters;
    QCommandLineOption chapterMaxLength;
    QCommandLineOption extend;
    QCommandLineOption noExtend;
    QCommandLineOption merge;
    QCommandLineOption noMerge;
    QCommandLineOption place;
    QCommandLineOption head;
    QCommandLineOption tail;
    QCommandLineOption encoding;
    QCommandLineOption config;
    QCommandLineOption verbose;
    QCommandLineOption dryRun;
    QCommandLineOption repeatHeader;
    QCommandLineOption nameFromMatch;
    QCommandLineOption maxMatch;
    // Where the parts go and in what form.
    QCommandLineOption filter;
    QCommandLineOption outputEncoding;
    QCommandLineOption bom;
    QCommandLineOption manifest;
    QCommandLineOption csv;
    QCommandLineOption csvDelimiter;
    // Part names and empty parts.
    QCommandLineOption digits;
    QCommandLineOption name;
    QCommandLineOption elideEmpty;
    // Chapters packed into parts.
    QCommandLineOption chaptersPerPart;
    QCommandLineOption pack;
};

// Sets up `parser` with the description, the options and the arguments.
void describeSplit(QCommandLineParser *parser, const SplitSwitches &switches);
// The job a parsed command line asks for, or the usage failure that stops it.
Valued<SplitJob> readSplitJob(const QCommandLineParser &parser, const SplitSwitches &switches);

} // namespace cli
