#pragma once

#include <QString>
#include <QtGlobal>

// Where one part's bytes go, front to back: a file, or a command's input.
class PartOutput
{
public:
    virtual ~PartOutput() = default;

    // Creates the file or starts the command. False when that fails.
    virtual bool open() = 0;
    virtual bool isOpen() const = 0;
    // Takes all n bytes, or returns false.
    virtual bool write(const char *bytes, qsizetype n) = 0;
    // Copies bytes of the open file `fd` from `offset` on within the system:
    // the bytes copied, fewer (even none) where it cannot copy between the two
    // files, -1 when writing failed.
    virtual qint64 copyFrom(int fd, qint64 offset, qint64 length)
    {
        Q_UNUSED(fd);
        Q_UNUSED(offset);
        Q_UNUSED(length);
        return 0;
    }
    // False when the part did not reach its end whole.
    virtual bool close() = 0;
    // The system's words for the last failure, or an empty text.
    virtual QString errorString() const = 0;
    // What failed, when it is not the writing of a file; empty otherwise.
    virtual QString failureText() const { return QString(); }
};
