#pragma once

#include <QString>

// Naming of part files. Paths may use "/" or "\" as separators.

// The least digits of a part's number in its name, without a title and with one.
constexpr int DefaultPartDigits = 2;
constexpr int DefaultTitledPartDigits = 3;

// Removes from the start, then from the end, every character that occurs in set.
QString trimChars(const QString &text, const QString &set);
// The last component of path, separators at either end ignored.
QString fileNameOf(const QString &path);
// The name before its last dot; empty when there is no dot or only a leading one.
QString baseNameOf(const QString &name);
// The text after the last dot of the whole path; empty when that dot is at 0 or missing.
QString suffixOf(const QString &path);
// dir + the platform's separator + name, without doubled separators at the seam.
QString joinPath(const QString &dir, const QString &name);
// The name the parts of `file` are named after: standard input ("-") has
// none of its own, and its parts are "stdin.01" and on.
QString partsNamedAfter(const QString &file);
// Name of part n of the input file: base name "." number (`digits` digits at
// least) "." extension; for a name without an extension (no dot, or only a leading
// one: ".bashrc"), the name "." number. Control and bidirectional-formatting
// characters of the input's name become "_". At most MaxFileNameBytes in the file
// system's encoding: a name too long is shortened, the number stays.
QString partFileName(const QString &file, qint64 n, int digits = DefaultPartDigits);

// The paths of a file's parts in a folder, worked out once for them all (a
// split may name hundreds of thousands): path(n) is
// joinPath(dir, partFileName(file, n, digits)).
class PartPaths
{
public:
    PartPaths() = default;
    PartPaths(const QString &dir, const QString &file, int digits = DefaultPartDigits);
    QString path(qint64 n) const;

private:
    QString m_dir;
    QString m_nameBefore; // the name up to the number
    QString m_before;     // the folder, a separator and the name up to the number
    QString m_after;
    qsizetype m_fixedBytes = 0; // the name's bytes besides the number
    int m_digits = DefaultPartDigits;
};

// Longest text a part's name takes from the part, in UTF-16 code units.
constexpr qsizetype PartTitleUnits = 80;
// A text made fit for a file name: the characters no file system accepts
// (\ / : * ? " < > | and control characters) and those of bidirectional
// formatting (isControlOrBidi) become "_", white space and dots
// at either end go, and it is cut at PartTitleUnits where a character ends.
QString partTitle(QStringView text);
// Part n's name with a title: base name "." number (`digits` digits at least) "."
// title "." suffix; without a title, base name "." number "." suffix. The number
// stays, so that names sort and never collide; where the name would pass
// MaxFileNameBytes, the title is shortened where a character ends.
QString partFileName(const QString &file, qint64 n, const QString &title,
                     int digits = DefaultTitledPartDigits);
// A file name's parts for a name template: the name before its last dot, and
// the extension after it (empty without one, as for partFileName).
struct NameParts
{
    QString stem;
    QString ext;
};
NameParts namePartsOf(const QString &file);
// n in decimal, padded with "0" to `digits` digits.
QString partNumberText(qint64 n, int digits);
// A fixed text made fit for a file name: the characters no file system
// accepts become "_", as in partTitle.
QString fitForName(QStringView text);
