#include "split/decodedwindow.h"

#include "split/splitways.h"
#include "textio/chunkdecoder.h"
#include "textio/utf8check.h"

#include <QIODevice>
#include <QStringDecoder>

#include <cstring>
#include <utility>

namespace {
// On from the character that starts at byte *i, unit *u, of well-formed UTF-8
// to the one at `unit` (for the second half of a pair, the pair): whole blocks
// at a time while far from it.
void walkUtf8(QByteArrayView bytes, qint64 unit, qsizetype *i, qint64 *u)
{
    // Far enough that a walk through UTF-8 goes a block of bytes at a time.
    constexpr qint64 SkipUnitsFrom = 64;
    if (unit - *u > SkipUnitsFrom) {
        qint64 left = unit - *u;
        *i += utf8SkipUnits(bytes.sliced(*i), &left);
        *u = unit - left;
    }
    const auto *b = reinterpret_cast<const uchar *>(bytes.data());
    while (*u < unit) {
        const uchar lead = b[*i];
        const int units = lead >= 0xF0 ? 2 : 1;
        if (*u + units > unit)
            break; // between the two halves of a pair: both come from its bytes
        *u += units;
        *i += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    }
}

// Back from the character that starts at byte *i, unit *u, of well-formed
// UTF-8 to the one at `unit` (for the second half of a pair, the pair).
void walkUtf8Back(QByteArrayView bytes, qint64 unit, qsizetype *i, qint64 *u)
{
    const auto *b = reinterpret_cast<const uchar *>(bytes.data());
    while (*u > unit) {
        qsizetype j = *i - 1;
        while ((b[j] & 0xC0) == 0x80)
            --j;
        *u -= b[j] >= 0xF0 ? 2 : 1;
        *i = j;
    }
}
}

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
    if (m_held.on && (pos < end() || !atInputEnd()))
        return m_byteBase + m_held.byteStart + heldIndex(pos);
    if (m_held.on)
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
    if (m_held.wanted)
        startHolding();
    return true;
}

bool DecodedWindow::holdUtf8()
{
    if (m_held.on)
        return true;
    if (!m_decoder || !m_keepBytes || !m_decoder->decodesUtf8() || m_begin != 0)
        return false;
    // What was decoded so far (the first piece, which tells that there is
    // text) is read again and held: none of it was released yet.
    if (m_bytesRead != m_byteBase) {
        if (!m_input->seek(m_byteBase))
            return false;
        for (Piece &piece : m_pieces)
            m_spare.keep(piece);
        m_pieces.clear();
        m_text.resize(0);
        m_dropped = 0;
        m_replaced = 0;
        m_grown = false;
        startDecoder(m_chunkBytes, false);
    }
    m_held.wanted = true;
    return startHolding();
}

bool DecodedWindow::startHolding()
{
    if (!m_decoder->decodesUtf8())
        return false;
    const bool wanted = m_held.wanted;
    m_held = Held();
    m_held.wanted = wanted;
    m_held.on = true;
    m_held.end = m_begin;
    m_decoder->setUtf8CheckedOnly(true);
    return true;
}

void DecodedWindow::stop()
{
    m_held = Held();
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
    if (m_held.on)
        return holdNext();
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
    addPiece(start, units);
    return true;
}

// The text just decoded onto the end, from `start` on, is a piece.
void DecodedWindow::addPiece(qint64 start, qsizetype units)
{
    m_replaced += m_decoder->replacedIn(QStringView(m_text).right(units));
    if (m_keepBytes) {
        Piece piece;
        piece.start = start;
        piece.end = start + units;
        if (m_decoder->pieceIsMapped())
            mapPiece(&piece, units);
        m_pieces.append(std::move(piece));
    }
}

// The next piece is held as its bytes while it is well-formed UTF-8 (the
// decoder only checks it). One that is not is decoded, and what is held
// before it too: the window holds text from then on.
bool DecodedWindow::holdNext()
{
    compactHeld();
    const qsizetype units = m_decoder->next(&m_text); // nothing held is text
    m_bytesRead = m_input->pos();
    if (units < 0)
        return false;
    if (m_text.isEmpty()) {
        const QByteArrayView bytes = m_decoder->pieceBytes();
        if (m_held.bytes.isEmpty())
            m_held.byteStart = m_decoder->pieceStart();
        m_held.bytes.append(bytes);
        m_held.end += utf16UnitsOfUtf8(bytes);
        return true;
    }
    const QString piece = std::exchange(m_text, QString());
    decodeHeld();
    const qint64 start = end();
    m_text += piece;
    addPiece(start, units);
    return true;
}

