/*
 * Creates file system objects that are not regular files, chosen by a kind string. The names
 * listed by oddFileKinds are the ones makeOddFile compares against, so the two must change
 * together.
 */
#include "oddfiles.h"

#include <QDir>
#include <QFile>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// A bound Unix socket nobody listens on; the file stays after the close.
bool bindSocket(const QByteArray &path)
{
    sockaddr_un address{};
    // One byte is kept for the terminating zero, which the zeroed struct supplies: with a 108-byte
    // sun_path, 107 bytes pass and 108 are refused.
    if (size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}
}

QStringList oddFileKinds()
{
    return {QStringLiteral("folder"), QStringLiteral("FIFO"), QStringLiteral("device"), QStringLiteral("socket")};
}

QString makeOddFile(const QString &kind, const QString &dir, const QString &name)
{
    const QString path = QDir(dir).filePath(name);
    const QByteArray native = QFile::encodeName(path);
    bool made = false;
    if (kind == QLatin1String("folder"))
        made = QDir().mkpath(path);
    else if (kind == QLatin1String("FIFO"))
        made = ::mkfifo(native.constData(), 0600) == 0;
    else if (kind == QLatin1String("device"))
        return QStringLiteral("/dev/zero");
    else if (kind == QLatin1String("socket"))
        made = bindSocket(native);
    // An unknown kind matches no branch, leaves made false and so returns the same empty path as a
    // failed creation.
    return made ? path : QString();
}
