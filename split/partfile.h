#pragma once

#include "split/partoutput.h"

#include <QString>
#include <QtGlobal>

#ifndef Q_OS_UNIX
#include <QFile>
#endif

// A part file written once, front to back. A split may create hundreds of
// thousands of them, so where the system gives a plain descriptor the file is
// just that: no device layer, no stat of the file at its open and first write.
// Elsewhere it is a QFile.
class PartFile : public PartOutput
{
public:
    explicit PartFile(const QString &path);
    ~PartFile() override;
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;

    // Creates the file, or truncates an existing one. False when that fails.
    bool open() override;
    bool isOpen() const override;
    // Writes all n bytes, or returns false.
    bool write(const char *bytes, qsizetype n) override;
#ifdef Q_OS_LINUX
    // By copy_file_range(): the kernel moves the bytes between the two files.
    qint64 copyFrom(int fd, qint64 offset, qint64 length) override;
#endif
    // False when the system reports an error at the close.
    bool close() override;
    // The system's words for the last failure, or an empty text.
    QString errorString() const override { return m_error; }

private:
    QString m_error;
#ifdef Q_OS_UNIX
    QString m_path;
    int m_fd = -1;
#else
    QFile m_file;
#endif
};
