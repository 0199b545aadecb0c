#include "textio/chunkdecoder.h"

#include "textio/linefeedcut.h"
#include "textio/mbcstabledecoder.h"
#include "textio/unicodeform.h"
#include "textio/utf32text.h"

#include <QIODevice>
#include <QSysInfo>
#include <QTextCodec>

#include <unicode/ucnv.h>

#include <cstring>

namespace {
constexpr qsizetype MaxHeldBack = 8; // a UTF-32 unit and the start of the next one

QStringConverter::Encoding hostOrder(QStringConverter::Encoding le, QStringConverter::Encoding be)
{
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? le : be;
}

qsizetype appendDecoded(QStringDecoder &decoder, const char *bytes, qsizetype n, QString *text)
{
    const qsizetype old = text->size();
    text->resize(old + decoder.requiredSpace(n));
    const QChar *end = decoder.appendToBuffer(text->data() + old, QByteArrayView(bytes, n));
    text->resize(end - text->constData());
    return text->size() - old;
}

// What a converter decodes of the bytes, appended, without byte offsets.
void appendIcuText(UConverter *converter, const char *bytes, qsizetype n, QString *text)
{
    const qsizetype old = text->size();
    qsizetype capacity = n + 16;
    qsizetype done = 0;
    const char *source = bytes;
    for (;;) {
        text->resize(old + capacity);
        UChar *const base = reinterpret_cast<UChar *>(text->data() + old);
        UChar *target = base + done;
        UErrorCode error = U_ZERO_ERROR;
        ucnv_toUnicode(converter, &target, base + capacity, &source, bytes + n, nullptr, false, &error);
        done = target - base;
        if (error != U_BUFFER_OVERFLOW_ERROR)
            break;
        capacity *= 2;
    }
    text->resize(old + done);
}

qsizetype pendingBytes(UConverter *converter)
{
    UErrorCode status = U_ZERO_ERROR;
    return qsizetype(ucnv_toUCountPending(converter, &status));
}

bool startsWith(const char *bytes, qsizetype n, const char *mark, qsizetype markBytes)
{
    return n >= markBytes && std::memcmp(bytes, mark, size_t(markBytes)) == 0;
}
}

