#pragma once

#include <QString>

// A directory, a device, a FIFO or a socket given as an input: reading it could
// block for ever (a FIFO without a writer) or never end (/dev/zero). Decided by
// the file's type alone, without opening it; a missing file is not one.
bool isNonRegularFile(const QString &path);
