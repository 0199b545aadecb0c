#pragma once

#include <QByteArray>
#include <QString>

// Runs a fresh uchardet detector over the first min(bytes.size(), maxBytes) bytes.
// Stores the reported name (possibly empty) in *name; -1 when the detector fails.
int detectCharset(const QByteArray &bytes, QString *name, int maxBytes);

// Reads the first min(file size, maxBytes) bytes of a file into *head; -1 with
// an info line in the log when the file cannot be opened or read.
int readFileHead(const QString &path, int maxBytes, QByteArray *head);

// The encoding detected for one input, as the detector names it.
class TextCharset
{
public:
    static constexpr int SampleBytes = 1048576;

    int detect(const QByteArray &bytes, int maxBytes);
    int detectFile(const QString &path, int maxBytes);
    // "ASCII" (any case) reads as "UTF-8"; every other name is passed on.
    QString codecName() const;

    QString charset;
};
