#include "join/joinoutputfile.h"

#include "join/writebehind.h"
#include "tasks/filenamefit.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
constexpr int CreateAttempts = 16;
constexpr qint64 CopyBytes = 1 << 20;

// What a temporary name adds to the name it stands beside: a dot and six letters.
constexpr qsizetype TemporaryTailBytes = 7;

// A name beside `path` that nothing has, made the way QSaveFile makes its own;
// a long name is shortened so that the temporary one still fits.
QString temporaryNameFor(const QString &path)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString tail = QStringLiteral(".");
    for (int i = 0; i < 6; ++i)
        tail += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    const QString name = QFileInfo(path).fileName();
    const QString fitting = leadingFit(name, [](QStringView start) {
        return fileNameBytes(start) + TemporaryTailBytes <= MaxFileNameBytes;
    });
    return path.chopped(name.size()) + fitting + tail;
}

// QSaveFile's temporary name is the whole name and seven more bytes: a name
// too long for that is replaced here the same careful way.
bool tooLongForSaveFile(const QString &path)
{
    return fileNameBytes(QFileInfo(path).fileName()) + TemporaryTailBytes > MaxFileNameBytes;
}

// The file a link points at, or the path itself.
QString finalPathOf(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymLink() ? info.symLinkTarget() : path;
}

// Puts the written temporary file in place of `target`, once its data is on
// the disk and it has the old file's permissions; the rename replaces at once.
bool renameOver(QFile *temporary, const QString &target)
{
#ifdef Q_OS_UNIX
    if (!temporary->flush() || ::fsync(temporary->handle()) != 0)
        return false;
#else
    if (!temporary->flush())
        return false;
#endif
    temporary->close();
    const QFileInfo old(target);
    if (old.exists() && !QFile::setPermissions(temporary->fileName(), old.permissions()))
        return false;
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(temporary->fileName()).toStdString(),
                            QFile::encodeName(target).toStdString(), error);
    return !error;
}
}

JoinOutputFile::JoinOutputFile(const QString &path)
    : m_path(path)
{
}

JoinOutputFile::~JoinOutputFile()
{
    m_behind.reset();
    // Deleting an open QSaveFile removes its temporary file without syncing it.
    m_replace.reset();
    if (m_fresh) {
        m_fresh->close();
        if (!m_standardOutput)
            m_fresh->remove();
    }
}

bool JoinOutputFile::open()
{
    if (m_standardOutput)
        return openStandardOutput();
    const QFileInfo info(m_path);
    // A name no file system takes fails now, not after the whole join was written.
    if (fileNameBytes(info.fileName()) > MaxFileNameBytes) {
        m_error = qt_error_string(ENAMETOOLONG);
        return false;
    }
    // A link, even a dangling one, is written through as QSaveFile does.
    if ((info.exists() || info.isSymLink()) && tooLongForSaveFile(finalPathOf(m_path))) {
        m_target = finalPathOf(m_path);
        return openTemporary(m_target);
    }
    if (info.exists() || info.isSymLink()) {
        auto file = std::make_unique<QSaveFile>(m_path);
        // Never truncate the named file in place: a failed join must leave it as it was.
        file->setDirectWriteFallback(false);
        if (!file->open(QIODevice::WriteOnly)) {
            m_error = file->errorString();
            return false;
        }
        m_replace = std::move(file);
        startWriteBehind();
        return true;
    }
    return openTemporary(m_path);
}

bool JoinOutputFile::openStandardOutput()
{
    std::fflush(stdout); // what the C library holds goes first
    auto file = std::make_unique<QFile>();
    if (!file->open(fileno(stdout), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        m_error = file->errorString();
        return false;
    }
    m_fresh = std::move(file);
    startWriteBehind();
    return true;
}

bool JoinOutputFile::openTemporary(const QString &beside)
{
    // Not QTemporaryFile: it creates files only the owner may read, where a new
    // output should get the permissions any new file gets.
    for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
        auto file = std::make_unique<QFile>(temporaryNameFor(beside));
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            m_fresh = std::move(file);
            startWriteBehind();
            return true;
        }
        m_error = file->errorString();
        if (file->error() != QFileDevice::OpenError || !file->exists())
            return false;
    }
    return false;
}

