#pragma once

#include "tasks/outcome.h"

#include <QByteArray>
#include <QString>

// Runs a fresh uchardet detector over the first min(bytes.size(), maxBytes) bytes.
// Stores the reported name (possibly empty) in *name; -1 when the detector fails.
int detectCharset(const QByteArray &bytes, QString *name, int maxBytes);

// The first min(file size, maxBytes) bytes of a file; a failure, with an info
// line in the log, when the file cannot be opened or read.
Valued<QByteArray> readFileHead(const QString &path, int maxBytes);

// The detector says "ASCII" (any case) for bytes below 128 only, which every
// ASCII-compatible codec reads alike; such an input is read, and its parts
// written, as UTF-8, so that head and tail texts outside ASCII fit in. Every
// other name, the empty one included, is given back unchanged.
QString asciiReadAsUtf8(const QString &charset);

// The encoding detected for one input, as the detector names it.
class TextCharset
{
public:
    static constexpr int SampleBytes = 1048576;

    int detect(const QByteArray &bytes, int maxBytes);
    int detectFile(const QString &path, int maxBytes);
    // The name to look the codec up by: asciiReadAsUtf8(charset).
    QString codecName() const;

    QString charset;
};
