/*
 * Keeps a sliding stretch of decoded text: more() appends a chunk at the back, release() gives up
 * the front, and write() hands a range to a part. Positions count UTF-16 units from the start of
 * the input, and m_begin is the position of the character at index m_dropped in m_text. When UTF-8
 * is kept, each chunk also leaves a piece with its undecoded bytes, so that write() can copy them
 * instead of encoding again.
 */
#include "split/textwindow.h"

#include "split/partwriter.h"
#include "textio/chunkdecoder.h"

#include <cstring>

TextWindow::TextWindow() = default;

TextWindow::~TextWindow() = default;

void TextWindow::start(QIODevice *input, QTextCodec *codec, qsizetype chunkBytes, bool keepUtf8Bytes)
{
    stop();
    m_decoder = std::make_unique<ChunkDecoder>(codec, input, chunkBytes);
    m_keepUtf8 = keepUtf8Bytes;
}

void TextWindow::stop()
{
    // Without a decoder the window reports its input as ended and not failed, so more() gives
    // false until start() is called.
    m_decoder.reset();
    m_text = QString();
    m_dropped = 0;
    m_begin = 0;
    m_pieces.clear();
    m_spare.clear();
}

bool TextWindow::atInputEnd() const
{
    return !m_decoder || m_decoder->atEnd();
}

bool TextWindow::failed() const
{
    return m_decoder && m_decoder->failed();
}

bool TextWindow::more()
{
    if (atInputEnd())
        return false;
    // What is still held moves to the front; usually only a few characters.
    if (m_dropped > 0) {
        // With 10 units in m_text and 8 dropped, 2 move to the front. Pointers into m_text taken
        // before this call are stale after it.
        const qsizetype held = m_text.size() - m_dropped;
        std::memmove(m_text.data(), m_text.constData() + m_dropped, size_t(held) * sizeof(QChar));
        m_text.resize(held);
        m_dropped = 0;
    }
    // Taken before the decoder appends to m_text, which moves the end.
    const qint64 start = end();
    const qsizetype units = m_decoder->next(&m_text);
    if (units < 0)
        return false;
    if (m_keepUtf8) {
        Piece piece;
        piece.start = start;
        piece.end = start + units;
        // A chunk that is not UTF-8 still gets its piece, without bytes, so the pieces follow each
        // other with no gap.
        if (m_decoder->pieceIsUtf8()) {
            // The decoder's buffer stays with the piece: no copy.
            piece.bytes = m_decoder->pieceBytes();
            piece.buffer = m_decoder->takeBuffer(m_spare.isEmpty() ? QByteArray() : m_spare.takeLast());
            piece.utf8 = true;
            piece.ascii = piece.bytes.size() == units; // every longer sequence gives fewer units
        }
        m_pieces.append(std::move(piece));
    }
    return true;
}

void TextWindow::release(qint64 before)
{
    // Going past the end releases just what is held, and going backwards does nothing.
    before = qMin(before, end());
    if (before <= m_begin)
        return;
    // Only counted here; the characters are moved by the next more(), once for many releases.
    m_dropped += qsizetype(before - m_begin);
    m_begin = before;
    // A piece that reaches beyond the position stays whole, as offsets are counted from its start.
    // Up to two buffers are kept for more() to hand back to the decoder.
    while (!m_pieces.isEmpty() && m_pieces.first().end <= before) {
        Piece piece = m_pieces.takeFirst();
        if (piece.utf8 && m_spare.size() < 2)
            m_spare.append(std::move(piece.buffer));
    }
}

// Turns a unit offset within the piece into a byte offset, or -1 inside a surrogate pair. For
// characters of 1, 2 and 4 bytes, unit 2 is byte 3, unit 4 is byte 7, and unit 3 gives -1. The
// cursor lets rising requests go on from the last one; a smaller one counts from the start again.
qsizetype TextWindow::byteOffset(Piece &piece, qint64 unit) const
{
    if (unit < piece.cursorUnit) {
        piece.cursorUnit = 0;
        piece.cursorByte = 0;
    }
    const uchar *bytes = reinterpret_cast<const uchar *>(piece.bytes.data());
    qint64 u = piece.cursorUnit;
    qsizetype i = piece.cursorByte;
    while (u < unit) {
        const uchar lead = bytes[i];
        const int units = lead >= 0xF0 ? 2 : 1;
        if (u + units > unit)
            break; // between the two halves of a pair
        u += units;
        i += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    }
    piece.cursorUnit = u;
    piece.cursorByte = i;
    return u == unit ? i : -1;
}

// The range must not begin before what release() gave up, since neither its text nor its pieces
// are held.
void TextWindow::write(PartWriter &part, qint64 from, qint64 to)
{
    if (from >= to)
        return;
    if (!m_keepUtf8 || !part.writesUtf8()) {
        part.write(view(from, to));
        return;
    }
    qint64 at = from;
    for (Piece &piece : m_pieces) {
        if (piece.end <= at)
            continue;
        if (piece.start >= to)
            break;
        const qint64 segmentEnd = qMin(to, piece.end);
        qsizetype a = -1;
        qsizetype b = -1;
        if (piece.ascii) {
            a = qsizetype(at - piece.start);
            b = qsizetype(segmentEnd - piece.start);
        } else if (piece.utf8) {
            a = byteOffset(piece, at - piece.start);
            if (a >= 0)
                b = byteOffset(piece, segmentEnd - piece.start);
        }
        // A cut between the halves of a pair goes through the encoder, which
        // writes half a pair as the slow way does.
        if (a >= 0 && b >= 0)
            part.writeUtf8(piece.bytes.sliced(a, b - a));
        else
            part.write(view(at, segmentEnd));
        at = segmentEnd;
    }
    if (at < to)
        part.write(view(at, to));
}
