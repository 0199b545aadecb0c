#pragma once

#include <QString>

// Path rules of the two tool windows (the split engine has its own).

// The platform's separators: every "/" becomes a backslash on Windows.
QString toNative(const QString &path);

// The text before the later of the last "/" and the last backslash; empty when
// neither occurs or the later one is the first character.
QString dirOf(const QString &path);
