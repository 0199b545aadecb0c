#pragma once

#include "textio/handoff.h"
#include "textio/icuconverter.h"
#include "textio/unitoffsets.h"
#include "textio/utf8check.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <memory>
#include <utility>

class MbcsTableDecoder;
class QIODevice;
class QTextCodec;
class QThreadPool;
class QTextDecoder;

// Reads an input chunk by chunk and decodes it piece by piece into exactly the
// text that decodeText() gives for all of its bytes: the same mark handling and
// the same U+FFFD for invalid bytes, whatever the chunk size.
//
// Qt's stateful UTF-8 decoder drops bytes after an invalid sequence that a
// chunk boundary cuts, so the Unicode forms are decoded without state instead,
// in pieces cut where a decoder starts afresh anyway: UTF-8 before a character
// that the chunk would cut (at most 3 bytes back), UTF-16 and UTF-32 at a code
// unit, keeping back one unit so that a cut-off last unit is decoded as in one
// piece; UTF-32 by its own rule (utf32text.h). Codecs of the ICU library are
// decoded through its converter, which keeps the state from piece to piece;
// the few others through Qt's decoder.
//
// With byte mapping on, every piece also tells which input byte each of its
// code units came from, so that a range of the text can be written as the range
// of input bytes that decoded to it.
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
    // The U+FFFD in the last piece's text (given) that replace bytes: none in
    // well-formed UTF-8, where a U+FFFD is the input's own (and counting would
    // cost the fast path a pass over its text).
    qsizetype replacedIn(QStringView pieceText) const
    {
        return m_pieceIsUtf8 ? 0 : pieceText.count(QChar::ReplacementCharacter);
    }
    // A stateful codec still holds the start of a character at the input's end.
    bool needsMoreData() const;

    // With it on, a piece of well-formed UTF-8 is only checked, not decoded:
    // next() appends nothing for it, and pieceIsUtf8() says so. For a caller
    // that copies such pieces as they are (decoding is most of a join's time).
    void setUtf8CheckedOnly(bool on) { m_utf8CheckedOnly = on; }
    // The input is read as UTF-8 (where setUtf8CheckedOnly() applies).
    bool decodesUtf8() const { return m_form == Utf8; }

    // With it on, a piece of a legacy multi-byte encoding that decodes by table
    // is decoded straight to UTF-8: next() appends nothing for it, and
    // pieceUtf8Made() says so. For a caller that writes UTF-8 (encoding the
    // text would cost a join as much again as decoding it). Not with byte mapping.
    void setUtf8Made(bool on) { m_utf8Wanted = on; }
    // The last piece was decoded to UTF-8: pieceUtf8() followed by
    // pieceSecondUtf8() (what the pool made of its second half; empty when it
    // was not cut) is its text's UTF-8 form, valid until the next call, holding
    // pieceReplacements() U+FFFD.
    bool pieceUtf8Made() const { return m_pieceUtf8Made; }
    QByteArrayView pieceUtf8() const { return m_utf8; }
    QByteArrayView pieceSecondUtf8() const { return m_halfUtf8; }
    qsizetype pieceReplacements() const { return m_pieceReplacements; }
    // Hand over the buffers that hold them, and go on in `spare`.
    QByteArray takeUtf8(QByteArray spare) { return std::exchange(m_utf8, std::move(spare)); }
    QByteArray takeSecondUtf8(QByteArray spare) { return std::exchange(m_halfUtf8, std::move(spare)); }

    // Pieces of at least minBytes in an encoding whose line feeds stand alone
    // (lineFeedStandsAlone) are cut after a line feed, and the second half is
    // decoded on `pool` while this thread decodes the first: the same text, as
    // the second half's converter starts afresh only where the first one ended
    // holding nothing (else that half is decoded here after all). Not with byte
    // mapping. UTF-8 that is only checked (setUtf8CheckedOnly) is checked in
    // two halves alike. A null pool turns it off; the pool is not owned.
    void setParallel(QThreadPool *pool, qsizetype minBytes);
    // Pieces so far whose halves were decoded (or checked) on two threads.
    qsizetype parallelPieces() const { return m_parallelPieces; }
    // When the last piece's halves were decoded apart, how many code units of
    // its text came of the first half (cut after a line feed); 0 otherwise.
    qsizetype pieceHalfUnits() const { return m_pieceHalfUnits; }

    // Byte mapping, to be set before the first piece. Off by default.
    void setMapsBytes(bool on) { m_mapBytes = on; }
    // The last piece's byte mapping is known: pieceIsUtf8() (whose bytes map
    // themselves) or pieceOffsets(). Never for shift-state encodings.
    bool pieceIsMapped() const { return m_pieceIsUtf8 || m_pieceMapped; }
    // Input offset of pieceBytes()'s first byte, counted from where reading began.
    qint64 pieceStart() const { return m_pieceStart; }
    // For every code unit of the last piece, where the bytes it came from start,
    // relative to pieceStart(); negative for a character begun in an earlier
    // piece. Empty unless mapped and not pieceIsUtf8().
    const UnitOffsets &pieceOffsets() const { return m_offsets; }
    // Hands them over, and goes on in `spare` (its capacity is reused).
    UnitOffsets takeOffsets(UnitOffsets spare) { return std::exchange(m_offsets, std::move(spare)); }
    // Where the next piece's first code unit will start, relative to
    // pieceStart(): short of the piece's end by the bytes of a character that
    // the converter still holds.
    qsizetype pieceNextByte() const { return m_pieceNext; }

