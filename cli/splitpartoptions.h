#pragma once

#include "cli/splitcommandline.h"
#include "tasks/outcome.h"

class QCommandLineParser;

// The split's options beyond its way: how records are kept, where and in what
// form the parts go, how they are named and packed. Each reads its switches
// into the job, or gives the usage failure that stops it.
namespace cli {

Outcome takeRecords(const QCommandLineParser &parser, const SplitSwitches &s, SplitOptions *options);
Outcome takeOutputForm(const QCommandLineParser &parser, const SplitSwitches &s, SplitJob *job);
Outcome takeNaming(const QCommandLineParser &parser, const SplitSwitches &s, SplitOptions *options);
Outcome takePacking(const QCommandLineParser &parser, const SplitSwitches &s, int way, SplitOptions *options);

} // namespace cli
