#pragma once

#include <QStringConverter>

#include <optional>

class QTextCodec;

// The codecs of the Unicode encoding forms. The codec registry tells them apart
// only by their MIB numbers; this is the one place that knows those numbers.
// Qt decodes these forms itself, with 64-bit sizes and no ICU converter.
enum class UnicodeForm { None, Utf8, Utf16, Utf32 };

// The form the codec reads and writes; None for every other codec and for null.
UnicodeForm unicodeFormOf(const QTextCodec *codec);
// Qt's converter for the codec's form and byte order; none for other codecs.
std::optional<QStringConverter::Encoding> unicodeEncodingOf(const QTextCodec *codec);
// "UTF-16" or "UTF-32" with no byte order in its name: it reads the order from
// the input's mark and writes in the machine's order.
bool takesOrderFromMark(const QTextCodec *codec);
