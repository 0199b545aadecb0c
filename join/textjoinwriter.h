#pragma once

#include "textio/handoff.h"
#include "textio/textencoding.h"

#include <QString>
#include <QStringEncoder>

#include <functional>
#include <memory>

class QFile;
class QThreadPool;
class JoinOutputFile;
class QTextCodec;
class ChunkDecoder;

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
    // Opens an input to be read with `encoding`; without a codec, with the locale's.
    int openInput(const QString &path, const TextEncoding &encoding);
    int writeText(const QString &text);
    int copyInput();
    void closeInput();
    // Flushes and moves the output into place; on failure the named file is left as it was.
    int closeOutput();
    // Drops everything written; the named file is left as it was.
    void cancelOutput();

    bool isInputOpen() const;
    // Replacement characters the decoding of the open input has made so far.
    qsizetype replacedCount() const { return m_replaced; }
    Error error() const { return m_error; }
    // Why, in the system's words, where it gave any.
    QString errorReason() const { return m_reason; }

    // Called after every read of an input with the input's bytes read so far;
    // returning false stops the copy there.
    void setReadHook(std::function<bool(qint64 bytesRead)> hook) { m_readHook = std::move(hook); }

    // The next copyInput() leaves out the input's first `lines` lines (a line
    // ends at LF, CR or CR LF).
    void setSkipLines(int lines);
    // The last character of the open input's text that was copied; null when none was.
    QChar lastInputChar() const { return m_lastInput; }

    // Read pieces of at least this many bytes are decoded in two halves on two
    // threads where the input's encoding allows it (ChunkDecoder::setParallel);
    // 0 decodes every piece on this thread. Set before openInput().
    void setParallelPieceBytes(qsizetype bytes) { m_parallelPieceBytes = qMax<qsizetype>(0, bytes); }
    // Pieces of the open input decoded in two halves so far.
    qsizetype parallelPieces() const;

    // The output is written on a thread of its own, behind the reads
    // (JoinOutputFile::setWriteBehind); by default where there are two cores.
    // Set before openOutput().
    void setWriteBehind(bool on) { m_writeBehind = on; }
    // The output goes to standard output (JoinOutputFile::setStandardOutput).
    // Set before openOutput().
    void setStandardOutput(bool on) { m_standardOutput = on; }

    // Tests lower it to put chunk boundaries inside multi-byte characters.
    void setChunkChars(qsizetype chars);
    qsizetype chunkChars() const { return m_chunkChars; }

private:
    int fail(Error error, const QString &reason = QString());
    int failOnInput(Error error, const QString &path, const QString &reason);
    int copyPiece(const QString &text);
    int copyMadeUtf8();
    int writeHalvesApart(const QString &text);
    bool writeBuffer(QByteArray *buffer);
    qsizetype skippedIn(QStringView text);

    std::unique_ptr<JoinOutputFile> m_output;
    QByteArray m_outputCodec;
    QStringEncoder m_encoder;
    bool m_writesUtf8 = false; // the output's encoding is UTF-8
    QChar m_lastWritten; // a high surrogate here is still held by the encoder
    bool m_writeFailed = false;
    std::unique_ptr<QFile> m_input;
    std::unique_ptr<ChunkDecoder> m_decoder;
    QTextCodec *m_inputCodec = nullptr;
    qsizetype m_replaced = 0;
    qsizetype m_chunkChars = DefaultChunkChars;
    qsizetype m_parallelPieceBytes;
    bool m_writeBehind;
    bool m_standardOutput = false;
    std::unique_ptr<QThreadPool> m_pool; // the one helper thread, made when first needed
    Handoff m_handoff;
    QByteArray m_firstBytes;             // a piece's first half, encoded
    QByteArray m_halfBytes;              // its second half, encoded by that thread
    Error m_error = NoError;
    QString m_reason;
    std::function<bool(qint64)> m_readHook;
    QChar m_lastInput;
    int m_skipLeft = 0;   // lines still to leave out
    bool m_skipCR = false; // a skipped line ended in CR: a LF right after it goes too
};