private:
    enum Form { Utf8, Utf16, Utf32, Icu, Table, SingleByte, Other };

    qsizetype cutPoint(qsizetype have, bool atInputEnd) const;
    qsizetype decodePiece(const char *bytes, qsizetype n, QString *text);
    qsizetype decodeUtf8Piece(const char *bytes, qsizetype n, bool first, QString *text);
    qsizetype decodeUtf32Piece(const char *bytes, qsizetype n, bool first, QString *text);
    qsizetype decodeFirstUtf16Piece(const char *bytes, qsizetype n, QString *text);
    qsizetype decodeLaterUtf16Piece(const char *bytes, qsizetype n, QString *text);
    QStringConverter::Encoding laterUtf16Order(const char *bytes, qsizetype n) const;
    qsizetype decodeWithCodec(const char *bytes, qsizetype n, QString *text);
    qsizetype decodeIcu(const char *bytes, qsizetype n, QString *text);
    qsizetype decodeIcuInHalves(const char *bytes, qsizetype n, QString *text);
    qsizetype decodeTable(const char *bytes, qsizetype n, QString *text);
    qsizetype decodeTableInHalves(const char *bytes, qsizetype n, QString *text);
    qsizetype decodeTableUtf8(const char *bytes, qsizetype n);
    bool isWellFormedPiece(QByteArrayView bytes);
    qsizetype utf16MarkTaken(const char *bytes, qsizetype n) const;
    void mapUnicodeForm(qsizetype n, QStringView text, qsizetype skip);
    void mapIllFormedUtf8(const char *bytes, qsizetype n, QStringView text);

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
    bool m_utf32BigEndian = false; // the order of UTF-32 after its first piece
    bool m_mapBytes = false;
    bool m_utf8CheckedOnly = false;
    bool m_pieceMapped = false;
    qint64 m_pieceStart = 0;
    qsizetype m_pieceNext = 0;
    UnitOffsets m_offsets;
    IcuConverter m_icu;                       // codecs of the ICU library
    IcuConverter m_icuHalf;                   // decodes second halves on the pool
    const MbcsTableDecoder *m_table = nullptr; // legacy multi-byte encodings, by table
    qsizetype m_tableLeft = 0;                // bytes of a character the input's end cut
    QThreadPool *m_pool = nullptr;
    Handoff m_handoff;
    qsizetype m_parallelMin = 0;
    bool m_lineFeedAlone = false;
    qsizetype m_parallelPieces = 0;
    qsizetype m_pieceHalfUnits = 0;
    QString m_halfText;
    bool m_utf8Wanted = false;
    bool m_pieceUtf8Made = false;
    QByteArray m_utf8;     // the last piece in UTF-8, when made
    QByteArray m_halfUtf8; // its second half, made on the pool
    qsizetype m_pieceReplacements = 0;
    bool m_shiftState = false;                // its bytes map to no text on their own
    bool m_done = false;
    bool m_inputEnded = false; // the last read returned nothing
    bool m_failed = false;
    QStringDecoder m_unicode;                // later pieces of a Unicode form
    std::unique_ptr<QTextDecoder> m_stateful; // other codecs
    QString m_scratch;
};
