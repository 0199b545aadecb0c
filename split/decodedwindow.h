#pragma once

#include "split/textrange.h"
#include "textio/unitoffsets.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <memory>

class ChunkDecoder;
class QIODevice;
class QTextCodec;

// The part of a decoded input that the split holds at a time: the text from
// begin() to end(), addressed by positions in UTF-16 code units of the whole
// text. It grows a decoded piece at a time and forgets what is released.
//
// When the parts are the input's own bytes, it also keeps the bytes of each
// piece and which byte every code unit came from, so that a range of the text
// can be handed on as the range of input bytes that decoded to it: invalid
// bytes, marks of duplicate codes and all, as they stand. Text the decoder
// cannot map (a shift-state encoding) is handed on as text.
class DecodedWindow
{
public:
    DecodedWindow();
    ~DecodedWindow();
    DecodedWindow(const DecodedWindow &) = delete;
    DecodedWindow &operator=(const DecodedWindow &) = delete;

    // Starts over at the input's current position, taken as the text's start.
    // keepBytes: ranges carry the input's bytes where the decoder maps them.
    void start(QIODevice *input, QTextCodec *codec, qsizetype chunkBytes, bool keepBytes);
    // Forgets the text.
    void stop();
    // Where, in the input, the character at `pos` (from begin() to end())
    // starts, with the input's bytes kept; else -1.
    qint64 byteOf(qint64 pos);
    // Starts over at the input's byte `byte`, a character's start, as the
    // text's position `pos`: the text from `from` to it was passed over
    // undecoded. What the window held is forgotten.
    bool restartAt(qint64 from, qint64 byte, qint64 pos);

    // From the text's start on, well-formed UTF-8 is held as its bytes and not
    // decoded, for a rule that searches the bytes: until a piece comes that
    // is not, when the window decodes what it holds and goes on as usual.
    // Only while none of the text was released or passed over, and with the
    // bytes kept; false where the input is not read as UTF-8 or cannot be
    // read again from its start (a pipe, once read).
    bool holdUtf8();
    // The window holds well-formed UTF-8 only: no text to view, only utf8().
    bool holdsUtf8() const { return m_held.on; }
    // With holdsUtf8(): the bytes of the text from begin() to end().
    QByteArrayView utf8() const { return QByteArrayView(m_held.bytes).sliced(m_held.dropped); }
    // Where in utf8() the character at `pos` starts (for the second half of
    // a pair, the pair's), and the position of the character at `index`:
    // counted from the nearest character asked for before.
    qsizetype utf8Index(qint64 pos) const;
    qint64 positionAt(qsizetype index) const;
    // Held bytes counted through by those two so far: tests check that the
    // counting follows the text, not the text times the parts.
    qint64 countedBytes() const { return m_countedBytes; }

    qint64 begin() const { return m_begin; }
    qint64 end() const { return m_held.on ? m_held.end : m_begin + (m_text.size() - m_dropped); }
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

    QChar at(qint64 pos) const
    {
        Q_ASSERT(!m_held.on);
        return m_text.at(m_dropped + (pos - m_begin));
    }
    // Text released and gone cannot be looked at: mid() would quietly give
    // the text after it. Never while holdsUtf8().
    QStringView view(qint64 from, qint64 to) const
    {
        Q_ASSERT(!m_held.on);
        Q_ASSERT(m_dropped + (from - m_begin) >= 0 && from <= to && to <= end());
        return QStringView(m_text).mid(m_dropped + (from - m_begin), to - from);
    }
    // The position of the first CR or LF from `from` to `to`, or -1. Text
    // read as ASCII is scanned in its bytes.
    qint64 findTerminator(qint64 from, qint64 to) const;
    // skipLineEnds() from `from` up to `to`, where that text was read as
    // ASCII: the position it gets to (`from` where it was not).
    qint64 skipLineEnds(qint64 from, qint64 to, qint64 *lines, bool ignoreEmpty) const;
    // The text from `from` to `to`, both within the window, as a part takes it.
    // Valid until the window next changes. May decode the next piece, to learn
    // where the bytes of the range's last character end. While holdsUtf8(),
    // the range is its bytes alone, without text.
    TextRange range(qint64 from, qint64 to);

private:
    struct Piece
    {
        QByteArray buffer;    // holds bytes
        QByteArrayView bytes;
        qint64 byteStart = 0; // input offset of bytes
        qint64 nextByte = 0;  // input offset where the next piece's text starts
        UnitOffsets offsets;  // of every code unit from byteStart, unless utf8
        bool mapped = false;  // the input bytes of its text are known
        bool utf8 = false;    // well-formed UTF-8: bytes are the text's own form
        qint64 start = 0;     // position of the first character
        qint64 end = 0;
        bool ascii = false;   // one byte per code unit
        qint64 cursorUnit = 0; // a character start in text and bytes, from start
        qsizetype cursorByte = 0;
    };
    // Buffers of pieces gone, for the next ones: no allocation, no page faults.
    struct SpareBuffers
    {
        QList<QByteArray> bytes;
        QList<UnitOffsets> offsets;
        void keep(Piece &piece);
        void clear();
    };
    bool decodeNext();
    void mapPiece(Piece *piece, qsizetype units);
    qsizetype byteOffset(Piece &piece, qint64 unit) const;
    qint64 byteIn(Piece &piece, qint64 pos) const;
    qint64 endByte() const;
    QByteArrayView asciiBytes(qint64 from, qint64 to) const;
    void addBytes(TextRange *range, qint64 from, qint64 to) const;

    void startDecoder(qsizetype chunkBytes, bool keepInitialMark);
    void addPiece(qint64 start, qsizetype units);
    bool startHolding();
    bool holdNext();
    void compactHeld();
    void decodeHeld();

    // Well-formed UTF-8 held undecoded (holdUtf8()).
    struct Held
    {
        bool wanted = false;    // asked for: held again after a restart
        bool on = false;
        QByteArray bytes;       // [dropped, size) holds begin() to end()
        qsizetype dropped = 0;
        qint64 byteStart = 0;   // input offset of bytes, from where the decoder began
        qint64 end = 0;         // end() while on
        // Characters' starts whose position and index in bytes are known: the
        // last few asked for, so that a part's range and the search's next
        // start are found without counting again.
        struct Mark
        {
            qint64 pos = -1;
            qsizetype index = 0;
        };
        mutable std::array<Mark, 4> marks;
        mutable unsigned nextMark = 0;
    };
    qsizetype heldIndex(qint64 pos) const { return heldMark(pos).index; }
    Held::Mark heldMark(qint64 pos) const;
    Held::Mark markBefore(qint64 pos, qsizetype index) const;
    Held::Mark markAfter(qint64 pos) const;
    void noteMark(Held::Mark mark) const;

    std::unique_ptr<ChunkDecoder> m_decoder;
    QIODevice *m_input = nullptr;
    QTextCodec *m_codec = nullptr;
    qsizetype m_chunkBytes = 0;
    qint64 m_byteBase = 0;  // the input offset where the decoder began
    bool m_keepBytes = false;
    qint64 m_replaced = 0;
    qint64 m_bytesRead = 0;
    bool m_grown = false;   // range() decoded a piece ahead
    QString m_text;         // [m_dropped, size) holds begin() to end()
    qsizetype m_dropped = 0;
    qint64 m_begin = 0;
    QList<Piece> m_pieces;  // with m_keepBytes: the pieces still in the window
    Held m_held;
    mutable qint64 m_countedBytes = 0;
    SpareBuffers m_spare;
};
