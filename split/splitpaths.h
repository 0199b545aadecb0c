#pragma once

#include <QString>

// Naming of part files. Paths may use "/" or "\" as separators.

// Removes from the start, then from the end, every character that occurs in set.
QString trimChars(const QString &text, const QString &set);
// The last component of path, separators at either end ignored.
QString fileNameOf(const QString &path);
// The name before its last dot; empty when there is no dot or only a leading one.
QString baseNameOf(const QString &name);
// The text after the last dot of the whole path; empty when that dot is at 0 or missing.
QString suffixOf(const QString &path);
// dir + the platform's separator + name, without doubled separators at the seam.
QString joinPath(const QString &dir, const QString &name);
// Name of part n of the input file: base name "." number (two digits at least) "." suffix;
// for a name without a dot, the name "." number.
QString partFileName(const QString &file, qint64 n);
