/*
 * Holds recent log lines in memory behind one process-wide pointer. logMessageOutput() formats a
 * message and appends it to the current buffer; readers fetch a copy through lines(). The atomic
 * pointer guards which buffer is current, the mutex guards the lines inside it.
 */
#include "ui/xlogbuffer.h"

#include <QDateTime>
#include <QMutexLocker>

#include <atomic>

// Atomic so that a worker thread's message racing with start-up or shutdown
// sees either a whole buffer or none.
static std::atomic<XLogBuffer *> s_buffer{nullptr};

XLogBuffer *XLogBuffer::init(int renew)
{
    // A positive renew discards the old buffer and its lines; otherwise an existing buffer is
    // returned unchanged.
    if (renew > 0)
        release();
    XLogBuffer *current = s_buffer.load();
    if (!current) {
        current = new XLogBuffer;
        s_buffer.store(current);
    }
    return current;
}

XLogBuffer *XLogBuffer::instance()
{
    return s_buffer.load();
}

bool XLogBuffer::release()
{
    // The exchange hands the old pointer to one caller alone, so two releases cannot delete it
    // twice.
    XLogBuffer *old = s_buffer.exchange(nullptr);
    delete old;
    return old != nullptr;
}

void XLogBuffer::append(const QString &line)
{
    QMutexLocker lock(&m_mutex);
    m_lines.append(line);
    if (m_lines.size() > MaxLines)
        m_lines.removeFirst();
}

QStringList XLogBuffer::lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

static QLatin1String typePrefix(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QLatin1String("d ");
    case QtWarningMsg:
        return QLatin1String("w ");
    case QtCriticalMsg:
        return QLatin1String("c ");
    case QtFatalMsg:
        return QLatin1String("f ");
    case QtInfoMsg:
        return QLatin1String("i ");
    }
    return QLatin1String("u ");
}

QString formatLogLine(QtMsgType type, const QString &msg)
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss "))
        + typePrefix(type) + msg;
}

void logMessageOutput(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    const QString line = formatLogLine(type, msg);
    // Without a buffer the message is dropped.
    if (XLogBuffer *buffer = XLogBuffer::instance())
        buffer->append(line);
}
