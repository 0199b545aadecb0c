#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

class QFile;
class QFileDevice;
class QSaveFile;
class WriteBehind;

// The output of a join: written under a temporary name beside the named file
// and moved into place only when committed, so that a failed or stopped join
// leaves nothing under the name and never a half-written file.
//
// Replacing an existing file waits until the data is on the disk before the
// rename (QSaveFile, or by hand for a name too long for its temporary one),
// so that a crash cannot leave the name pointing at data
// never written: the old file would be lost. A new name has nothing to lose
// and is moved into place at once, as cat returns with its data in the cache.
class JoinOutputFile
{
public:
    explicit JoinOutputFile(const QString &path);
    ~JoinOutputFile(); // drops the temporary file unless committed
    JoinOutputFile(const JoinOutputFile &) = delete;
    JoinOutputFile &operator=(const JoinOutputFile &) = delete;

    // With it on (before open()), writes go out on a thread of their own
    // (WriteBehind): write() only queues them, and a failure shows at a later
    // write, at waitForWrites() or at flush().
    void setWriteBehind(bool on) { m_writeBehindWanted = on; }
    // With it on (before open()), writes go to standard output instead, and
    // commit() only flushes them: nothing is created or moved.
    void setStandardOutput(bool on) { m_standardOutput = on; }
    bool writesBehind() const { return m_behind != nullptr; }
    bool open();
    bool write(QByteArrayView bytes);
    // The same for bytes that lie in `holder`, which is kept instead of copied.
    bool write(QByteArray holder, QByteArrayView bytes);
    // All of `bytes`, kept (shared) instead of copied.
    bool write(QByteArray bytes);
    // A buffer written out, to be filled again, or a null one.
    QByteArray takeSpare();
    // Returns when every byte given is written: false when any write failed.
    bool waitForWrites();
    bool flush();
    // Moves the written file into place; on failure the named file is left as it was.
    bool commit();
    // Whether open() chose to replace an existing file (and so to sync).
    bool replaces() const { return m_replace != nullptr || !m_target.isEmpty(); }
    // The system's words for why the last step failed.
    QString errorString() const;

private:
    // The file being written: the temporary one, whichever way it goes.
    QFileDevice *device() const;
    bool openTemporary(const QString &beside);
    bool openStandardOutput();
    void startWriteBehind();
    bool commitNew();
    bool replaceWithTemporary();

    QString m_path;
    QString m_error; // of a file no longer held
    std::unique_ptr<QSaveFile> m_replace; // an existing file
    std::unique_ptr<QFile> m_fresh;       // a new name: the temporary file
    QString m_target; // an existing file whose name is too long for QSaveFile: replaced by hand
    bool m_writeBehindWanted = false;
    bool m_standardOutput = false;
    std::unique_ptr<WriteBehind> m_behind; // ended before the file is closed
};
