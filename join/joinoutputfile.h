#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>

class QFile;
class QFileDevice;
class QSaveFile;

// The output of a join: written under a temporary name beside the named file
// and moved into place only when committed, so that a failed or stopped join
// leaves nothing under the name and never a half-written file.
//
// Replacing an existing file waits until the data is on the disk before the
// rename (QSaveFile), so that a crash cannot leave the name pointing at data
// never written: the old file would be lost. A new name has nothing to lose
// and is moved into place at once, as cat returns with its data in the cache.
class JoinOutputFile
{
public:
    explicit JoinOutputFile(const QString &path);
    ~JoinOutputFile(); // drops the temporary file unless committed
    JoinOutputFile(const JoinOutputFile &) = delete;
    JoinOutputFile &operator=(const JoinOutputFile &) = delete;

    bool open();
    bool write(QByteArrayView bytes);
    bool flush();
    // Moves the written file into place; on failure the named file is left as it was.
    bool commit();
    // Whether open() chose to replace an existing file (and so to sync).
    bool replaces() const { return m_replace != nullptr; }

private:
    // The file being written: the temporary one, whichever way it goes.
    QFileDevice *device() const;
    bool commitNew();
    bool replaceWithTemporary();

    QString m_path;
    std::unique_ptr<QSaveFile> m_replace; // an existing file
    std::unique_ptr<QFile> m_fresh;       // a new name: the temporary file
};
