#include "split/splitpaths.h"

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
    QString before;
    QString after;
};

NameAround nameAround(const QString &file)
{
    const QString name = fileNameOf(file);
    // A name without a dot is its own base: "README.01", not a hidden ".01."
    // that every other dotless input in the folder would write too.
    if (!name.contains(QLatin1Char('.')))
        return { name + QLatin1Char('.'), QString() };
    return { baseNameOf(name) + QLatin1Char('.'), QLatin1Char('.') + suffixOf(file) };
}

QString numberText(qint64 n, int digits)
{
    QString text = QString::number(n);
    if (text.size() < digits)
        text.prepend(QString(digits - text.size(), QLatin1Char('0')));
    return text;
}
}

QString partFileName(const QString &file, qint64 n)
{
    const NameAround around = nameAround(file);
    return around.before + numberText(n, 2) + around.after;
}

PartPaths::PartPaths(const QString &dir, const QString &file)
{
    const NameAround around = nameAround(file);
    m_before = joinPath(dir, around.before);
    m_after = around.after;
}

QString PartPaths::path(qint64 n) const
{
    return m_before + numberText(n, 2) + m_after;
}

QString partTitle(QStringView text)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    QString title;
    for (const QChar c : text) {
        if (forbidden.contains(c) || c.category() == QChar::Other_Control)
            title += QLatin1Char('_');
        else
            title += c;
    }
    // Windows drops dots and spaces at a name's end, and a leading one hides it.
    title = trimChars(title.trimmed(), QStringLiteral(". ")).trimmed();
    if (title.size() > PartTitleUnits) {
        qsizetype keep = PartTitleUnits;
        if (title.at(keep - 1).isHighSurrogate())
            --keep;
        title.truncate(keep);
        title = trimChars(title.trimmed(), QStringLiteral(". "));
    }
    return title;
}

QString partFileName(const QString &file, qint64 n, const QString &title)
{
    const NameAround around = nameAround(file);
    QString stem = numberText(n, 3);
    if (!title.isEmpty())
        stem += QLatin1Char('.') + title;
    return around.before + stem + around.after;
}
