/*
 * Finds out whether a codec decodes through ICU and opens a matching converter if it does. The
 * name lookup comes first: an empty name becomes a null converter, which the shift-state test
 * takes as the sign to judge by MIB number or name instead. Every opened converter belongs to its
 * caller; the only state kept between calls is one remembered answer per thread.
 */
#include "textio/icuconverter.h"

#include "textio/tablecodec.h"
#include "textio/unicodeform.h"

#include <QTextCodec>

#include <unicode/ucnv.h>

namespace {
// The MIB numbers of the codecs Qt implements itself, besides the Unicode forms.
constexpr int MibLatin1 = 4;
constexpr int MibIso8859_16 = 112;
constexpr int MibTscii = 2107;
}

void IcuConverterClose::operator()(UConverter *converter) const
{
    ucnv_close(converter);
}

QByteArray icuConverterName(const QTextCodec *codec)
{
    if (!codec || unicodeFormOf(codec) != UnicodeForm::None)
        return QByteArray();
    switch (codec->mibEnum()) {
    case MibLatin1:
    case MibIso8859_16:
    case MibTscii:
        return QByteArray();
    default:
        break;
    }
    const QByteArray name = codec->name();
    // Settled before the probe below, so that a name ICU happens to know cannot claim a codec that
    // decodes by other means.
    if (name.startsWith("iscii") || TableCodec::isTableCodec(codec))
        return QByteArray();
    UErrorCode error = U_ZERO_ERROR;
    // Opened only to learn whether ICU accepts the name, then closed at once.
    UConverter *probe = ucnv_open(name.constData(), &error);
    if (U_FAILURE(error) || !probe)
        return QByteArray();
    ucnv_close(probe);
    return name;
}

IcuConverter openIcuConverter(const QTextCodec *codec)
{
    return openIcuConverter(icuConverterName(codec));
}

IcuConverter openIcuConverter(const QByteArray &name)
{
    if (name.isEmpty())
        return IcuConverter();
    UErrorCode error = U_ZERO_ERROR;
    IcuConverter converter(ucnv_open(name.constData(), &error));
    if (U_FAILURE(error))
        return IcuConverter();
    // Affects encoding only: decoding still gives U+FFFD for invalid bytes.
    ucnv_setSubstChars(converter.get(), "?", 1, &error);
    return converter;
}

namespace {
bool opensStateful(const QTextCodec *codec)
{
    const IcuConverter converter = openIcuConverter(codec);
    if (!converter)
        return codec && (codec->mibEnum() == MibTscii || codec->name().startsWith("iscii"));
    // The converter's type decides, not its name: GB18030 is multi-byte yet falls to the default,
    // since its bytes depend on no earlier shift.
    switch (ucnv_getType(converter.get())) {
    case UCNV_EBCDIC_STATEFUL:
    case UCNV_ISO_2022:
    case UCNV_LMBCS_1: case UCNV_LMBCS_2: case UCNV_LMBCS_3: case UCNV_LMBCS_4:
    case UCNV_LMBCS_5: case UCNV_LMBCS_6: case UCNV_LMBCS_8: case UCNV_LMBCS_11:
    case UCNV_LMBCS_16: case UCNV_LMBCS_17: case UCNV_LMBCS_18: case UCNV_LMBCS_19:
    case UCNV_HZ:
    case UCNV_SCSU:
    case UCNV_ISCII:
    case UCNV_UTF7:
    case UCNV_BOCU1:
    case UCNV_IMAP_MAILBOX:
    case UCNV_COMPOUND_TEXT:
        return true;
    default:
        return false;
    }
}
} // namespace

// Asked for every part a split writes; finding out opens a converter. Codecs
// live as long as the program, so the last answer stays good for its codec.
bool isStatefulEncoding(const QTextCodec *codec)
{
    // One pair per thread, so no lock is needed; alternating between two codecs opens a converter
    // on every call.
    thread_local const QTextCodec *lastCodec = nullptr;
    thread_local bool lastAnswer = false;
    if (!codec || codec != lastCodec) {
        lastAnswer = opensStateful(codec);
        lastCodec = codec;
    }
    return lastAnswer;
}

bool isSingleByteCodec(const QTextCodec *codec)
{
    if (!codec)
        return false;
    const int mib = codec->mibEnum();
    return mib == MibLatin1 || mib == MibIso8859_16 || TableCodec::isTableCodec(codec);
}
