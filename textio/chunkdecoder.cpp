#include "textio/chunkdecoder.h"

#include <QIODevice>
#include <QSysInfo>
#include <QTextCodec>

#include <QtCore/qalgorithms.h>

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TEXTIO_SSE2 1
#endif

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

bool startsWith(const char *bytes, qsizetype n, const char *mark, qsizetype markBytes)
{
    return n >= markBytes && std::memcmp(bytes, mark, size_t(markBytes)) == 0;
}
}

qsizetype utf8CutPoint(const char *bytes, qsizetype n)
{
    // Every other byte decodes alike with or without what follows it.
    for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
        const uchar b = uchar(bytes[n - back]);
        if (b < 0x80)
            return n;
        if (b >= 0xC0) {
            const qsizetype need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            return need > back ? n - back : n;
        }
    }
    return n;
}

bool isWellFormedUtf8(QByteArrayView view)
{
    const uchar *bytes = reinterpret_cast<const uchar *>(view.data());
    const qsizetype n = view.size();
    qsizetype i = 0;
    while (i < n) {
        // ASCII in blocks, up to the first byte that is not.
#ifdef TEXTIO_SSE2
        while (i + 16 <= n) {
            const int mask = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i)));
            if (mask != 0) {
                i += qCountTrailingZeroBits(uint(mask));
                break;
            }
            i += 16;
        }
#else
        while (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, bytes + i, sizeof word);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
#endif
        // Then sequence after sequence, as long as no long ASCII run comes.
        while (i < n) {
            const uchar lead = bytes[i];
            if (lead < 0x80) {
                ++i;
                if (i + 16 <= n && bytes[i] < 0x80)
                    break;
                continue;
            }
            // The range of the second byte rules out overlong forms, encoded
            // surrogates and code points above U+10FFFF.
            qsizetype need;
            uchar low = 0x80;
            uchar high = 0xBF;
            if (lead < 0xC2) {
                return false;
            } else if (lead < 0xE0) {
                need = 2;
            } else if (lead < 0xF0) {
                need = 3;
                if (lead == 0xE0)
                    low = 0xA0;
                else if (lead == 0xED)
                    high = 0x9F;
            } else if (lead < 0xF5) {
                need = 4;
                if (lead == 0xF0)
                    low = 0x90;
                else if (lead == 0xF4)
                    high = 0x8F;
            } else {
                return false;
            }
            if (i + need > n || bytes[i + 1] < low || bytes[i + 1] > high)
                return false;
            for (qsizetype k = 2; k < need; ++k) {
                if ((bytes[i + k] & 0xC0) != 0x80)
                    return false;
            }
            i += need;
        }
    }
    return true;
}

ChunkDecoder::ChunkDecoder(QTextCodec *codec, QIODevice *input, qsizetype chunkBytes, bool keepInitialMark)
    : m_input(input),
      m_codec(codec),
      m_keepInitialMark(keepInitialMark),
      m_chunkBytes(qBound<qsizetype>(1, chunkBytes, qsizetype(1) << 30))
{
    switch (codec->mibEnum()) {
    case 106: m_form = Utf8; m_encoding = QStringConverter::Utf8; break;
    case 1013: m_form = Utf16; m_encoding = QStringConverter::Utf16BE; break;
    case 1014: m_form = Utf16; m_encoding = QStringConverter::Utf16LE; break;
    case 1015: m_form = Utf16; m_encoding = QStringConverter::Utf16; break;
    case 1017: m_form = Utf32; m_encoding = QStringConverter::Utf32; break;
    case 1018: m_form = Utf32; m_encoding = QStringConverter::Utf32BE; break;
    case 1019: m_form = Utf32; m_encoding = QStringConverter::Utf32LE; break;
    default:
        m_form = Other;
        m_stateful.reset(codec->makeDecoder(keepInitialMark ? QTextCodec::IgnoreHeader
                                                            : QTextCodec::DefaultConversion));
        break;
    }
    if (m_form == Utf8)
        m_unicode = QStringDecoder(QStringConverter::Utf8,
                                   QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    m_buffer.resize(m_chunkBytes + MaxHeldBack);
}

ChunkDecoder::~ChunkDecoder() = default;

bool ChunkDecoder::needsMoreData() const
{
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

    for (;;) {
        const qint64 n = m_input->read(m_buffer.data() + m_have, m_chunkBytes);
        if (n < 0) {
            m_failed = true;
            m_done = true;
            return -1;
        }
        m_have += qsizetype(n);
        const bool atInputEnd = n == 0;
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
    switch (m_form) {
    case Utf8: {
        if (first && !m_keepInitialMark && startsWith(bytes, n, "\xEF\xBB\xBF", 3)) {
            bytes += 3;
            n -= 3;
        }
        m_piece = QByteArrayView(bytes, n);
        m_unicode.resetState();
        const qsizetype units = appendDecoded(m_unicode, bytes, n, text);
        m_pieceIsUtf8 = !m_unicode.hasError();
        return units;
    }
    case Utf16:
    case Utf32: {
        m_piece = QByteArrayView(bytes, n);
        if (!first) {
            m_unicode.resetState();
            return appendDecoded(m_unicode, bytes, n, text);
        }
        // The first piece as the one-piece decoding reads it, mark and all; the
        // rest in the byte order it chose, any later U+FEFF kept as text.
        QStringConverter::Flags flags = QStringConverter::Flag::Stateless;
        if (m_keepInitialMark)
            flags |= QStringConverter::Flag::ConvertInitialBom;
        QStringDecoder decoder(m_encoding, flags);
        const qsizetype units = appendDecoded(decoder, bytes, n, text);
        QStringConverter::Encoding later = m_encoding;
        if (m_encoding == QStringConverter::Utf16) {
            later = hostOrder(QStringConverter::Utf16LE, QStringConverter::Utf16BE);
            if (!m_keepInitialMark && startsWith(bytes, n, "\xFF\xFE", 2))
                later = QStringConverter::Utf16LE;
            else if (!m_keepInitialMark && startsWith(bytes, n, "\xFE\xFF", 2))
                later = QStringConverter::Utf16BE;
        } else if (m_encoding == QStringConverter::Utf32) {
            later = hostOrder(QStringConverter::Utf32LE, QStringConverter::Utf32BE);
            if (!m_keepInitialMark && startsWith(bytes, n, "\xFF\xFE\0\0", 4))
                later = QStringConverter::Utf32LE;
            else if (!m_keepInitialMark && startsWith(bytes, n, "\0\0\xFE\xFF", 4))
                later = QStringConverter::Utf32BE;
        }
        m_unicode = QStringDecoder(later, QStringConverter::Flag::Stateless
                                              | QStringConverter::Flag::ConvertInitialBom);
        return units;
    }
    case Other:
        m_piece = QByteArrayView(bytes, n);
        m_stateful->toUnicode(&m_scratch, bytes, int(n));
        text->append(m_scratch);
        return m_scratch.size();
    }
    return 0;
}
