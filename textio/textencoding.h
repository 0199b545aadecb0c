#pragma once

#include "tasks/outcome.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include <optional>

class QTextCodec;

// Which step decided an input's encoding, in the order the steps are tried.
enum class EncodingRound {
    Chosen,   // the user named it
    Mark,     // a byte-order mark at byte 0
    Utf8,     // well-formed UTF-8 with at least one non-ASCII byte
    Unicode,  // the zero-byte and code-unit pattern of BOM-less UTF-16/32
    Detector, // uchardet
    Group,    // the parts of one text, detected together as one stream
    None,     // no step gave a name with a codec
    NotText,  // NUL bytes that no Unicode form explains: no text to decode
};

// The encoding an input is read with: the codec, the length of the mark at
// byte 0 that is not text, and the name as the deciding round gave it.
struct TextEncoding
{
    QTextCodec *codec = nullptr;
    int markBytes = 0;
    QString name; // the detector's or user's name; empty when none was found
    EncodingRound round = EncodingRound::None;

    // The name with the round that decided it and, where another codec decodes
    // it, that codec: "BIG5（检测器，按 Big5-HKSCS 解码）".
    QString label() const;
};

// Decides the encoding of an input from its head (at most SampleBytes of it).
// A non-empty `chosen` name overrides every round (its mark is still found).
// Returns -1 for a chosen name without a codec or when the detector fails; a
// head that no round names gives 0 with codec nullptr and round None, a head
// that is no text (too many NUL bytes) round NotText.
int detectEncoding(const QByteArray &head, const QString &chosen, TextEncoding *encoding);

// The encoding of the parts of one text (the numbered parts of a split),
// detected once on their heads read in order as one stream, at most
// SampleBytes of it. Gives 0 with round Group, or with codec nullptr where no
// round names the stream; -1 when the detector fails.
int detectPartsEncoding(const QByteArrayList &heads, TextEncoding *encoding);

// The stream's encoding as one part of it reads with it: the mark of its form
// at the part's byte 0 is skipped, as it is at the stream's. Nullopt where the
// part's head does not decode strictly in it (decodesStrictly()).
std::optional<TextEncoding> partEncoding(const TextEncoding &stream, const QByteArray &head);

// The same for a file: reads its head with the log lines of TextCharset::detectFile.
// A failure when the head cannot be read or detectEncoding() fails.
Valued<TextEncoding> detectFileEncoding(const QString &path, const QString &chosen);

// The failure text for a name without a codec.
inline QString unknownEncodingText(const QString &name)
{
    return QStringLiteral("未知的编码：") + name;
}

// The failure text for an input whose NUL bytes show it is no text.
inline QString notTextText()
{
    return QStringLiteral("不是文本文件：NUL 字节太多，也不是 UTF-16/32。");
}

// The failure text for a head that the detector could not take.
inline QString detectorFailedText()
{
    return QStringLiteral("无法检测文件的编码格式。");
}

// Warnings for text that may be garbled.
inline QString localeFallbackText()
{
    return QStringLiteral("未能识别编码，已按系统区域的编码读取");
}
inline QString replacedText(qsizetype count)
{
    return QStringLiteral("有 %1 处无效字节被替换为 U+FFFD").arg(count);
}

// The names offered where the user picks an encoding, most common first.
QStringList encodingChoices();

// Replacement characters that decoding `bytes` put into `text`: U+FFFD in the
// text less the U+FFFD the bytes held as text.
qsizetype replacementsIn(const QTextCodec *codec, QByteArrayView bytes, QStringView text);
// The same where the text's U+FFFD are counted already (`produced` of them),
// as by the threads that encoded its halves.
qsizetype replacementsAmong(const QTextCodec *codec, QByteArrayView bytes, qsizetype produced);
