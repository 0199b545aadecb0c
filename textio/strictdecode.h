#pragma once

#include <QByteArray>

class QTextCodec;

// A code point that plain text holds: assigned, and no C0 or C1 control other
// than tab, line feed, form feed and carriage return.
bool isTextCharacter(char32_t c);

// The bytes decode in the codec to plain text only: no invalid or unassigned
// sequence and no character that isTextCharacter() refuses. A character cut
// off at the end of the bytes does not count: a head ends where it ends.
bool decodesStrictly(const QTextCodec *codec, const QByteArray &bytes);

// The codec reads the bytes of ASCII text as ASCII, outside any shift state,
// as the single- and multi-byte legacy encodings and UTF-8 do; the Unicode
// forms of more than one byte and shift-state encodings (ISO-2022, HZ) do not.
bool isAsciiCompatible(const QTextCodec *codec);
