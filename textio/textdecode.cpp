/*
 * Decodes whole inputs and picks the codec for writing text back. UTF-32 goes through
 * appendUtf32(), the other Unicode forms through QStringDecoder, and the rest through the codec
 * itself, in pieces when the input is long.
 */
#include "textio/textdecode.h"

#include "textio/unicodeform.h"
#include "textio/utf32text.h"

#include <QStringDecoder>
#include <QTextCodec>

#include <climits>
#include <memory>

QString decodeText(const QTextCodec *codec, const QByteArray &bytes, qsizetype pieceBytes)
{
    // Qt's own decoders take 64-bit sizes and decode exactly as the codecs of the
    // same name do (mark consumed, same replacement characters).
    if (unicodeFormOf(codec) == UnicodeForm::Utf32) {
        const Utf32Start start = utf32Start(bytes, *unicodeEncodingOf(codec), false);
        QString text;
        appendUtf32(QByteArrayView(bytes).sliced(start.markBytes), start.bigEndian, &text);
        return text;
    }
    if (const auto form = unicodeEncodingOf(codec)) {
        QStringDecoder decoder(*form, QStringConverter::Flag::Stateless);
        return decoder.decode(bytes);
    }
    // Zero or less means the largest piece the API can count; a larger value would not fit the int
    // cast below.
    if (pieceBytes <= 0)
        pieceBytes = INT_MAX;
    if (bytes.size() <= pieceBytes)
        return codec->toUnicode(bytes);
    // The codec API counts in int: larger inputs go through one stateful decoder.
    std::unique_ptr<QTextDecoder> decoder(codec->makeDecoder());
    QString text;
    // With pieceBytes 4, ten bytes go in as 4, 4 and 2. The decoder's state completes a character
    // split between two pieces.
    for (qsizetype at = 0; at < bytes.size(); at += pieceBytes) {
        const qsizetype n = qMin(pieceBytes, bytes.size() - at);
        text += decoder->toUnicode(bytes.constData() + at, int(n));
    }
    return text;
}

QTextCodec *codecForWriting(QTextCodec *codec, const QByteArray &bytes)
{
    if (!codec)
        return nullptr;
    const auto form = unicodeEncodingOf(codec);
    if (form == QStringConverter::Utf16) {
        if (bytes.startsWith("\xFE\xFF"))
            return QTextCodec::codecForName("UTF-16BE");
        if (bytes.startsWith("\xFF\xFE"))
            return QTextCodec::codecForName("UTF-16LE");
    } else if (form == QStringConverter::Utf32) {
        // The length is given because the mark holds NULs: read as a C string it would be empty,
        // and every input starts with that.
        if (bytes.startsWith(QByteArray("\x00\x00\xFE\xFF", 4)))
            return QTextCodec::codecForName("UTF-32BE");
        if (bytes.startsWith(QByteArray("\xFF\xFE\x00\x00", 4)))
            return QTextCodec::codecForName("UTF-32LE");
    }
    return codec;
}
