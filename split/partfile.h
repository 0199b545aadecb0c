#pragma once

#include "split/fileidentity.h"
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
//
// It never writes over `source` (the input), whatever name reaches it, and a
// symbolic link standing under the part's name is replaced by the part, not
// written through.
class PartFile : public PartOutput
{
public:
    explicit PartFile(const QString &path, const FileIdentity &source = FileIdentity());
    ~PartFile() override;
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;

    // Creates the file, or truncates an existing one that is not the input.
    // False when that fails.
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
    // Set when the part's name reaches the input itself.
    QString failureText() const override { return m_failure; }

private:
    QString m_error;
    QString m_failure;
    FileIdentity m_source;
#ifdef Q_OS_UNIX
    int openExisting(const QByteArray &name);
    int refuseSource(int fd);

    QString m_path;
    int m_fd = -1;
#else
    QFile m_file;
#endif
};