// Bytes released go; the marks stay on their characters.
void DecodedWindow::compactHeld()
{
    const qsizetype dropped = std::exchange(m_held.dropped, 0);
    if (dropped == 0)
        return;
    const qsizetype held = m_held.bytes.size() - dropped;
    std::memmove(m_held.bytes.data(), m_held.bytes.constData() + dropped, size_t(held));
    m_held.bytes.resize(held);
    m_held.byteStart += dropped;
    for (Held::Mark &mark : m_held.marks) {
        mark.index -= dropped;
        if (mark.index < 0)
            mark.pos = -1;
    }
}

// What is held becomes text, as the decoder makes it of well-formed UTF-8,
// and a piece whose bytes are that text's own.
void DecodedWindow::decodeHeld()
{
    compactHeld();
    m_held.on = false;
    m_decoder->setUtf8CheckedOnly(false);
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    m_text = decoder(m_held.bytes);
    m_dropped = 0;
    Q_ASSERT(m_begin + m_text.size() == m_held.end);
    if (!m_held.bytes.isEmpty()) {
        Piece piece;
        piece.start = m_begin;
        piece.end = m_held.end;
        piece.byteStart = m_held.byteStart;
        piece.nextByte = m_held.byteStart + m_held.bytes.size();
        piece.utf8 = piece.mapped = true;
        piece.ascii = m_held.bytes.size() == m_text.size();
        piece.buffer = std::move(m_held.bytes);
        piece.bytes = piece.buffer;
        m_pieces.append(std::move(piece));
    }
    m_held.bytes = QByteArray();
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
    if (m_held.on) {
        // At the start of the character, not between the halves of a pair.
        const Held::Mark start = heldMark(before);
        m_held.dropped = start.index;
        m_begin = start.pos;
        return;
    }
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
    walkUtf8(piece.bytes, unit, &piece.cursorByte, &piece.cursorUnit);
    return piece.cursorByte;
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
    if (m_held.on) {
        const qsizetype a = heldIndex(from);
        const qsizetype b = heldIndex(to);
        range.spans.append({ QByteArrayView(m_held.bytes).sliced(a, b - a), {}, true });
        return range;
    }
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

// The start of the character at `pos` in the held bytes, counted from the
// nearest one known before it, or back from one known a few characters after
// it (the end, or where a search stands, a look-behind's worth on).
DecodedWindow::Held::Mark DecodedWindow::heldMark(qint64 pos) const
{
    // The end is known without counting.
    if (pos >= m_held.end)
        return { m_held.end, m_held.bytes.size() };
    Held::Mark mark = markBefore(pos, m_held.bytes.size());
    if (mark.pos == pos)
        return mark;
    constexpr qint64 BackUnits = 256;
    const qsizetype from = mark.index;
    const Held::Mark after = markAfter(pos);
    if (after.pos - pos <= qMin(BackUnits, pos - mark.pos)) {
        mark = after;
        walkUtf8Back(m_held.bytes, pos, &mark.index, &mark.pos);
        m_countedBytes += after.index - mark.index;
    } else {
        walkUtf8(m_held.bytes, pos, &mark.index, &mark.pos);
        m_countedBytes += mark.index - from;
    }
    noteMark(mark);
    return mark;
}

// The known character start nearest before both `pos` and byte `index`; the
// window's begin where none is.
DecodedWindow::Held::Mark DecodedWindow::markBefore(qint64 pos, qsizetype index) const
{
    Held::Mark best{ m_begin, m_held.dropped };
    for (const Held::Mark &mark : m_held.marks) {
        if (mark.pos > best.pos && mark.pos <= pos && mark.index <= index && mark.index >= m_held.dropped)
            best = mark;
    }
    return best;
}

// The known character start nearest after `pos`; the end where none is.
DecodedWindow::Held::Mark DecodedWindow::markAfter(qint64 pos) const
{
    Held::Mark best{ m_held.end, m_held.bytes.size() };
    for (const Held::Mark &mark : m_held.marks) {
        if (mark.pos >= pos && mark.pos < best.pos && mark.index >= m_held.dropped)
            best = mark;
    }
    return best;
}

void DecodedWindow::noteMark(Held::Mark mark) const
{
    m_held.marks[m_held.nextMark++ % m_held.marks.size()] = mark;
}

qsizetype DecodedWindow::utf8Index(qint64 pos) const
{
    return heldIndex(pos) - m_held.dropped;
}

qint64 DecodedWindow::positionAt(qsizetype index) const
{
    const qsizetype at = m_held.dropped + index;
    Held::Mark mark = markBefore(m_held.end, at);
    if (mark.index < at) {
        m_countedBytes += at - mark.index;
        mark.pos += utf16UnitsOfUtf8(QByteArrayView(m_held.bytes).sliced(mark.index, at - mark.index));
        mark.index = at;
        noteMark(mark);
    }
    return mark.pos;
}
