#include "join/joinoutputfile.h"

#include "join/writebehind.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

namespace {
constexpr int CreateAttempts = 16;
constexpr qint64 CopyBytes = 1 << 20;

// A name beside `path` that nothing has, made the way QSaveFile makes its own.
QString temporaryNameFor(const QString &path)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString name = path + QLatin1Char('.');
    for (int i = 0; i < 6; ++i)
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return name;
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
        m_fresh->remove();
    }
}

bool JoinOutputFile::open()
{
    const QFileInfo info(m_path);
    // A link, even a dangling one, is written through as QSaveFile does.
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
    // Not QTemporaryFile: it creates files only the owner may read, where a new
    // output should get the permissions any new file gets.
    for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
        auto file = std::make_unique<QFile>(temporaryNameFor(m_path));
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
