#pragma once

#include <QByteArray>

#include <memory>

class QTextCodec;
struct UConverter;

// ICU's converter API behind the library's codecs, used directly where the
// codec objects cannot help: the input byte every decoded code unit came from,
// and parts of shift-state encodings that end back in their initial state.

struct IcuConverterClose
{
    void operator()(UConverter *converter) const;
};
using IcuConverter = std::unique_ptr<UConverter, IcuConverterClose>;

// The ICU converter name of a codec that decodes through ICU, or an empty name
// for the codecs Qt or this program implement themselves (the Unicode forms,
// Latin-1, ISO-8859-16, TSCII, ISCII, VISCII).
QByteArray icuConverterName(const QTextCodec *codec);
// A converter that decodes and encodes exactly as the codec does: unmappable
// text becomes "?", invalid bytes U+FFFD. Null when there is none.
IcuConverter openIcuConverter(const QTextCodec *codec);
// The same by ICU converter name.
IcuConverter openIcuConverter(const QByteArray &name);
// The encoding's bytes depend on a shift state (ISO-2022-*, HZ, UTF-7, SCSU …):
// a range of its bytes is no text on its own.
bool isStatefulEncoding(const QTextCodec *codec);
// Every byte decodes to exactly one UTF-16 code unit (Latin-1, ISO-8859-16, VISCII).
bool isSingleByteCodec(const QTextCodec *codec);
