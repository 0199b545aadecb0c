#pragma once

#include "split/piecebytes.h"
#include "textio/unitoffsets.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <memory>

class ChunkDecoder;
class PartWriter;
class PieceReader;
class QIODevice;
class QTextCodec;

// The part of a decoded input that the split holds at a time: the text from
// begin() to end(), addressed by positions in UTF-16 code units of the whole
// text. It grows a decoded piece at a time and forgets what is released.
//
// When the parts are the input's own bytes, it also keeps the bytes of each
// piece and which byte every code unit came from, and writes a range of the
// text as the range of input bytes that decoded to it: invalid bytes, marks of
// duplicate codes and all, as they stand. Text the decoder cannot map (a
// shift-state encoding) is encoded again.
class DecodedWindow
{
public:
    DecodedWindow();
    ~DecodedWindow();
    DecodedWindow(const DecodedWindow &) = delete;
    DecodedWindow &operator=(const DecodedWindow &) = delete;

    // Starts over at the input's current position, taken as the text's start.
    // keepBytes: parts take the input's bytes where the decoder maps them.
    // readAhead > 0: a thread of its own reads and decodes that many pieces
    // ahead, and the input is its alone until stop(); 0: more() decodes.
    void start(QIODevice *input, QTextCodec *codec, qsizetype chunkBytes, bool keepBytes, int readAhead = 0);
    // Ends any reading thread and forgets the text.
    void stop();

    qint64 begin() const { return m_begin; }
    qint64 end() const { return m_begin + (m_text.size() - m_dropped); }
    // Nothing more to decode: end() is the text's length (or a read failed).
    bool atInputEnd() const;
    bool failed() const;
    // Invalid sequences decoded so far, each one U+FFFD in the text.
    qint64 replaced() const { return m_replaced; }
    // Where the input stood after the read of the last piece decoded.
    qint64 bytesRead() const { return m_bytesRead; }

    // Decodes the next piece onto the end. False when there is none.
    bool more();
    // The text before `before` is not needed any more.
    void release(qint64 before);

    QChar at(qint64 pos) const { return m_text.at(m_dropped + (pos - m_begin)); }
    QStringView view(qint64 from, qint64 to) const
    {
        return QStringView(m_text).mid(m_dropped + (from - m_begin), to - from);
    }
    // The position of the first CR or LF from `from` to `to`, or -1. Text
    // read as ASCII is scanned in its bytes.
    qint64 findTerminator(qint64 from, qint64 to) const;
    // skipLineEnds() from `from` up to `to`, where that text was read as
    // ASCII: the position it gets to (`from` where it was not).
    qint64 skipLineEnds(qint64 from, qint64 to, qint64 *lines, bool ignoreEmpty) const;
    // Writes the text from `from` to `to`, both within the window.
    void write(PartWriter &part, qint64 from, qint64 to);

private:
    // Far enough that a walk through UTF-8 goes a block of bytes at a time.
    static constexpr qint64 SkipUnitsFrom = 64;
    struct Piece : PieceBytes
    {
        qint64 start = 0;   // position of the first character
        qint64 end = 0;
        bool ascii = false; // one byte per code unit
        qint64 cursorUnit = 0; // a character start in text and bytes, from start
        qsizetype cursorByte = 0;
    };
    bool decodeNext();
    qsizetype decodeHere(Piece *piece);
    qsizetype takeDecoded(Piece *piece);
    qsizetype byteOffset(Piece &piece, qint64 unit) const;
    qint64 byteIn(Piece &piece, qint64 pos) const;
    qint64 endByte() const;
    QByteArrayView asciiBytes(qint64 from, qint64 to) const;
    void copyBytes(PartWriter &part, qint64 from, qint64 to) const;

    std::unique_ptr<ChunkDecoder> m_decoder;
    std::unique_ptr<PieceReader> m_reader; // when it decodes, m_decoder is its alone
    QIODevice *m_input = nullptr;
    bool m_keepBytes = false;
    bool m_ended = false;  // with a reader: it sent its last piece
    bool m_failed = false; // with a reader: that a read failed
    qint64 m_replaced = 0;
    qint64 m_bytesRead = 0;
    bool m_grown = false;   // write() decoded a piece ahead
    QString m_text;         // [m_dropped, size) holds begin() to end()
    qsizetype m_dropped = 0;
    qint64 m_begin = 0;
    QList<Piece> m_pieces;  // with m_keepBytes: the pieces still in the window
    // Buffers of pieces gone, for the next ones: no allocation, no page faults.
    QList<QByteArray> m_spare;
    QList<UnitOffsets> m_spareOffsets;
};
