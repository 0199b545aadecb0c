#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// The form of a split's manifest, STEM.sha256: what `sha256sum -c` checks
// (one line per part: 64 lowercase hex digits, two spaces, the part's name
// relative to the manifest's folder), and comment lines, which sha256sum
// passes over, that tell what the parts were cut from. UTF-8, LF line ends.
//
//     # textsplit-manifest 1
//     # input: novel.txt
//     # input-size: 1048576
//     # input-sha256: 9f86d0...
//     # encoding: GB18030
//     # part-encoding: GB18030
//     # byte-order-mark: none
//     # exact: yes
//     5e8848...  novel.01.txt
//
// exact: the parts, after the mark, are the input's bytes, so that the input
// can be put together again byte for byte.
namespace manifestformat {
// The manifest of a split of `stem` is named stem + Suffix.
inline QString suffix() { return QStringLiteral(".sha256"); }
// The first line: a file that begins otherwise is no manifest of a split.
inline QByteArray firstLine() { return QByteArrayLiteral("# textsplit-manifest 1"); }

inline QString inputKey() { return QStringLiteral("input"); }
inline QString inputSizeKey() { return QStringLiteral("input-size"); }
inline QString inputSha256Key() { return QStringLiteral("input-sha256"); }
inline QString encodingKey() { return QStringLiteral("encoding"); }
inline QString partEncodingKey() { return QStringLiteral("part-encoding"); }
inline QString markKey() { return QStringLiteral("byte-order-mark"); }
inline QString exactKey() { return QStringLiteral("exact"); }
inline QString none() { return QStringLiteral("none"); }
inline QString yes() { return QStringLiteral("yes"); }
inline QString no() { return QStringLiteral("no"); }

// "# key: value", the value escaped as names are (it may be a file's name).
QByteArray commentLine(const QString &key, const QString &value);
// A comment line's key and value; false for a line that is no such comment.
bool parseComment(QByteArrayView line, QString *key, QString *value);

// A part's line as sha256sum writes it: a name holding a backslash or a line
// feed is written with those escaped and the line begins with a backslash.
QByteArray hashLine(const QByteArray &sha256Hex, const QString &name);
// A part's line: its hash (hex, lowercase) and name; false for a line that is
// not one (sha256sum's binary marker " *" is taken too).
bool parseHashLine(QByteArrayView line, QByteArray *sha256Hex, QString *name);

// A byte-order mark as it is written: its bytes in hex, or "none".
QString markText(const QByteArray &mark);
// And back; false for a text that is neither.
bool parseMark(const QString &text, QByteArray *mark);
}
