#pragma once

#include "textio/textcharset.h"

#include <QString>
#include <QStringEncoder>

#include <functional>
#include <memory>

class QFile;
class QSaveFile;
class QTextCodec;
class QTextDecoder;

// The files of one join: the output, written through a temporary file that
// replaces the named file only when the join is committed, and the input
// currently being copied, decoded with the encoding detected for it.
class TextJoinWriter
{
public:
    // Most decoded characters held in memory at once while an input is copied.
    static constexpr qsizetype MaxChunkChars = 10485760;
    // What a join holds by default: memory stays small whatever the inputs' sizes.
    static constexpr qsizetype DefaultChunkChars = 1048576;

    // Why the last operation failed.
    enum Error {
        NoError,
        CreateOutputError,
        OpenInputError,
        DetectInputError,
        ReadInputError,
        WriteOutputError,
        Stopped, // the read hook asked to stop in the middle of an input
    };

    TextJoinWriter();
    ~TextJoinWriter();
    TextJoinWriter(const TextJoinWriter &) = delete;
    TextJoinWriter &operator=(const TextJoinWriter &) = delete;

    int openOutput(const QString &path, const QString &codecName);
    int openInput(const QString &path);
    int writeText(const QString &text);
    int copyInput();
    void closeInput();
    // Flushes and moves the output into place; on failure the named file is left as it was.
    int closeOutput();
    // Drops everything written; the named file is left as it was.
    void cancelOutput();

    bool isInputOpen() const;
    Error error() const { return m_error; }

    // Called after every read of an input with the input's bytes read so far;
    // returning false stops the copy there.
    void setReadHook(std::function<bool(qint64 bytesRead)> hook) { m_readHook = std::move(hook); }

    // Tests lower it to put chunk boundaries inside multi-byte characters.
    void setChunkChars(qsizetype chars);
    qsizetype chunkChars() const { return m_chunkChars; }

private:
    QTextCodec *inputCodec(qint64 *bomBytes);
    int fail(Error error);
    int copyPiece(const char *bytes, qsizetype n);

    std::unique_ptr<QSaveFile> m_output;
    QByteArray m_outputCodec;
    QStringEncoder m_encoder;
    QChar m_lastWritten; // a high surrogate here is still held by the encoder
    bool m_writeFailed = false;
    std::unique_ptr<QFile> m_input;
    std::unique_ptr<QTextDecoder> m_decoder;
    bool m_utf8Input = false; // well-formed pieces are copied as they are
    TextCharset m_charset;
    qsizetype m_chunkChars = DefaultChunkChars;
    Error m_error = NoError;
    std::function<bool(qint64)> m_readHook;
};
