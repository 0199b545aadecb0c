#include "split/splitpaths.h"

#include "tasks/controlcharacters.h"
#include "tasks/filenamefit.h"

#include <charconv>

namespace {
const QString kBackslash = QStringLiteral("\\");
const QString kSlash = QStringLiteral("/");

QString trimLeft(const QString &text, QChar c)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == c)
        ++i;
    return text.mid(i);
}

QString trimRight(const QString &text, QChar c)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == c)
        --n;
    return text.left(n);
}
}

QString trimChars(const QString &text, const QString &set)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && set.contains(text.at(begin)))
        ++begin;
    while (end > begin && set.contains(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString fileNameOf(const QString &path)
{
    const QString trimmed = trimChars(trimChars(path, kBackslash), kSlash);
    const qsizetype i = qMax(trimmed.lastIndexOf(QLatin1Char('/')), trimmed.lastIndexOf(QLatin1Char('\\')));
    if (i < 1)
        return trimmed;
    return trimmed.mid(i + 1);
}

QString baseNameOf(const QString &name)
{
    const qsizetype i = name.lastIndexOf(QLatin1Char('.'));
    if (i < 1)
        return QString();
    return name.left(i);
}

QString suffixOf(const QString &path)
{
    const qsizetype i = path.lastIndexOf(QLatin1Char('.'));
    if (i < 1)
        return QString();
    return path.mid(i + 1);
}

QString joinPath(const QString &dir, const QString &name)
{
#ifdef Q_OS_WIN
    const QString separator = kBackslash;
#else
    const QString separator = kSlash;
#endif
    const QString head = trimRight(trimRight(dir, QLatin1Char('\\')), QLatin1Char('/'));
    const QString tail = trimLeft(trimLeft(name, QLatin1Char('\\')), QLatin1Char('/'));
    return head + separator + tail;
}

namespace {
// What comes before and after the number in the names of a file's parts.
struct NameAround
{
    QString before; // the name up to its last dot, that dot included
    QString after;  // that dot and the extension; empty without one
};

// A name whose only dot is its first character (".bashrc") has no extension,
// like one without a dot: it is its own base, "README.01" and ".bashrc.01",
// whichever way its path is written. The extension is the name's own, never a
// folder's ("vol.2/notes").
NameAround nameAround(const QString &file)
{
    // An input may be named anything the file system takes; its parts are not
    // named with characters that hide or reorder what the name says.
    const QString name = withoutControlOrBidi(fileNameOf(file));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 1)
        return { name + QLatin1Char('.'), QString() };
    return { name.left(dot + 1), name.mid(dot) };
}


}

QString partNumberText(qint64 n, int digits)
{
    QString text = QString::number(n);
    if (text.size() < digits)
        text.prepend(QString(digits - text.size(), QLatin1Char('0')));
    return text;
}

NameParts namePartsOf(const QString &file)
{
    const NameAround around = nameAround(file);
    return { around.before.chopped(1), around.after.mid(1) };
}

namespace {
QString joined(QStringView before, const QString &number, QStringView title, QStringView after)
{
    QString name;
    name.reserve(before.size() + number.size() + title.size() + after.size() + 1);
    name.append(before).append(number);
    if (!title.isEmpty())
        name.append(QLatin1Char('.')).append(title);
    return name.append(after);
}

bool fitsAsName(const QString &name)
{
    return fileNameBytes(name) <= MaxFileNameBytes;
}

// Windows drops dots and spaces at a name's end, and a leading one hides it.
QString trimmedTitle(const QString &title)
{
    return trimChars(title.trimmed(), QStringLiteral(". ")).trimmed();
}

// The part's name, at most MaxFileNameBytes: the title gives way first, then
// the input's own name; the number and the extension stay.
QString fittedName(const NameAround &around, const QString &number, const QString &title)
{
    const QString whole = joined(around.before, number, title, around.after);
    if (fitsAsName(whole))
        return whole;
    const QString shortTitle = trimmedTitle(leadingFit(title, [&](QStringView t) {
        return fitsAsName(joined(around.before, number, t, around.after));
    }));
    if (!shortTitle.isEmpty())
        return joined(around.before, number, shortTitle, around.after);
    const QStringView stem = QStringView(around.before).chopped(1);
    const QString shortStem = leadingFit(stem, [&](QStringView start) {
        return fitsAsName(joined(start.toString() + QLatin1Char('.'), number, QStringView(), around.after));
    });
    return joined(shortStem + QLatin1Char('.'), number, QStringView(), around.after);
}
}

QString partFileName(const QString &file, qint64 n, int digits)
{
    return fittedName(nameAround(file), partNumberText(n, digits), QString());
}

QString partsNamedAfter(const QString &file)
{
    return file == QLatin1String("-") ? QStringLiteral("stdin") : file;
}

PartPaths::PartPaths(const QString &dir, const QString &file, int digits) : m_dir(dir), m_digits(digits)
{
    const NameAround around = nameAround(file);
    m_nameBefore = around.before;
    m_after = around.after;
    m_before = joinPath(dir, around.before);
    m_fixedBytes = fileNameBytes(QString(around.before + around.after));
}

QString PartPaths::path(qint64 n) const
{
    // Asked once a part: the path is put together in one piece of memory.
    char digits[24];
    const qsizetype count = n >= 0 ? std::to_chars(digits, digits + sizeof digits, n).ptr - digits : 0;
    const qsizetype width = qMax<qsizetype>(count, m_digits);
    // Digits take a byte each in every encoding a file system uses for names.
    if (n < 0 || m_fixedBytes + width > MaxFileNameBytes)
        return joinPath(m_dir, fittedName({ m_nameBefore, m_after }, partNumberText(n, m_digits), QString()));
    QString path;
    path.reserve(m_before.size() + width + m_after.size());
    path += m_before;
    for (qsizetype i = count; i < width; ++i)
        path += QLatin1Char('0');
    path.append(QLatin1StringView(digits, count));
    path += m_after;
    return path;
}

QString fitForName(QStringView text)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    QString fit;
    fit.reserve(text.size());
    for (const QChar c : text) {
        if (forbidden.contains(c) || isControlOrBidi(c))
            fit += QLatin1Char('_');
        else
            fit += c;
    }
    return fit;
}

QString partTitle(QStringView text)
{
    QString title = trimmedTitle(fitForName(text));
    if (title.size() > PartTitleUnits)
        title = trimmedTitle(leadingFit(title, [](QStringView t) { return t.size() <= PartTitleUnits; }));
    return title;
}

QString partFileName(const QString &file, qint64 n, const QString &title, int digits)
{
    return fittedName(nameAround(file), partNumberText(n, digits), title);
}
