#include "split/decodedwindow.h"

#include "split/partwriter.h"
#include "textio/chunkdecoder.h"

#include <cstring>
#include <utility>

DecodedWindow::DecodedWindow() = default;

DecodedWindow::~DecodedWindow() = default;

void DecodedWindow::start(QIODevice *input, QTextCodec *codec, qsizetype chunkBytes, bool keepBytes)
{
    stop();
    m_decoder = std::make_unique<ChunkDecoder>(codec, input, chunkBytes);
    m_decoder->setMapsBytes(keepBytes);
    m_keepBytes = keepBytes;
    m_replaced = 0;
}

void DecodedWindow::stop()
{
    m_decoder.reset();
    m_text = QString();
    m_dropped = 0;
    m_begin = 0;
    m_pieces.clear();
    m_spare.clear();
    m_spareOffsets.clear();
    m_grown = false;
}

bool DecodedWindow::atInputEnd() const
{
    return !m_decoder || m_decoder->atEnd();
}

bool DecodedWindow::failed() const
{
    return m_decoder && m_decoder->failed();
}

bool DecodedWindow::more()
{
    // Text decoded ahead by write() counts as this call's.
    if (std::exchange(m_grown, false))
        return true;
    return decodeNext();
}

bool DecodedWindow::decodeNext()
{
    if (atInputEnd())
        return false;
    // What is still held moves to the front; usually only a few characters.
    if (m_dropped > 0) {
        const qsizetype held = m_text.size() - m_dropped;
        std::memmove(m_text.data(), m_text.constData() + m_dropped, size_t(held) * sizeof(QChar));
        m_text.resize(held);
        m_dropped = 0;
    }
    const qint64 start = end();
    const qsizetype units = m_decoder->next(&m_text);
    if (units < 0)
        return false;
    // Well-formed UTF-8 has nothing replaced (a U+FFFD there is the input's
    // own), and the scan would cost the fast path a pass over its text.
    if (units > 0 && !m_decoder->pieceIsUtf8())
        m_replaced += QStringView(m_text).right(units).count(QChar::ReplacementCharacter);
    if (m_keepBytes) {
        Piece piece;
        piece.start = start;
        piece.end = start + units;
        if (m_decoder->pieceIsMapped()) {
            // The decoder's buffer stays with the piece: no copy.
            piece.bytes = m_decoder->pieceBytes();
            piece.byteStart = m_decoder->pieceStart();
            piece.nextByte = piece.byteStart + m_decoder->pieceNextByte();
            piece.utf8 = m_decoder->pieceIsUtf8();
            piece.ascii = piece.utf8 && piece.bytes.size() == units; // every longer sequence gives fewer units
            if (!piece.utf8)
                piece.offsets = m_decoder->takeOffsets(m_spareOffsets.isEmpty() ? UnitOffsets() : m_spareOffsets.takeLast());
            piece.mapped = true;
            piece.buffer = m_decoder->takeBuffer(m_spare.isEmpty() ? QByteArray() : m_spare.takeLast());
        }
        m_pieces.append(std::move(piece));
    }
    return true;
}

void DecodedWindow::release(qint64 before)
{
    before = qMin(before, end());
    if (before <= m_begin)
        return;
    m_dropped += qsizetype(before - m_begin);
    m_begin = before;
    // A piece goes once its text and bytes are behind: a character that the
    // converter carried over may have begun in a piece whose text is all gone.
    qint64 needed = -1;
    if (before == end()) {
        needed = endByte();
    } else {
        for (Piece &piece : m_pieces) {
            if (piece.end > before) {
                needed = piece.mapped ? byteIn(piece, before) : -1;
                break;
            }
        }
    }
    while (m_pieces.size() > 1 && m_pieces.first().end <= before) {
        const Piece &first = m_pieces.first();
        if (first.mapped && needed >= 0 && first.byteStart + first.bytes.size() > needed)
            break;
        Piece piece = m_pieces.takeFirst();
        if (piece.mapped && m_spare.size() < 2)
            m_spare.append(std::move(piece.buffer));
        if (!piece.offsets.empty() && m_spareOffsets.size() < 2)
            m_spareOffsets.append(std::move(piece.offsets));
    }
}

qsizetype DecodedWindow::byteOffset(Piece &piece, qint64 unit) const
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
            break; // between the two halves of a pair: both come from its bytes
        u += units;
        i += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    }
    piece.cursorUnit = u;
    piece.cursorByte = i;
    return i;
}

// The input offset of the bytes that the code unit at pos (within the piece) came from.
qint64 DecodedWindow::byteIn(Piece &piece, qint64 pos) const
{
    const qint64 unit = pos - piece.start;
    if (piece.ascii)
        return piece.byteStart + unit;
    if (piece.utf8)
        return piece.byteStart + byteOffset(piece, unit);
    return piece.byteStart + piece.offsets.at(qsizetype(unit));
}

// Where the text after end() starts in the input; at the input's end, the end
// of its bytes, so that bytes which decoded to nothing stay with the last part.
qint64 DecodedWindow::endByte() const
{
    if (m_pieces.isEmpty() || !m_pieces.last().mapped)
        return -1;
    const Piece &last = m_pieces.last();
    return atInputEnd() ? last.byteStart + last.bytes.size() : last.nextByte;
}

void DecodedWindow::copyBytes(PartWriter &part, qint64 from, qint64 to) const
{
    for (const Piece &piece : m_pieces) {
        const qint64 a = qMax(from, piece.byteStart);
        const qint64 b = qMin(to, piece.byteStart + piece.bytes.size());
        if (a < b)
            part.writeBytes(piece.bytes.sliced(qsizetype(a - piece.byteStart), qsizetype(b - a)));
    }
}

void DecodedWindow::write(PartWriter &part, qint64 from, qint64 to)
{
    if (from >= to)
        return;
    if (part.measures())
        part.noteText(view(from, to), true);
    if (!m_keepBytes || !part.copiesBytes()) {
        part.write(view(from, to));
        return;
    }
    // Bytes after the last character belong to the next character, if one
    // comes (a character the converter holds, say); at the input's end, to
    // this range. Only decoding on tells which. Every UTF-8 byte decodes to
    // something, so UTF-8 needs no look ahead.
    while (to == end() && !atInputEnd() && !(!m_pieces.isEmpty() && m_pieces.last().utf8)) {
        if (!decodeNext())
            break;
        m_grown = true;
    }
    qint64 at = from;
    for (Piece &piece : m_pieces) {
        if (piece.end <= at)
            continue;
        if (piece.start >= to)
            break;
        const qint64 segmentEnd = qMin(to, piece.end);
        if (piece.mapped) {
            const qint64 a = byteIn(piece, at);
            const qint64 b = segmentEnd == end() ? endByte()
                : segmentEnd == piece.end         ? piece.nextByte
                                                  : byteIn(piece, segmentEnd);
            copyBytes(part, a, b);
        } else {
            part.write(view(at, segmentEnd));
        }
        at = segmentEnd;
    }
    if (at < to)
        part.write(view(at, to));
}