ChunkDecoder::ChunkDecoder(QTextCodec *codec, QIODevice *input, qsizetype chunkBytes, bool keepInitialMark)
    : m_input(input),
      m_codec(codec),
      m_keepInitialMark(keepInitialMark),
      m_chunkBytes(qBound<qsizetype>(1, chunkBytes, qsizetype(1) << 30))
{
    m_encoding = unicodeEncodingOf(codec).value_or(QStringConverter::Utf8);
    switch (unicodeFormOf(codec)) {
    case UnicodeForm::Utf8: m_form = Utf8; break;
    case UnicodeForm::Utf16: m_form = Utf16; break;
    case UnicodeForm::Utf32: m_form = Utf32; break;
    case UnicodeForm::None:
        // Qt's ICU codecs call the same converter the same way (no flush), so
        // the text is the same; calling it here gives the offsets too.
        m_icu = openIcuConverter(codec);
        if (m_icu) {
            m_form = Icu;
            m_shiftState = isStatefulEncoding(codec);
            // The legacy multi-byte encodings by table, several times ICU's
            // speed; the converter stays for everything else.
            m_table = m_shiftState ? nullptr : MbcsTableDecoder::forCodec(codec);
            if (m_table)
                m_form = Table;
        } else {
            m_form = isSingleByteCodec(codec) ? SingleByte : Other;
            m_stateful.reset(codec->makeDecoder(keepInitialMark ? QTextCodec::IgnoreHeader
                                                                : QTextCodec::DefaultConversion));
        }
        break;
    }
    if (m_form == Utf8)
        m_unicode = QStringDecoder(QStringConverter::Utf8,
                                   QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    m_buffer.resize(m_chunkBytes + MaxHeldBack);
}

ChunkDecoder::~ChunkDecoder() = default;

void ChunkDecoder::setParallel(QThreadPool *pool, qsizetype minBytes)
{
    m_pool = pool;
    m_parallelMin = qMax<qsizetype>(2, minBytes);
    m_lineFeedAlone = pool && (m_form == Icu || m_form == Table) && !m_shiftState && lineFeedStandsAlone(m_codec);
}

bool ChunkDecoder::needsMoreData() const
{
    if (m_table)
        return m_tableLeft > 0;
    if (m_icu)
        return pendingBytes(m_icu.get()) > 0;
    return m_stateful && m_stateful->needsMoreData();
}

qsizetype ChunkDecoder::cutPoint(qsizetype have, bool atInputEnd) const
{
    if (atInputEnd)
        return have;
    switch (m_form) {
    case Utf8:
        return utf8CutPoint(m_buffer.constData(), have);
    case Utf16:
    case Utf32: {
        // At a unit, one unit back: the last piece then holds a whole unit
        // besides any cut-off bytes, as the one-piece decoding sees them.
        const qsizetype unit = m_form == Utf16 ? 2 : 4;
        return qMax<qsizetype>(0, (have / unit) * unit - unit);
    }
    case Icu:
    case Table:
    case SingleByte:
    case Other:
        return have;
    }
    return have;
}

QByteArray ChunkDecoder::takeBuffer(QByteArray spare)
{
    // What follows the piece moves on into the new buffer.
    const qsizetype carry = m_have - m_cut;
    spare.resize(m_chunkBytes + MaxHeldBack);
    if (carry > 0)
        std::memcpy(spare.data(), m_buffer.constData() + m_cut, size_t(carry));
    m_offset += m_cut;
    m_have = carry;
    m_cut = 0;
    std::swap(spare, m_buffer);
    return spare;
}

qsizetype ChunkDecoder::next(QString *text)
{
    if (m_done)
        return -1;
    const qsizetype carry = m_have - m_cut;
    if (m_cut > 0 && carry > 0)
        std::memmove(m_buffer.data(), m_buffer.constData() + m_cut, size_t(carry));
    m_offset += m_cut;
    m_have = carry;
    m_cut = 0;
    m_piece = QByteArrayView();
    m_pieceIsUtf8 = false;
    m_pieceMapped = false;
    m_pieceHalfUnits = 0;
    m_pieceUtf8Made = false;
    m_pieceReplacements = 0;
    m_offsets.resize(0);

    for (;;) {
        const qint64 n = m_input->read(m_buffer.data() + m_have, m_chunkBytes);
        if (n < 0) {
            m_failed = true;
            m_done = true;
            return -1;
        }
        m_have += qsizetype(n);
        const bool atInputEnd = n == 0;
        m_inputEnded = atInputEnd;
        m_cut = cutPoint(m_have, atInputEnd);
        if (m_cut > 0 || atInputEnd)
            break;
    }
    if (m_cut == 0) {
        m_done = true;
        return -1;
    }
    return decodePiece(m_buffer.constData(), m_cut, text);
}

qsizetype ChunkDecoder::decodePiece(const char *bytes, qsizetype n, QString *text)
{
    const bool first = m_offset == 0;
    m_pieceStart = m_offset;
    m_pieceNext = n;
    switch (m_form) {
    case Utf8:
        return decodeUtf8Piece(bytes, n, first, text);
    case Utf32:
        return decodeUtf32Piece(bytes, n, first, text);
    case Utf16:
        m_piece = QByteArrayView(bytes, n);
        return first ? decodeFirstUtf16Piece(bytes, n, text) : decodeLaterUtf16Piece(bytes, n, text);
    case Icu:
        m_piece = QByteArrayView(bytes, n);
        if (m_lineFeedAlone && !m_mapBytes && n >= m_parallelMin)
            return decodeIcuInHalves(bytes, n, text);
        return decodeIcu(bytes, n, text);
    case Table:
        m_piece = QByteArrayView(bytes, n);
        return decodeTable(bytes, n, text);
    case SingleByte:
    case Other:
        m_piece = QByteArrayView(bytes, n);
        return decodeWithCodec(bytes, n, text);
    }
    return 0;
}

qsizetype ChunkDecoder::decodeUtf8Piece(const char *bytes, qsizetype n, bool first, QString *text)
{
    if (first && !m_keepInitialMark && startsWith(bytes, n, "\xEF\xBB\xBF", 3)) {
        bytes += 3;
        n -= 3;
        m_pieceStart += 3;
        m_pieceNext = n;
    }
    m_piece = QByteArrayView(bytes, n);
    if (m_utf8CheckedOnly && isWellFormedPiece(m_piece)) {
        m_pieceIsUtf8 = true;
        return 0;
    }
    const qsizetype old = text->size();
    m_unicode.resetState();
    const qsizetype units = appendDecoded(m_unicode, bytes, n, text);
    m_pieceIsUtf8 = !m_unicode.hasError();
    if (!m_pieceIsUtf8 && m_mapBytes)
        mapIllFormedUtf8(bytes, n, QStringView(*text).mid(old));
    return units;
}

qsizetype ChunkDecoder::decodeUtf32Piece(const char *bytes, qsizetype n, bool first, QString *text)
{
    m_piece = QByteArrayView(bytes, n);
    qsizetype skip = 0;
    if (first) {
        const Utf32Start start = utf32Start(m_piece, m_encoding, m_keepInitialMark);
        m_utf32BigEndian = start.bigEndian;
        skip = start.markBytes;
    }
    const qsizetype old = text->size();
    const qsizetype units = appendUtf32(m_piece.sliced(skip), m_utf32BigEndian, text);
    if (m_mapBytes)
        mapUnicodeForm(n, QStringView(*text).mid(old), skip);
    return units;
}

// A UTF-16 piece after the first, in the byte order the first one chose.
qsizetype ChunkDecoder::decodeLaterUtf16Piece(const char *bytes, qsizetype n, QString *text)
{
    const qsizetype old = text->size();
    m_unicode.resetState();
    const qsizetype units = appendDecoded(m_unicode, bytes, n, text);
    if (m_mapBytes)
        mapUnicodeForm(n, QStringView(*text).mid(old), 0);
    return units;
}

// The first piece as the one-piece decoding reads it, mark and all; the rest
// in the byte order it chose, any later U+FEFF kept as text.
qsizetype ChunkDecoder::decodeFirstUtf16Piece(const char *bytes, qsizetype n, QString *text)
{
    QStringConverter::Flags flags = QStringConverter::Flag::Stateless;
    if (m_keepInitialMark)
        flags |= QStringConverter::Flag::ConvertInitialBom;
    QStringDecoder decoder(m_encoding, flags);
    const qsizetype old = text->size();
    const qsizetype units = appendDecoded(decoder, bytes, n, text);
    if (m_mapBytes)
        mapUnicodeForm(n, QStringView(*text).mid(old), utf16MarkTaken(bytes, n));
    m_unicode = QStringDecoder(laterUtf16Order(bytes, n),
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return units;
}

// The byte order of the pieces after a first one that begins with `bytes`.
QStringConverter::Encoding ChunkDecoder::laterUtf16Order(const char *bytes, qsizetype n) const
{
    if (m_encoding != QStringConverter::Utf16)
        return m_encoding;
    if (!m_keepInitialMark && startsWith(bytes, n, "\xFF\xFE", 2))
        return QStringConverter::Utf16LE;
    if (!m_keepInitialMark && startsWith(bytes, n, "\xFE\xFF", 2))
        return QStringConverter::Utf16BE;
    return hostOrder(QStringConverter::Utf16LE, QStringConverter::Utf16BE);
}

// Codecs outside ICU, through Qt's decoder; a single-byte one maps each byte
// to one code unit.
qsizetype ChunkDecoder::decodeWithCodec(const char *bytes, qsizetype n, QString *text)
{
    m_stateful->toUnicode(&m_scratch, bytes, int(n));
    text->append(m_scratch);
    if (m_form == SingleByte && m_mapBytes && m_scratch.size() == n) {
        m_offsets.resize(n);
        for (qsizetype i = 0; i < n; ++i)
            m_offsets[i] = qint32(i);
        m_pieceMapped = true;
    }
    return m_scratch.size();
}

qsizetype ChunkDecoder::decodeIcu(const char *bytes, qsizetype n, QString *text)
{
    UConverter *converter = m_icu.get();
    const qsizetype old = text->size();
    if (!m_mapBytes || m_shiftState) {
        appendIcuText(converter, bytes, n, text);
        m_pieceNext = n - pendingBytes(converter);
        return text->size() - old;
    }
    // Bytes of a character begun in an earlier piece, which ICU still holds.
    qsizetype heldFrom = -pendingBytes(converter);
    qsizetype capacity = n + 16;
    qsizetype done = 0;
    const char *source = bytes;
    const char *const end = bytes + n;
    for (;;) {
        text->resize(old + capacity);
        m_offsets.resize(capacity);
        UChar *const base = reinterpret_cast<UChar *>(text->data() + old);
        UChar *target = base + done;
        const char *const callStart = source;
        UErrorCode error = U_ZERO_ERROR;
        ucnv_toUnicode(converter, &target, base + capacity, &source, end, m_offsets.data() + done, false, &error);
        const qsizetype now = target - base;
        // ICU counts from the start of each call, and gives -1 for what
        // began before it.
        const qint32 callOffset = qint32(callStart - bytes);
        for (qsizetype k = done; k < now; ++k)
            m_offsets[k] = m_offsets[k] < 0 ? qint32(heldFrom) : m_offsets[k] + callOffset;
        // Held bytes start the first character that comes out, also when
        // ICU tells the offset of the byte that showed them invalid.
        if (now > done && heldFrom < callOffset)
            m_offsets[done] = qMin(m_offsets[done], qint32(heldFrom));
        done = now;
        if (error != U_BUFFER_OVERFLOW_ERROR)
            break;
        heldFrom = (source - bytes) - pendingBytes(converter);
        capacity *= 2;
    }
    text->resize(old + done);
    const qsizetype pending = pendingBytes(converter);
    m_pieceNext = n - pending;
    if (pending > 0 && !m_inputEnded) {
        // ICU gives -1 for every unit that comes of bytes it held from an
        // earlier call, so after an invalid sequence the units it replays could
        // not be told apart. Those bytes start the next piece instead, and every
        // unit's byte then lies in the piece that holds it.
        ucnv_resetToUnicode(converter);
        m_cut -= pending;
        m_piece = QByteArrayView(bytes, m_pieceNext);
    }
    m_offsets.resize(done);
    m_pieceMapped = true;
    return done;
}

// With a pool, a large piece is checked in two halves on two threads. The cut
// goes before a byte that begins a character, so that no sequence spans it:
// then the halves are well-formed exactly when the whole is.
bool ChunkDecoder::isWellFormedPiece(QByteArrayView bytes)
{
    if (!m_pool || bytes.size() < m_parallelMin)
        return isWellFormedUtf8(bytes);
    qsizetype cut = bytes.size() / 2;
    for (int back = 0; back < 3 && cut > 0 && (uchar(bytes.at(cut)) & 0xC0) == 0x80; ++back)
        --cut;
    if (cut == 0 || (uchar(bytes.at(cut)) & 0xC0) == 0x80)
        return isWellFormedUtf8(bytes);
    const QByteArrayView second = bytes.sliced(cut);
    bool secondWellFormed = false;
    m_handoff.start(m_pool, [second, &secondWellFormed] { secondWellFormed = isWellFormedUtf8(second); });
    const bool firstWellFormed = isWellFormedUtf8(bytes.first(cut));
    m_handoff.finish();
    ++m_parallelPieces;
    return firstWellFormed && secondWellFormed;
}

qsizetype ChunkDecoder::decodeIcuInHalves(const char *bytes, qsizetype n, QString *text)
{
    // The helper takes the larger part: besides its part, this thread reads,
    // and the caller goes on to count and write the piece. Two sevenths here
    // kept both threads about equally busy in a join of GB18030 into UTF-8.
    const qsizetype cut = lineFeedCut(QByteArrayView(bytes, n), n * 2 / 7);
    if (cut <= 0)
        return decodeIcu(bytes, n, text);
    if (!m_icuHalf)
        m_icuHalf = openIcuConverter(m_codec);
    if (!m_icuHalf)
        return decodeIcu(bytes, n, text);
    ucnv_resetToUnicode(m_icuHalf.get());
    m_halfText.resize(0);
    UConverter *const half = m_icuHalf.get();
    const char *const second = bytes + cut;
    const qsizetype secondBytes = n - cut;
    QString *const halfText = &m_halfText;
    m_handoff.start(m_pool, [half, second, secondBytes, halfText] { appendIcuText(half, second, secondBytes, halfText); });
    const qsizetype old = text->size();
    appendIcuText(m_icu.get(), bytes, cut, text);
    m_handoff.finish();
    if (pendingBytes(m_icu.get()) == 0) {
        // The first half ended on a character's end, where a fresh converter
        // reads on as this one would: the second converter goes on from here.
        m_pieceHalfUnits = text->size() - old;
        text->append(m_halfText);
        std::swap(m_icu, m_icuHalf);
        ++m_parallelPieces;
    } else {
        appendIcuText(m_icu.get(), second, secondBytes, text);
    }
    m_pieceNext = n - pendingBytes(m_icu.get());
    return text->size() - old;
}

qsizetype ChunkDecoder::decodeTable(const char *bytes, qsizetype n, QString *text)
{
    const qsizetype old = text->size();
    qsizetype used = m_utf8Wanted && !m_mapBytes ? decodeTableUtf8(bytes, n) : -1;
    if (used < 0) {
        used = m_lineFeedAlone && !m_mapBytes && n >= m_parallelMin
            ? decodeTableInHalves(bytes, n, text)
            : m_table->decode(bytes, n, text, m_mapBytes ? &m_offsets : nullptr);
    }
    m_pieceNext = used;
    m_tableLeft = n - used;
    if (m_tableLeft > 0 && !m_inputEnded) {
        // A character the piece's end cut begins the next piece.
        m_cut -= m_tableLeft;
        m_piece = QByteArrayView(bytes, used);
        m_tableLeft = 0;
    }
    m_pieceMapped = m_mapBytes;
    return text->size() - old;
}

// As decodeIcuInHalves: a line feed ends a character, so after one the second
// half decodes on its own.
qsizetype ChunkDecoder::decodeTableInHalves(const char *bytes, qsizetype n, QString *text)
{
    const qsizetype cut = lineFeedCut(QByteArrayView(bytes, n), n * 2 / 7);
    if (cut <= 0)
        return m_table->decode(bytes, n, text, nullptr);
    m_halfText.resize(0);
    const MbcsTableDecoder *const table = m_table;
    const char *const second = bytes + cut;
    const qsizetype secondBytes = n - cut;
    QString *const halfText = &m_halfText;
    qsizetype secondUsed = 0;
    m_handoff.start(m_pool, [table, second, secondBytes, halfText, &secondUsed] {
        secondUsed = table->decode(second, secondBytes, halfText, nullptr);
    });
    const qsizetype old = text->size();
    const qsizetype firstUsed = m_table->decode(bytes, cut, text, nullptr);
    m_handoff.finish();
    if (firstUsed < cut)
        return firstUsed;
    m_pieceHalfUnits = text->size() - old;
    text->append(m_halfText);
    ++m_parallelPieces;
    return cut + secondUsed;
}

// As decodeTableInHalves, into UTF-8. -1 where a piece has no UTF-8 form of
// its own (ICU gave half a surrogate pair): it is decoded to text instead.
qsizetype ChunkDecoder::decodeTableUtf8(const char *bytes, qsizetype n)
{
    m_utf8.resize(0);
    m_halfUtf8.resize(0);
    m_pieceReplacements = 0;
    const qsizetype cut = m_lineFeedAlone && n >= m_parallelMin ? lineFeedCut(QByteArrayView(bytes, n), n * 2 / 7) : 0;
    if (cut <= 0) {
        const qsizetype used = m_table->decodeUtf8(bytes, n, &m_utf8, &m_pieceReplacements);
        m_pieceUtf8Made = used >= 0;
        return used;
    }
    const MbcsTableDecoder *const table = m_table;
    const char *const second = bytes + cut;
    const qsizetype secondBytes = n - cut;
    QByteArray *const halfUtf8 = &m_halfUtf8;
    qsizetype secondUsed = 0;
    qsizetype secondReplacements = 0;
    m_handoff.start(m_pool, [table, second, secondBytes, halfUtf8, &secondUsed, &secondReplacements] {
        secondUsed = table->decodeUtf8(second, secondBytes, halfUtf8, &secondReplacements);
    });
    const qsizetype firstUsed = m_table->decodeUtf8(bytes, cut, &m_utf8, &m_pieceReplacements);
    m_handoff.finish();
    if (firstUsed < 0 || (firstUsed == cut && secondUsed < 0))
        return -1;
    m_pieceUtf8Made = true;
    if (firstUsed < cut) {
        m_halfUtf8.resize(0);
        return firstUsed;
    }
    m_pieceReplacements += secondReplacements;
    ++m_parallelPieces;
    return cut + secondUsed;
}

// The bytes of a mark that Qt's UTF-16 decoder took at the input's start: a
// mark it took decodes to nothing on its own.
qsizetype ChunkDecoder::utf16MarkTaken(const char *bytes, qsizetype n) const
{
    if (m_keepInitialMark || n < 2 || !(startsWith(bytes, n, "\xFF\xFE", 2) || startsWith(bytes, n, "\xFE\xFF", 2)))
        return 0;
    const QString alone = QStringDecoder(m_encoding, QStringConverter::Flag::Stateless).decode(QByteArrayView(bytes, 2));
    return alone.isEmpty() ? 2 : 0;
}

// UTF-16 and UTF-32 map by arithmetic: a unit of 2 bytes is one code unit, one
// of 4 bytes one or two (a pair); bytes short of a unit at the input's end give
// at most one U+FFFD. The `skip` bytes of a mark the decoder took give nothing.
void ChunkDecoder::mapUnicodeForm(qsizetype n, QStringView text, qsizetype skip)
{
    const qsizetype unit = m_form == Utf16 ? 2 : 4;
    m_offsets.resize(text.size());
    qsizetype at = skip;
    qsizetype k = 0;
    while (k < text.size() && at + unit <= n) {
        m_offsets[k] = qint32(at);
        if (unit == 4 && text[k].isHighSurrogate() && k + 1 < text.size() && text[k + 1].isLowSurrogate())
            m_offsets[++k] = qint32(at);
        ++k;
        at += unit;
    }
    if (at + unit > n && (k == text.size() || (k + 1 == text.size() && at < n))) {
        if (k < text.size())
            m_offsets[k] = qint32(at);
        m_pieceMapped = true;
        return;
    }
    m_offsets.resize(0);
}

// Qt replaces an ill-formed UTF-8 sequence a byte at a time: one U+FFFD for
// every byte that does not start a well-formed character.
void ChunkDecoder::mapIllFormedUtf8(const char *bytes, qsizetype n, QStringView text)
{
    m_offsets.resize(text.size());
    qsizetype i = 0;
    qsizetype k = 0;
    while (i < n && k < text.size()) {
        const uchar lead = uchar(bytes[i]);
        const qsizetype need = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        qsizetype length = 1;
        if (need > 1 && i + need <= n && isWellFormedUtf8(QByteArrayView(bytes + i, need)))
            length = need;
        else if (need > 1 && text[k] != QChar(QChar::ReplacementCharacter))
            break;
        m_offsets[k++] = qint32(i);
        if (length == 4 && k < text.size())
            m_offsets[k++] = qint32(i);
        i += length;
    }
    if (i == n && k == text.size())
        m_pieceMapped = true;
    else
        m_offsets.resize(0);
}
