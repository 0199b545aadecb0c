/*
 * Writes and reads the lines of a manifest, one at a time and without keeping state. The writers
 * end a line with a line feed, while the parsers compare the whole of what they are given, so they
 * expect it without one. Parsers return false for a line of another form, which lets a caller try
 * one after the other.
 */
#include "split/manifestformat.h"

namespace manifestformat {

namespace {
// GNU sha256sum's escapes: a backslash and a line feed.
QByteArray escaped(const QByteArray &name, bool *any)
{
    QByteArray out;
    out.reserve(name.size());
    *any = false;
    for (const char c : name) {
        if (c == '\\') {
            out += "\\\\";
            *any = true;
        } else if (c == '\n') {
            out += "\\n";
            *any = true;
        } else {
            out += c;
        }
    }
    return out;
}

bool unescaped(QByteArrayView text, QByteArray *out)
{
    out->clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != '\\') {
            out->append(text.at(i));
            continue;
        }
        // A backslash as the last byte has nothing to escape, so the text is refused.
        if (++i == text.size())
            return false;
        if (text.at(i) == '\\')
            out->append('\\');
        else if (text.at(i) == 'n')
            out->append('\n');
        else
            return false;
    }
    return true;
}

bool isLowerHex(QByteArrayView text)
{
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

constexpr qsizetype Sha256HexDigits = 64;
}

QByteArray commentLine(const QString &key, const QString &value)
{
    bool any = false;
    return "# " + key.toUtf8() + ": " + escaped(value.toUtf8(), &any) + '\n';
}

bool parseComment(QByteArrayView line, QString *key, QString *value)
{
    if (!line.startsWith("# "))
        return false;
    line = line.sliced(2);
    // The first colon and space divide the line, so a value may contain more of them, but a key
    // may not. The manifest's first line has none and is refused here.
    const qsizetype colon = line.indexOf(": ");
    if (colon <= 0)
        return false;
    QByteArray text;
    if (!unescaped(line.sliced(colon + 2), &text))
        return false;
    *key = QString::fromUtf8(line.first(colon));
    *value = QString::fromUtf8(text);
    return true;
}

QByteArray hashLine(const QByteArray &sha256Hex, const QString &name)
{
    bool any = false;
    const QByteArray written = escaped(name.toUtf8(), &any);
    // The mark at the front depends on the name: a\b is written as a\\b and puts a backslash
    // before the hash, while a plain name leaves the line starting with the hash.
    return (any ? "\\" : "") + sha256Hex + "  " + written + '\n';
}

bool parseHashLine(QByteArrayView line, QByteArray *sha256Hex, QString *name)
{
    const bool escapes = line.startsWith('\\');
    if (escapes)
        line = line.sliced(1);
    // 67 bytes at least: 64 digits, two for the gap and one for the name. This also keeps the
    // slices below in range.
    if (line.size() < Sha256HexDigits + 3 || !isLowerHex(line.first(Sha256HexDigits)))
        return false;
    const QByteArrayView gap = line.sliced(Sha256HexDigits, 2);
    if (gap != "  " && gap != " *")
        return false;
    QByteArray bytes = line.sliced(Sha256HexDigits + 2).toByteArray();
    if (escapes && !unescaped(QByteArrayView(bytes), &bytes))
        return false;
    *sha256Hex = line.first(Sha256HexDigits).toByteArray();
    *name = QString::fromUtf8(bytes);
    return true;
}

QString markText(const QByteArray &mark)
{
    return mark.isEmpty() ? none() : QString::fromLatin1(mark.toHex());
}

bool parseMark(const QString &text, QByteArray *mark)
{
    if (text == none()) {
        mark->clear();
        return true;
    }
    const QByteArray hex = text.toLatin1();
    // isLowerHex() accepts an empty text and fromHex() skips characters that are not hex digits,
    // so both are ruled out before converting. "efbbbf" gives three bytes; "efb" is refused.
    if (hex.isEmpty() || hex.size() % 2 != 0 || !isLowerHex(hex))
        return false;
    *mark = QByteArray::fromHex(hex);
    return true;
}

} // namespace manifestformat
