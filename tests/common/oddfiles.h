#pragma once

#include <QString>
#include <QStringList>

// Inputs that are not regular files, by kind: "folder", "FIFO" (no writer ever
// opens it), "device" (/dev/zero, which never ends) and "socket". Made in dir as
// `name` (the device is the system's own); returns the path, or empty on failure.
QString makeOddFile(const QString &kind, const QString &dir, const QString &name);
QStringList oddFileKinds();
