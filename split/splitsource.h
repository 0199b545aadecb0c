#pragma once

#include "split/bytepass.h"
#include "split/cutrule.h"
#include "split/decodedwindow.h"
#include "split/fileidentity.h"
#include "split/pipedinput.h"
#include "tasks/outcome.h"
#include "textio/textencoding.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class MbcsStructure;
class QTextCodec;

// The split's input: opened and detected once, then read and decoded a piece at
// a time into a window of text that the cut rules look at and the part sink
// takes ranges of. It reads and decodes; it never writes.
class SplitSource
{
public:
    // `done` of `total` input bytes read, after every read; total -1: not known
    // (standard input).
    using ReadReport = std::function<void(qint64 done, qint64 total)>;

    SplitSource() = default;
    SplitSource(const SplitSource &) = delete;
    SplitSource &operator=(const SplitSource &) = delete;

    // Opens `path` ("-": standard input), detects its encoding on its head (or
    // takes `chosen`) and starts its text. readTwice: a counting pass comes
    // first (the progress covers both passes); not for standard input.
    Outcome open(const QString &path, const QString &chosen, bool readTwice);
    void close();
    void setChunkBytes(qsizetype bytes) { m_chunkBytes = bytes; }
    // Reads stop, and leave the text as it is, once this is raised.
    void setStopFlag(const std::atomic<bool> *stop) { m_stop = stop; }
    void setReadReport(ReadReport report) { m_report = std::move(report); }

    // Standard input's bytes are hashed as they are read (before open()).
    void hashStandardInput() { m_piped.setHashing(true); }
    // Standard input: its bytes read so far, and their SHA-256 (hex).
    const PipedInput &standardInput() const { return m_piped; }
    // The input's size as open() found it; -1 for standard input.
    qint64 size() const { return m_size; }

    const TextEncoding &encoding() const { return m_encoding; }
    // The input's byte-order mark, which is not text.
    const QByteArray &mark() const { return m_mark; }
    // The codec that writes text in the input's own form.
    QTextCodec *writer() const { return m_writer; }

    // The text's length in code units, counted in a pass that keeps nothing;
    // the text then starts again. -1 when a read failed or a stop came.
    qint64 countText();
    // Reads until the text holds `pos` or ends: whether it holds pos. A stop
    // makes it answer from what it holds.
    bool has(qint64 pos);
    // Reads the next piece, unless a stop came: whether it did.
    bool more();
    // The text before `before` is not needed any more.
    void release(qint64 before) { m_window.release(before); }
    // Passes over the text from `from` on without decoding it, where its
    // bytes tell its length (see UnitCounter), up to `to` or the end of a
    // character of two code units that straddles it, its bytes going to
    // `target`; the window then starts where the pass ended, which it
    // returns. Where nothing can be passed over (the bytes do not tell,
    // standard input), nothing is taken and it returns `from`.
    qint64 passOver(qint64 from, qint64 to, const PassTarget &target);
    // The same by lines: up to `lines` line ends, where the encoding's line
    // ends can be found in its bytes; *passedLines tells how many.
    qint64 passLines(qint64 from, const CutRule::Lines &lines, const PassTarget &target, qint64 *passedLines);
    // Well-formed UTF-8 is held undecoded for a rule that searches its bytes
    // (DecodedWindow::holdUtf8()), before any of the text is taken.
    bool holdUtf8() { return m_window.holdUtf8(); }
    // Bytes passed over so far.
    qint64 passedBytes() const { return m_passedBytes; }
    // The count was made in two halves (see TextCount).
    bool countedInHalves() const { return m_countedInHalves; }
    TextRange range(qint64 from, qint64 to) { return m_window.range(from, to); }

    // What the rules look at: the text held, and nothing that reads.
    const DecodedWindow &text() const { return m_window; }
    bool atInputEnd() const { return m_window.atInputEnd(); }
    bool failed() const { return m_window.failed() || m_passFailed; }
    qint64 replaced() const { return m_window.replaced(); }
    // The input's size or time moved since open(): its parts would not be the
    // pieces of one text.
    bool changed() const;
    // The file read, as the file system knows it; unknown for a pipe.
    const FileIdentity &identity() const { return m_identity; }

private:
    Outcome openFile();
    Outcome openPiped();
    Outcome detect(const QByteArray &head, const QString &chosen);
    bool restart();
    using PassRun = std::function<BytePass::Passed(qint64 fromByte)>;
    qint64 pass(qint64 from, const PassRun &run);
    void reportRead(qint64 inputPos) const;
    bool stopped() const { return m_stop && m_stop->load(); }

    QString m_path;
    QFile m_input;
    PipedInput m_piped;
    QIODevice *m_device = &m_input; // the one of the two that is read
    TextEncoding m_encoding;
    QByteArray m_mark;
    QTextCodec *m_codec = nullptr;
    QTextCodec *m_writer = nullptr;
    DecodedWindow m_window;
    UnitCounter m_counter;
    std::unique_ptr<BytePass> m_pass; // where the counter can tell and the input is a file
    bool m_countedInHalves = false;
    qint64 m_passedBytes = 0;
    bool m_passFailed = false;
    qsizetype m_chunkBytes = 0;
    const std::atomic<bool> *m_stop = nullptr;
    ReadReport m_report;
    FileIdentity m_identity;
    qint64 m_size = -1; // as open() found the input
    QDateTime m_modified;
    qint64 m_readBefore = 0; // bytes read by passes over the input before this one
    qint64 m_readTotal = 0;  // bytes all passes read
};
