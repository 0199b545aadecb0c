#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringConverter>

// UTF-32 decoded a unit at a time, without state. Qt's decoder turns a unit
// above U+10FFFF into two unrelated code units (0x80000000 into U+D7C0 U+DC00)
// and lets a surrogate through; here every 4-byte unit that is no Unicode
// scalar value becomes one U+FFFD. So every unit gives one or two code units,
// each unit's bytes can be found again from its text, and parts keep them.
// Bytes short of a unit at the end give one U+FFFD.

// Appends the text of bytes in the given order; returns the code units appended.
qsizetype appendUtf32(QByteArrayView bytes, bool bigEndian, QString *text);

// The same for an input's first bytes in `encoding` (Utf32, Utf32LE or
// Utf32BE). A mark of the form at byte 0 is skipped unless keepMark; "Utf32"
// takes its byte order from that mark, else the machine's. Gives the order
// used and the bytes skipped.
struct Utf32Start
{
    bool bigEndian = false;
    qsizetype markBytes = 0;
};
Utf32Start utf32Start(QByteArrayView bytes, QStringConverter::Encoding encoding, bool keepMark);
