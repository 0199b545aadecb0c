#include "split/partfile.h"

#include "split/splittexts.h"

#ifdef Q_OS_UNIX
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Closes a descriptor that failed, keeping the failure's errno.
int closeFailed(int fd)
{
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

// Write-only, never through a symbolic link.
int openWriteOnly(const QByteArray &name, int flags)
{
    int fd;
    do
        fd = ::open(name.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | flags, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}
}

PartFile::PartFile(const QString &path, const FileIdentity &source) : m_source(source), m_path(path)
{
}

PartFile::~PartFile()
{
    close();
}

bool PartFile::open()
{
    close();
    m_failure.clear();
    const QByteArray name = QFile::encodeName(m_path);
    // In a fresh folder every part is a new file, and there is nothing to check.
    m_fd = openWriteOnly(name, O_CREAT | O_EXCL);
    if (m_fd < 0 && errno == EEXIST)
        m_fd = openExisting(name);
    if (m_fd < 0 && m_failure.isEmpty())
        m_error = qt_error_string(errno);
    return m_fd >= 0;
}

// Something stands under the part's name. A symbolic link goes and the part
// takes its place; the input, under another name, is not opened for writing;
// any other file is emptied only once the file opened is known not to be the
// input (it may have been swapped since it was looked at).
int PartFile::openExisting(const QByteArray &name)
{
    struct stat found;
    if (::lstat(name.constData(), &found) != 0)
        return -1;
    if (S_ISLNK(found.st_mode)) {
        if (::unlink(name.constData()) != 0)
            return -1;
        return openWriteOnly(name, O_CREAT | O_EXCL);
    }
    if (m_source.sameAs(FileIdentity{ quint64(found.st_dev), quint64(found.st_ino), true }))
        return refuseSource(-1);
    const int fd = openWriteOnly(name, 0);
    if (fd < 0)
        return -1;
    struct stat opened;
    if (::fstat(fd, &opened) != 0)
        return closeFailed(fd);
    if (m_source.sameAs({ quint64(opened.st_dev), quint64(opened.st_ino), true }))
        return refuseSource(fd);
    if (S_ISREG(opened.st_mode) && opened.st_size > 0 && ::ftruncate(fd, 0) != 0)
        return closeFailed(fd);
    return fd;
}

int PartFile::refuseSource(int fd)
{
    if (fd >= 0)
        ::close(fd);
    m_failure = splittexts::partWouldOverwriteSource(m_path);
    return -1;
}

bool PartFile::isOpen() const
{
    return m_fd >= 0;
}

bool PartFile::write(const char *bytes, qsizetype n)
{
    if (m_fd < 0)
        return false;
    while (n > 0) {
        const ssize_t written = ::write(m_fd, bytes, size_t(n));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that takes nothing without an error says no more fits.
            m_error = qt_error_string(written < 0 ? errno : ENOSPC);
            return false;
        }
        bytes += written;
        n -= written;
    }
    return true;
}

#ifdef Q_OS_LINUX
qint64 PartFile::copyFrom(int fd, qint64 offset, qint64 length)
{
    if (m_fd < 0)
        return -1;
    loff_t from = offset;
    qint64 done = 0;
    while (done < length) {
        const ssize_t copied = ::copy_file_range(fd, &from, m_fd, nullptr, size_t(length - done), 0);
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied > 0) {
            done += copied;
            continue;
        }
        // Nothing more (the input ended), or not between these two files (other
        // file systems, an old kernel): the caller writes the rest itself.
        if (copied == 0 || errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL
            || errno == EBADF || errno == EPERM || errno == ETXTBSY)
            return done;
        m_error = qt_error_string(errno);
        return -1;
    }
    return done;
}
#endif

bool PartFile::close()
{
    if (m_fd < 0)
        return true;
    // The descriptor is gone after close() whatever it returns, EINTR included.
    const bool closed = ::close(m_fd) == 0 || errno == EINTR;
    if (!closed)
        m_error = qt_error_string(errno);
    m_fd = -1;
    return closed;
}

#else
#include <QFileInfo>

PartFile::PartFile(const QString &path, const FileIdentity &source) : m_source(source), m_file(path)
{
}

PartFile::~PartFile()
{
    close();
}

bool PartFile::open()
{
    m_failure.clear();
    const QString path = m_file.fileName();
    // A link under the part's name goes, as on Unix: the part takes its place.
    if (QFileInfo(path).isSymLink()) {
        QFile link(path);
        if (!link.remove()) {
            m_error = link.errorString();
            return false;
        }
    }
    if (m_source.sameAs(fileIdentity(path))) {
        m_failure = splittexts::partWouldOverwriteSource(path);
        return false;
    }
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return true;
    m_error = m_file.errorString();
    return false;
}

bool PartFile::isOpen() const
{
    return m_file.isOpen();
}

bool PartFile::write(const char *bytes, qsizetype n)
{
    if (m_file.write(bytes, n) == n)
        return true;
    m_error = m_file.errorString();
    return false;
}

bool PartFile::close()
{
    if (!m_file.isOpen())
        return true;
    m_file.close();
    if (m_file.error() == QFileDevice::NoError)
        return true;
    m_error = m_file.errorString();
    return false;
}

#endif
