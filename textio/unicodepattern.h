#pragma once

#include <QByteArray>

// The round for UTF-16 and UTF-32 without a byte-order mark, which no detector
// of legacy encodings knows. The evidence it needs, after Unicode's own
// definition of the forms (The Unicode Standard, chapter 3.9, D90-D92) and
// ICU's recognisers of them (i18n/csrucode.cpp: a unit of the Latin range
// counts for a form, a NUL against it):
//  - every code unit is valid (surrogates paired, no U+FFFE or U+FFFF) and
//    stands for a character that plain text holds (isTextCharacter()), not a
//    private-use one, except a few C0 and C1 controls (NUL too): at most one
//    unit in a hundred (one in a head of fewer units), and only with the
//    zero bytes below; and
//  - either the zero bytes of its ASCII characters: at least one unit in ten has
//    a zero high byte and a character below U+0100, at least twice as many as
//    units with a zero low byte (U+4E00 and the like);
//  - or, for text with too few of those (CJK prose), its letters are of one
//    script: nine in ten of the units outside the Common script belong to one
//    writing system (Han with kana and bopomofo, or Hangul, or one other script).
// Read two bytes at a time, 8-bit text has no zero bytes, and pairs of ASCII
// letters fall on the Han block: the second rule alone can pass it. So the
// caller lets an 8-bit answer that decodes the head strictly win over a form
// found without zero bytes (decodesStrictly()).
enum class UnicodeEvidence {
    None,
    ZeroBytes, // the zero bytes of ASCII characters
    Script,    // valid units of one script, no zero bytes to show for it
};

struct UnicodePattern
{
    const char *name = nullptr; // "UTF-16LE" … "UTF-32BE"; null when none fits
    UnicodeEvidence evidence = UnicodeEvidence::None;
};

// The form whose pattern the head shows in one byte order only. UTF-32 first:
// its text is also a valid run of UTF-16 units.
UnicodePattern unicodePattern(const QByteArray &head);

// For a UTF-16 or UTF-32 named without a byte order (unitBytes 2 or 4) and a
// head without a mark: the order the head's pattern shows, else the order of
// the zero bytes, else big-endian as RFC 2781 (section 4.3) says. True for
// big-endian.
bool bigEndianFor(const QByteArray &head, int unitBytes);
