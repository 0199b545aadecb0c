#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QIODevice>
#include <QString>

// Standard input as the split reads it. It cannot seek, and its length is not
// known until it ends; the head read for detection is kept and given again
// before the rest, so that the text starts at the input's first byte.
class PipedInput : public QIODevice
{
public:
    // The INPUT that names standard input.
    static bool names(const QString &path) { return path == QLatin1String("-"); }

    // Opens standard input for reading.
    bool openInput();
    void close() override;
    // Reads up to `bytes` from the start (fewer only at the input's end), and
    // keeps them to be read again after seek(0).
    QByteArray readHead(qint64 bytes);

    // Hash what is taken (before openInput()): off, sha256() is of nothing.
    void setHashing(bool on) { m_hashing = on; }
    // Every byte taken from standard input so far: their SHA-256 (hex) and
    // count. Standard input is read once, in order, so at its end they are
    // the input's.
    QByteArray sha256() const { return m_sha256.result().toHex(); }
    qint64 bytesTaken() const { return m_taken; }

    // Why the last read failed; empty when none did.
    const QString &readError() const { return m_error; }

    // Only back to where the kept head still covers.
    bool seek(qint64 pos) override;
    // Unknown: -1.
    qint64 size() const override { return -1; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QFile m_stdin;
    QByteArray m_head;
    QString m_error;
    qint64 m_pos = 0;      // bytes given out since the start (or the seek)
    bool m_pastHead = false; // bytes after the head were read: no seek any more
    QCryptographicHash m_sha256{ QCryptographicHash::Sha256 };
    qint64 m_taken = 0;
    bool m_hashing = false;
};
