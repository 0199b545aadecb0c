#include "split/decodedwindow.h"

#include "split/splitways.h"
#include "textio/chunkdecoder.h"
#include "textio/utf8check.h"

#include <QIODevice>

#include <cstring>
#include <utility>

DecodedWindow::DecodedWindow() = default;

DecodedWindow::~DecodedWindow() = default;

void DecodedWindow::start(QIODevice *input, QTextCodec *codec, qsizetype chunkBytes, bool keepBytes)
{
    stop();
    m_input = input;
    m_codec = codec;
    m_chunkBytes = chunkBytes;
    m_keepBytes = keepBytes;
    m_replaced = 0;
    startDecoder(m_chunkBytes, false);
}

void DecodedWindow::startDecoder(qsizetype chunkBytes, bool keepInitialMark)
{
    m_decoder = std::make_unique<ChunkDecoder>(m_codec, m_input, chunkBytes, keepInitialMark);
    m_decoder->setMapsBytes(m_keepBytes);
    m_byteBase = m_input->pos();
    m_bytesRead = m_byteBase;
}

qint64 DecodedWindow::byteOf(qint64 pos)
{
    if (!m_keepBytes || pos < m_begin || pos > end())
        return -1;
    if (pos == end()) {
        const qint64 byte = atInputEnd() ? -1 : endByte();
        return byte < 0 ? -1 : m_byteBase + byte;
    }
    for (Piece &piece : m_pieces) {
        if (piece.start <= pos && pos < piece.end)
            return piece.mapped ? m_byteBase + byteIn(piece, pos) : -1;
    }
    return -1;
}

bool DecodedWindow::restartAt(qint64 from, qint64 byte, qint64 pos)
{
    if (!m_input || !m_input->seek(byte))
        return false;
    // The text from `from` on is read again: its replaced bytes are counted then.
    for (const Piece &piece : std::as_const(m_pieces)) {
        if (piece.end > from && !piece.utf8)
            m_replaced -= m_decoder->replacedIn(view(qMax(from, piece.start), piece.end));
    }
    for (Piece &piece : m_pieces)
        m_spare.keep(piece);
    m_pieces.clear();
    m_text.resize(0);
    m_dropped = 0;
    m_begin = pos;
    m_grown = false;
    // A mark here is a character of the text, not the input's mark. The rule
    // that let the text pass looks at a few characters here before the next
    // pass: small pieces, not the usual mebibyte.
    constexpr qsizetype AfterPassBytes = 64 * 1024;
    startDecoder(m_chunkBytes > 0 ? qMin(m_chunkBytes, AfterPassBytes) : AfterPassBytes, true);
    return true;
}

void DecodedWindow::stop()
{
    m_decoder.reset();
    m_input = nullptr;
    m_text = QString();
    m_dropped = 0;
    m_begin = 0;
    m_pieces.clear();
    m_spare.clear();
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
    // Text decoded ahead by range() counts as this call's.
    if (std::exchange(m_grown, false))
        return true;
    return decodeNext();
}

// Decodes the next piece straight onto the end of the text.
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
    m_bytesRead = m_input->pos();
    if (units < 0)
        return false;
    m_replaced += m_decoder->replacedIn(QStringView(m_text).right(units));
    if (m_keepBytes) {
        Piece piece;
        piece.start = start;
        piece.end = start + units;
        if (m_decoder->pieceIsMapped())
            mapPiece(&piece, units);
        m_pieces.append(std::move(piece));
    }
    return true;
}

