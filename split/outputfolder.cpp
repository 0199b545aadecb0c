#include "split/outputfolder.h"

#include "split/splittexts.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <cerrno>

OutputFolder::OutputFolder() = default;

OutputFolder::~OutputFolder() = default;

Outcome OutputFolder::make(const QString &dir)
{
    m_dir = dir;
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

Outcome OutputFolder::lock()
{
    m_lock = std::make_unique<QLockFile>(QDir(m_dir).filePath(lockName()));
    // A split may run for hours: only a lock whose process is gone is stale.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return Outcome::success();
    const bool busy = m_lock->error() == QLockFile::LockFailedError;
    m_lock.reset();
    // A folder this process cannot write into holds no part of another split
    // either: the part's own creation then tells why.
    return busy ? Outcome::failure(splittexts::outputFolderBusy()) : Outcome::success();
}

void OutputFolder::unlock()
{
    m_lock.reset();
}

void OutputFolder::removeMade()
{
    unlock();
    for (const QString &made : std::as_const(m_made))
        QDir().rmdir(made);
    m_made.clear();
}
