#pragma once

#include <QStringList>

// Each command takes the program name followed by the command's own arguments
// and returns the process exit status (cli::Status).
int runSplitCommand(const QStringList &arguments);
int runJoinCommand(const QStringList &arguments);
int runDetectCommand(const QStringList &arguments);