// The piece takes the decoder's buffer and byte map: no copy.
void DecodedWindow::mapPiece(Piece *piece, qsizetype units)
{
    piece->bytes = m_decoder->pieceBytes();
    piece->byteStart = m_decoder->pieceStart();
    piece->nextByte = piece->byteStart + m_decoder->pieceNextByte();
    piece->utf8 = m_decoder->pieceIsUtf8();
    piece->ascii = piece->utf8 && piece->bytes.size() == units; // every longer sequence gives fewer units
    if (!piece->utf8)
        piece->offsets = m_decoder->takeOffsets(m_spare.offsets.isEmpty() ? UnitOffsets() : m_spare.offsets.takeLast());
    piece->mapped = true;
    piece->buffer = m_decoder->takeBuffer(m_spare.bytes.isEmpty() ? QByteArray() : m_spare.bytes.takeLast());
}

void DecodedWindow::SpareBuffers::keep(Piece &piece)
{
    if (piece.mapped && bytes.size() < 2)
        bytes.append(std::move(piece.buffer));
    if (!piece.offsets.empty() && offsets.size() < 2)
        offsets.append(std::move(piece.offsets));
}

void DecodedWindow::SpareBuffers::clear()
{
    bytes.clear();
    offsets.clear();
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
        m_spare.keep(piece);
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
    if (unit - u > SkipUnitsFrom) {
        qint64 left = unit - u;
        i += utf8SkipUnits(piece.bytes.sliced(i), &left);
        u = unit - left;
    }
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

// The input bytes from `from` to `to`, wherever the pieces hold them.
void DecodedWindow::addBytes(TextRange *range, qint64 from, qint64 to) const
{
    for (const Piece &piece : m_pieces) {
        const qint64 a = qMax(from, piece.byteStart);
        const qint64 b = qMin(to, piece.byteStart + piece.bytes.size());
        if (a < b)
            range->spans.append({ piece.bytes.sliced(qsizetype(a - piece.byteStart), qsizetype(b - a)), {}, true });
    }
}

// The bytes of the text from `from` on, up to `to` or the end of their piece,
// when that piece was read as ASCII: byte for code unit. Empty otherwise.
QByteArrayView DecodedWindow::asciiBytes(qint64 from, qint64 to) const
{
    for (const Piece &piece : m_pieces) {
        if (piece.end <= from)
            continue;
        if (from >= to || !piece.ascii || piece.start > from)
            break;
        return piece.bytes.sliced(qsizetype(from - piece.start), qsizetype(qMin(to, piece.end) - from));
    }
    return {};
}

qint64 DecodedWindow::findTerminator(qint64 from, qint64 to) const
{
    qint64 at = from;
    for (QByteArrayView bytes = asciiBytes(at, to); !bytes.isEmpty(); bytes = asciiBytes(at, to)) {
        const qsizetype k = ::findTerminator(bytes);
        if (k >= 0)
            return at + k;
        at += bytes.size();
    }
    if (at >= to)
        return -1;
    const qsizetype k = ::findTerminator(view(at, to));
    return k < 0 ? -1 : at + k;
}

qint64 DecodedWindow::skipLineEnds(qint64 from, qint64 to, qint64 *lines, bool ignoreEmpty) const
{
    return from + ::skipLineEnds(asciiBytes(from, to), lines, ignoreEmpty);
}

TextRange DecodedWindow::range(qint64 from, qint64 to)
{
    TextRange range;
    if (from >= to)
        return range;
    range.text = view(from, to);
    if (!m_keepBytes) {
        range.spans.append({ {}, range.text, false });
        return range;
    }
    // Bytes after the last character belong to the next character, if one
    // comes (a character the converter holds, say); at the input's end, to
    // this range. Only decoding on tells which. Every UTF-8 byte decodes to
    // something, so UTF-8 needs no look ahead.
    while (to == end() && !atInputEnd() && !(!m_pieces.isEmpty() && m_pieces.last().utf8)) {
        const bool grown = decodeNext();
        range.text = view(from, to); // the text may have moved, even when nothing came
        if (!grown)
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
            addBytes(&range, a, b);
        } else {
            range.spans.append({ {}, view(at, segmentEnd), false });
        }
        at = segmentEnd;
    }
    if (at < to)
        range.spans.append({ {}, view(at, to), false });
    return range;
}
