#include "ui/pathhelpers.h"

#include <QDir>

QString toNative(const QString &path)
{
    // Same conversion as the settings records' normalizePaths, so a path typed,
    // chosen or stored always ends up in one spelling.
    return QDir::toNativeSeparators(path);
}

QString dirOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype backslash = path.lastIndexOf(QLatin1Char('\\'));
    const qsizetype last = qMax(slash, backslash);
    if (last <= 0)
        return QString();
    return path.left(last);
}
