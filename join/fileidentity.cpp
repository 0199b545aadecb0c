/*
 * Makes a comparison key from a path.
 */
#include "join/fileidentity.h"

#include <QDir>
#include <QFileInfo>

QString fileIdentity(const QString &path)
{
    const QFileInfo fi(path);
    QString key = fi.canonicalFilePath();
    // canonicalFilePath() is empty when the file does not exist.
    if (key.isEmpty())
        key = QDir::cleanPath(fi.absoluteFilePath());
#ifdef Q_OS_WIN
    key = key.toCaseFolded();
#endif
    return key;
}
