#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

// The in-memory log: at most MaxLines formatted lines, oldest first.
class XLogBuffer
{
public:
    static constexpr int MaxLines = 1000;

    static XLogBuffer *init(int renew = 0);
    static XLogBuffer *instance();
    static bool release();

    void append(const QString &line);
    QStringList lines() const;

private:
    XLogBuffer() = default;

    QStringList m_lines;
    mutable QMutex m_mutex;
};

// Message handler that turns every message into one dated, typed log line.
void logMessageOutput(QtMsgType type, const QMessageLogContext &context, const QString &msg);

// "yyyy-MM-dd hh:mm:ss " + type prefix + message.
QString formatLogLine(QtMsgType type, const QString &msg);
