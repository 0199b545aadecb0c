#pragma once

#include <QString>
#include <QStringList>

// The program's own log lines: information messages made of items, each followed
// by one space; labels as they are, values (paths, error texts) in double quotes
// without escaping, so a Windows path keeps its single backslashes.
namespace logitems {
inline QString quoted(const QString &value)
{
    return QLatin1Char('"') + value + QLatin1Char('"');
}
// Whether information messages go anywhere: a caller that logs in a hot loop
// (a line per part) asks first, and builds nothing when they do not.
bool enabled();
void info(const QStringList &items);
// A failure, logged as a warning so that the log shows it as one, whatever
// the level of information messages; in a category of its own, so that a
// handler that reports failures its own way can tell these lines apart.
void failure(const QStringList &items);
bool isFailureCategory(const char *category);
// Something the user should check although nothing failed, logged as a warning
// in a category of its own: a command line shows it with its verbose log only.
void warning(const QStringList &items);
bool isWarningCategory(const char *category);
// The label before the system's (or a library's) words for why something failed.
inline QString reasonLabel() { return QStringLiteral("原因："); }
}
