#include "split/outputfolder.h"

#include "split/splittexts.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

Outcome OutputFolder::make(const QString &dir)
{
    m_made.clear();
    QString missing = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    while (!QFileInfo::exists(missing)) {
        m_made.append(missing);
        const QString parent = QFileInfo(missing).path();
        if (parent == missing)
            break;
        missing = parent;
    }
    errno = 0;
    if (!m_made.isEmpty() && !QDir().mkpath(dir)) {
        // mkpath returns as soon as a mkdir fails, its errno still set.
        const QString why = errno != 0 ? qt_error_string(errno) : QString();
        m_made.clear();
        return Outcome::failure(splittexts::cannotCreateDir(), why);
    }
    return Outcome::success();
}

void OutputFolder::removeMade()
{
    for (const QString &made : std::as_const(m_made))
        QDir().rmdir(made);
    m_made.clear();
}
