#pragma once

#include <QString>
#include <QtGlobal>

// What the file system knows a file by, whatever name reaches it: a hard link
// or a path through a symbolic link to its folder has another path but the
// same identity. Device and inode on Unix, volume and file index on Windows.
struct FileIdentity
{
    quint64 device = 0;
    quint64 file = 0;
    bool known = false;
    quint64 links = 1; // names the file has (hard links)

    // Both known and the same file.
    bool sameAs(const FileIdentity &other) const
    {
        return known && other.known && device == other.device && file == other.file;
    }
};

// The file `path` names, or an unknown identity when nothing is there. A
// symbolic link at `path` itself is followed only with followLink.
FileIdentity fileIdentity(const QString &path, bool followLink = true);

#ifdef Q_OS_UNIX
// The file open on descriptor `fd`; unknown where it is no regular file (a
// pipe, a terminal), which no part can be written over.
FileIdentity regularFileIdentity(int fd);
#endif
