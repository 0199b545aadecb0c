/*
 * Asks the operating system for the device and file numbers behind a path or an open descriptor,
 * with one implementation chosen per platform at compile time. A query that fails gives a default
 * identity, whose known flag is false, so sameAs() matches it with nothing, not even another
 * failure. Platforms other than Unix and Windows get that answer for any path.
 */
#include "split/fileidentity.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>

namespace {
FileIdentity identityOf(const struct stat &status)
{
    return { quint64(status.st_dev), quint64(status.st_ino), true, quint64(status.st_nlink) };
}
}

FileIdentity fileIdentity(const QString &path, bool followLink)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status;
    const int result = followLink ? ::stat(name.constData(), &status) : ::lstat(name.constData(), &status);
    return result == 0 ? identityOf(status) : FileIdentity();
}

FileIdentity regularFileIdentity(int fd)
{
    struct stat status;
    // The mode is filled in only when fstat succeeds, so the result is tested first.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return FileIdentity();
    return identityOf(status);
}

#elif defined(Q_OS_WIN)
#include <qt_windows.h>

FileIdentity fileIdentity(const QString &path, bool followLink)
{
    // No access asked for: only the file's information is read.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return FileIdentity();
    BY_HANDLE_FILE_INFORMATION info;
    const bool found = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!found)
        return FileIdentity();
    // Windows gives the index in two halves: high 1 and low 2 make 4294967298.
    return { quint64(info.dwVolumeSerialNumber),
             (quint64(info.nFileIndexHigh) << 32) | quint64(info.nFileIndexLow), true,
             quint64(info.nNumberOfLinks) };
}

#else

FileIdentity fileIdentity(const QString &, bool)
{
    return FileIdentity();
}

#endif
