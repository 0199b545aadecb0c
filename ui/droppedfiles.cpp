/*
 * Sorts a drop's URLs into absolute file paths and one refused flag; a file dropped together with
 * a folder gives both a path and the flag.
 */
#include "ui/droppedfiles.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

bool DroppedFiles::offersUrls(const QMimeData *data)
{
    return data && data->hasUrls();
}

DroppedFiles DroppedFiles::from(const QMimeData *data)
{
    DroppedFiles dropped;
    if (!offersUrls(data)) {
        // A null pointer ends here too.
        dropped.refused = true;
        return dropped;
    }
    for (const QUrl &url : data->urls()) {
        const QFileInfo info(url.toLocalFile());
        if (url.isLocalFile() && info.isFile())
            dropped.files << info.absoluteFilePath();
        else
            dropped.refused = true;
    }
    return dropped;
}
