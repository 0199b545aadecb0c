/*
 * Gives the fuzz targets a quiet Qt and file helpers around one temporary folder. The folder
 * outlives each input, so a target must clear old output before its next run.
 */
#include "fuzzcommon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>

namespace fuzz {

void initOnce()
{
    // The fuzzer's entry point runs once per input; only the first call sets anything up.
    static bool done = false;
    if (done)
        return;
    done = true;
    // The engine's log lines would flood the fuzzer's output.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(text));
            std::abort();
        }
    });
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

QString scratchDir()
{
    static QTemporaryDir *dir = new QTemporaryDir; // lives as long as the process
    return dir->path();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // WriteOnly truncates, so no tail of a longer earlier input remains.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void emptyDir(const QString &path)
{
    QDir dir(path);
    dir.removeRecursively();
    QDir().mkpath(path);
}

} // namespace fuzz
