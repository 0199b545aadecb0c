#pragma once

#include <QString>

// One spelling per file, so that two paths can be told to name the same file:
// the path with links and relative parts resolved when the file exists, else
// the cleaned absolute path; letter case does not tell files apart on Windows.
QString fileIdentity(const QString &path);
