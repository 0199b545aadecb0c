#include "tasks/inputfiles.h"

#include <QFileInfo>

bool isNonRegularFile(const QString &path)
{
    // QFileInfo only asks stat(): a FIFO is not opened here.
    const QFileInfo info(path);
    return info.exists() && !info.isFile();
}
