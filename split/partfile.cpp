#include "split/partfile.h"

#ifdef Q_OS_UNIX
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

PartFile::PartFile(const QString &path) : m_path(path)
{
}

PartFile::~PartFile()
{
    close();
}

bool PartFile::open()
{
    close();
    const QByteArray name = QFile::encodeName(m_path);
    do
        m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0)
        m_error = qt_error_string(errno);
    return m_fd >= 0;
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

PartFile::PartFile(const QString &path) : m_file(path)
{
}

PartFile::~PartFile()
{
    close();
}

bool PartFile::open()
{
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