QString JoinOutputFile::errorString() const
{
    const QFileDevice *file = device();
    return file && file->error() != QFileDevice::NoError ? file->errorString() : m_error;
}

QFileDevice *JoinOutputFile::device() const
{
    return m_replace ? static_cast<QFileDevice *>(m_replace.get()) : m_fresh.get();
}

void JoinOutputFile::startWriteBehind()
{
    if (!m_writeBehindWanted)
        return;
    m_behind = std::make_unique<WriteBehind>(device());
    // Without a thread, writes go out here.
    if (!m_behind->start())
        m_behind.reset();
}

bool JoinOutputFile::write(QByteArrayView bytes)
{
    if (m_behind)
        return write(bytes.toByteArray());
    QFileDevice *file = device();
    return file && WriteBehind::writeAll(file, bytes.data(), bytes.size());
}

bool JoinOutputFile::write(QByteArray holder, QByteArrayView bytes)
{
    if (m_behind)
        return m_behind->write(std::move(holder), bytes);
    return write(bytes);
}

bool JoinOutputFile::write(QByteArray bytes)
{
    const QByteArrayView view(bytes); // a move keeps the data where it is
    return write(std::move(bytes), view);
}

QByteArray JoinOutputFile::takeSpare()
{
    return m_behind ? m_behind->takeSpare() : QByteArray();
}

bool JoinOutputFile::waitForWrites()
{
    return !m_behind || m_behind->wait();
}

bool JoinOutputFile::flush()
{
    if (!waitForWrites())
        return false;
    QFileDevice *file = device();
    // As with a short write: a failed flush may leave no reason, the second
    // attempt goes through or gives one.
    return file && (file->flush() || file->flush());
}

bool JoinOutputFile::commit()
{
    // What is still queued goes out first; the thread then lets go of the file.
    const bool written = waitForWrites();
    m_behind.reset();
    if (!written)
        return false;
    if (m_replace) {
        const bool committed = m_replace->commit();
        if (!committed)
            m_error = m_replace->errorString();
        m_replace.reset();
        return committed;
    }
    if (m_fresh && m_standardOutput) {
        const bool flushed = m_fresh->flush();
        if (!flushed)
            m_error = m_fresh->errorString();
        m_fresh.reset();
        return flushed;
    }
    if (m_fresh && !m_target.isEmpty()) {
        if (!renameOver(m_fresh.get(), m_target))
            return false;
        m_fresh.reset();
        return true;
    }
    return m_fresh && commitNew();
}

bool JoinOutputFile::commitNew()
{
    if (!m_fresh->flush())
        return false;
    m_fresh->close();
    if (m_fresh->error() != QFileDevice::NoError)
        return false;
    // QFile::rename never overwrites: a file that took the name meanwhile is
    // replaced the careful way instead.
    if (m_fresh->rename(m_path)) {
        m_fresh.reset();
        return true;
    }
    return QFileInfo::exists(m_path) && replaceWithTemporary();
}

// Copies the written temporary file over a file that appeared under the name
// while the join ran, through QSaveFile, and drops the temporary file.
bool JoinOutputFile::replaceWithTemporary()
{
    const QString finalPath = finalPathOf(m_path);
    if (tooLongForSaveFile(finalPath)) {
        if (!m_fresh->open(QIODevice::ReadWrite) || !renameOver(m_fresh.get(), finalPath))
            return false;
        m_fresh.reset();
        return true;
    }
    if (!m_fresh->open(QIODevice::ReadOnly))
        return false;
    QSaveFile target(m_path);
    target.setDirectWriteFallback(false);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    for (;;) {
        const QByteArray bytes = m_fresh->read(CopyBytes);
        if (bytes.isEmpty())
            break;
        if (target.write(bytes) != bytes.size())
            return false;
    }
    if (!m_fresh->atEnd() || !target.commit())
        return false;
    m_fresh->close();
    m_fresh->remove();
    m_fresh.reset();
    return true;
}
