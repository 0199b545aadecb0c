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
}
