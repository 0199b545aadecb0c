/*
 * Turns byte counts and elapsed time into percent, speed and time left, and formats them as text.
 * An unknown or zero total returns early, leaving the defaults for what cannot be worked out.
 */
#include "tasks/progressfigures.h"

#include "tasks/filetasksign.h"

ProgressFigures ProgressFigures::of(const FileTaskSign &info)
{
    return of(info.bytesDone, info.bytesTotal, info.msecsElapsed);
}

ProgressFigures ProgressFigures::of(qint64 done, qint64 total, qint64 msecsElapsed)
{
    ProgressFigures figures;
    figures.bytesDone = qMax<qint64>(0, done);
    if (total < 0) {
        figures.lengthKnown = false;
        // Bytes / 1000 / ms equals millions of bytes per second: 85,300,000 bytes in 1000 ms give
        // 85.3.
        if (msecsElapsed > 0)
            figures.megabytesPerSecond = double(figures.bytesDone) / 1000.0 / double(msecsElapsed);
        return figures;
    }
    if (total == 0)
        return figures;
    // Keeps percent within 0 to 100 and the time left from going negative when more than the total
    // was read.
    done = qBound<qint64>(0, done, total);
    figures.percent = int(done * 100 / total);
    // Decimal megabytes, as disks and networks count them.
    if (msecsElapsed > 0)
        figures.megabytesPerSecond = double(done) / 1000.0 / double(msecsElapsed);
    // The first tenth of a second says little about the speed.
    if (done > 0 && msecsElapsed >= 100) {
        // Assumes the average speed so far: 25 of 100 MB in 2000 ms leave 75 * 2000 / 25 = 6000
        // ms, so 6 seconds.
        const double msecsLeft = double(total - done) * double(msecsElapsed) / double(done);
        figures.secondsLeft = qint64(msecsLeft / 1000.0 + 0.5);
    }
    return figures;
}

QString ProgressFigures::doneText() const
{
    return QStringLiteral("%1 MB read").arg(double(bytesDone) / 1e6, 0, 'f', 1);
}

QString ProgressFigures::speedText() const
{
    return QStringLiteral("%1 MB/s").arg(megabytesPerSecond, 0, 'f', 1);
}

QString ProgressFigures::timeLeftText() const
{
    if (secondsLeft < 0)
        return QString();
    // 3725 seconds give 1, 2 and 5, shown as 1:02:05; 125 seconds show as 2:05.
    const qint64 h = secondsLeft / 3600;
    const qint64 m = secondsLeft / 60 % 60;
    const qint64 s = secondsLeft % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}
