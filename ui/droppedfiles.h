#pragma once

#include <QStringList>

class QMimeData;

// What a drag from a file manager brings: the local files it names, in its
// order, and whether it named anything else too (folders, missing files,
// remote addresses, text).
struct DroppedFiles
{
    QStringList files;
    bool refused = false;

    static bool offersUrls(const QMimeData *data);
    static DroppedFiles from(const QMimeData *data);
};
