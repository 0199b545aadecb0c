/*
 * Swaps in a Qt message handler that appends message text to one file-level list, without
 * forwarding it. The mutex guards that list because Qt calls the handler on the logging thread.
 */
#include "logcapture.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex s_logMutex;
QStringList s_logLines;
QtMessageHandler s_previous = nullptr;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    QMutexLocker lock(&s_logMutex);
    s_logLines.append(msg);
}
}

LogCapture::LogCapture()
{
    QMutexLocker lock(&s_logMutex);
    s_logLines.clear();
    s_previous = qInstallMessageHandler(captureMessage);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(s_previous);
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&s_logMutex);
    // The copy is made before the lock is released, so later messages cannot change the caller's
    // list.
    return s_logLines;
}
