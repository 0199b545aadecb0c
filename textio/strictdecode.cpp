/*
 * Judges bytes by decoding them: a decoder error, a U+FFFD the input did not itself spell out, or
 * a character outside plain text each refuses them. A separate probe tells whether a codec reads
 * ASCII bytes as ASCII. A null codec fails both tests.
 */
#include "textio/strictdecode.h"

#include "textio/icuconverter.h"
#include "textio/textencoding.h"
#include "textio/unicodeform.h"

#include <QStringDecoder>
#include <QTextCodec>

#include <climits>

bool isTextCharacter(char32_t c)
{
    if (c < 0x20)
        return c == '\t' || c == '\n' || c == '\f' || c == '\r';
    if (c >= 0x7F && c <= 0x9F)
        return false;
    return QChar::category(c) != QChar::Other_NotAssigned && QChar::category(c) != QChar::Other_Surrogate;
}

bool decodesStrictly(const QTextCodec *codec, const QByteArray &bytes)
{
    if (!codec)
        return false;
    QString text;
    if (const auto form = unicodeEncodingOf(codec)) {
        // Qt's own decoders: one that is still inside a character at the end
        // holds it back instead of reporting it.
        QStringDecoder decoder(*form, QStringConverter::Flag::Stateless);
        text = decoder.decode(bytes);
        if (decoder.hasError())
            return false;
    } else {
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        text = codec->toUnicode(bytes.constData(), int(qMin<qsizetype>(bytes.size(), INT_MAX)), &state);
        if (state.invalidChars > 0)
            return false;
    }
    // IcuNamedCodec does not count invalid bytes in the state, so its malformed input shows only
    // as U+FFFD in the text.
    if (replacementsIn(codec, bytes, text) > 0)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        // A pair is judged as one code point: D83D DE00 becomes U+1F600. A lone half stays as it
        // is and is refused as a surrogate.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (!isTextCharacter(c))
            return false;
    }
    return true;
}

bool isAsciiCompatible(const QTextCodec *codec)
{
    if (!codec)
        return false;
    const UnicodeForm form = unicodeFormOf(codec);
    if (form == UnicodeForm::Utf8)
        return true;
    // The probe below holds no ESC, so an ISO-2022 codec could pass it in its initial state;
    // stateful encodings are therefore refused first.
    if (form != UnicodeForm::None || isStatefulEncoding(codec))
        return false;
    QByteArray ascii("\t\n\r");
    for (char c = 0x20; c < 0x7F; ++c)
        ascii.append(c);
    return codec->toUnicode(ascii) == QLatin1String(ascii);
}
