#include "textio/unitcounter.h"

#include "textio/icuconverter.h"
#include "textio/mbcsstructure.h"
#include "textio/unicodeform.h"
#include "textio/utf8check.h"

#include <QTextCodec>

#include <unicode/ucnv.h>

#include <algorithm>

namespace {
// A converter of ICU's single-byte tables, every byte of which decodes to one
// code unit: proven on all 256 of them rather than taken from its type.
bool decodesByteToUnit(const QTextCodec *codec)
{
    const IcuConverter converter = openIcuConverter(codec);
    if (!converter || ucnv_getType(converter.get()) != UCNV_SBCS)
        return false;
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const char *source = &byte;
        UChar units[4];
        UChar *target = units;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_reset(converter.get());
        ucnv_toUnicode(converter.get(), &target, units + 4, &source, &byte + 1, nullptr, true, &status);
        if (U_FAILURE(status) || target - units != 1)
            return false;
    }
    return true;
}

// Single bytes as the codec decodes them: LF and CR from 0A and 0D only (not
// so in EBCDIC, for one).
bool lineBytesOfTheirOwn(const QTextCodec *codec)
{
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QString text = codec->toUnicode(&byte, 1);
        const bool lineEnd = text == QLatin1String("\n") || text == QLatin1String("\r");
        if (lineEnd != (b == 0x0A || b == 0x0D) || (b == 0x0A && text != QLatin1String("\n")))
            return false;
    }
    return true;
}
}

UnitCounter::UnitCounter(const QTextCodec *codec)
{
    if (!codec)
        return;
    if (unicodeFormOf(codec) == UnicodeForm::Utf8) {
        m_kind = Utf8;
    } else if ((m_structure = MbcsStructure::forCodec(codec))) {
        m_kind = Mbcs;
    } else if (icuConverterName(codec).isEmpty() ? isSingleByteCodec(codec) : decodesByteToUnit(codec)) {
        m_kind = SingleByte;
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            // U+001A from another byte is a substitute too, as the codec may put it.
            const QString text = codec->toUnicode(&byte, 1);
            m_replacedByte[size_t(b)] = text == QString(QChar::ReplacementCharacter)
                || (b != 0x1A && text == QString(QChar(0x1A)));
            m_anyReplaced = m_anyReplaced || m_replacedByte[size_t(b)];
        }
    }
    // In UTF-8 and the multi-byte structures no byte of a longer character is
    // below 0x30, and an invalid sequence ends before a byte that starts one.
    m_lineBytes = m_kind == Utf8 || m_kind == Mbcs || (m_kind == SingleByte && lineBytesOfTheirOwn(codec));
}

UnitCounter::Step UnitCounter::walk(QByteArrayView block, qint64 unitLimit) const
{
    switch (m_kind) {
    case Utf8: return walkUtf8(block, unitLimit);
    case Mbcs: return walkMbcs(block, unitLimit);
    case SingleByte: {
        qsizetype n = qsizetype(qMin<qint64>(block.size(), qMax<qint64>(unitLimit, 0)));
        // Up to a byte that decodes to U+FFFD: the decoder counts those.
        if (m_anyReplaced) {
            const auto *bytes = reinterpret_cast<const uchar *>(block.data());
            n = qsizetype(std::find_if(bytes, bytes + n, [this](uchar b) { return m_replacedByte[b]; }) - bytes);
        }
        return { n, n };
    }
    case None: break;
    }
    return {};
}

// A block that is not well-formed is left whole to the decoder: how it
// replaces the bytes it cannot take is its own business.
UnitCounter::Step UnitCounter::walkUtf8(QByteArrayView block, qint64 unitLimit) const
{
    const QByteArrayView whole = block.first(utf8CutPoint(block.data(), block.size()));
    if (unitLimit <= 0 || !isWellFormedUtf8(whole))
        return {};
    const qint64 units = utf16UnitsOfUtf8(whole);
    if (units <= unitLimit)
        return { whole.size(), units };
    qint64 left = unitLimit;
    qsizetype i = utf8SkipUnits(whole, &left);
    const auto *bytes = reinterpret_cast<const uchar *>(whole.data());
    while (left > 0) {
        const uchar lead = bytes[i];
        left -= lead >= 0xF0 ? 2 : 1;
        i += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    }
    return { i, unitLimit - left };
}

// A walker of its own each time: a character the block cuts is not carried
// but left for the next block, which starts with it.
UnitCounter::Step UnitCounter::walkMbcs(QByteArrayView block, qint64 unitLimit) const
{
    if (unitLimit <= 0)
        return {};
    MbcsWalker walker(*m_structure);
    walker.setStopAtReplaced(true);
    (void)walker.walk(block.data(), block.size(), unitLimit);
    return { qsizetype(walker.end()), walker.units() };
}
