#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <memory>

class QIODevice;
class QTextCodec;
class QTextDecoder;

// Where to end a piece of UTF-8 bytes so that no character is cut: before a
// lead byte in the last three whose sequence does not fit, else at n.
qsizetype utf8CutPoint(const char *bytes, qsizetype n);
// Well-formed UTF-8 as Qt's decoder takes it: no overlong forms, no encoded
// surrogates, nothing above U+10FFFF, no cut sequence.
bool isWellFormedUtf8(QByteArrayView bytes);

// Reads an input chunk by chunk and decodes it piece by piece into exactly the
// text that decodeText() gives for all of its bytes: the same mark handling and
// the same U+FFFD for invalid bytes, whatever the chunk size.
//
// Qt's stateful UTF-8 decoder drops bytes after an invalid sequence that a
// chunk boundary cuts, so the Unicode forms are decoded without state instead,
// in pieces cut where a decoder starts afresh anyway: UTF-8 before a character
// that the chunk would cut (at most 3 bytes back), UTF-16 and UTF-32 at a code
// unit, keeping back one unit so that a cut-off last unit is decoded as in one
// piece. Other codecs keep their state in one stateful decoder.
class ChunkDecoder
{
public:
    static constexpr qsizetype DefaultChunkBytes = 1 << 20;

    // Reads from input's current position, which is taken as the input's start.
    // keepInitialMark: a mark at the start is text (the caller skipped the real
    // one). Neither codec nor input is owned.
    ChunkDecoder(QTextCodec *codec, QIODevice *input, qsizetype chunkBytes = DefaultChunkBytes,
                 bool keepInitialMark = false);
    ~ChunkDecoder();
    ChunkDecoder(const ChunkDecoder &) = delete;
    ChunkDecoder &operator=(const ChunkDecoder &) = delete;

    // Reads and decodes the next piece and appends its text to *text: the number
    // of code units appended (a piece may decode to nothing), or -1 when nothing
    // more comes, at the end or after a read error (failed()).
    qsizetype next(QString *text);

    bool atEnd() const { return m_done; }
    bool failed() const { return m_failed; }
    // The last piece's bytes without a skipped mark; valid until the next call.
    QByteArrayView pieceBytes() const { return m_piece; }
    // Hands over the buffer that holds pieceBytes(), so that they need no copy,
    // and goes on in `spare`.
    QByteArray takeBuffer(QByteArray spare);
    // The last piece was well-formed UTF-8: its bytes are the UTF-8 form of its text.
    bool pieceIsUtf8() const { return m_pieceIsUtf8; }
    // A stateful codec still holds the start of a character at the input's end.
    bool needsMoreData() const;

private:
    enum Form { Utf8, Utf16, Utf32, Other };

    qsizetype cutPoint(qsizetype have, bool atInputEnd) const;
    qsizetype decodePiece(const char *bytes, qsizetype n, QString *text);

    QIODevice *m_input;
    QTextCodec *m_codec;
    Form m_form = Other;
    QStringConverter::Encoding m_encoding = QStringConverter::Utf8;
    bool m_keepInitialMark;
    qsizetype m_chunkBytes;
    QByteArray m_buffer;
    qsizetype m_have = 0;  // bytes in m_buffer
    qsizetype m_cut = 0;   // end of the last piece in m_buffer
    qint64 m_offset = 0;   // input offset of m_buffer's first byte
    QByteArrayView m_piece;
    bool m_pieceIsUtf8 = false;
    bool m_done = false;
    bool m_failed = false;
    QStringDecoder m_unicode;                // later pieces of a Unicode form
    std::unique_ptr<QTextDecoder> m_stateful; // other codecs
    QString m_scratch;
};
