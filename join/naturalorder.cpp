/*
 * Compares file names with a numeric collator and falls back to code points and whole paths for
 * ties. folderFiles lists a folder and hands the paths to naturallySorted, which uses one
 * NaturalOrder, and so one collator, for the whole sort.
 */
#include "join/naturalorder.h"

#include <QDir>
#include <QList>

#include <algorithm>
#include <utility>

namespace {
QStringView fileNameIn(const QString &path)
{
    const qsizetype slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    // Without a separator both searches give -1, so the slice starts at 0 and is the whole path.
    // The view points into `path`, which must outlive it.
    return QStringView(path).sliced(slash + 1);
}

QLocale collationLocale()
{
    return QLocale().language() == QLocale::C ? QLocale(QLocale::Chinese, QLocale::China) : QLocale();
}

// The names first, then the paths: ties go by code points.
bool ordered(const QCollator &collator, QStringView nameA, QStringView nameB, const QString &pathA,
             const QString &pathB)
{
    if (const int order = collator.compare(nameA, nameB))
        return order < 0;
    // The collator finds "a.02" and "a.2" equal; here "0" sorts before "2", so "a.02" comes first.
    if (const int order = nameA.compare(nameB))
        return order < 0;
    return pathA < pathB;
}
}

NaturalOrder::NaturalOrder() : m_collator(collationLocale())
{
    m_collator.setNumericMode(true);
}

bool NaturalOrder::operator()(const QString &pathA, const QString &pathB) const
{
    return ordered(m_collator, fileNameIn(pathA), fileNameIn(pathB), pathA, pathB);
}

QStringList naturallySorted(QStringList paths)
{
    const NaturalOrder order;
    std::stable_sort(paths.begin(), paths.end(), order);
    return paths;
}

QStringList folderFiles(const QString &folder)
{
    const QDir dir(folder);
    QStringList paths;
    for (const QString &name : dir.entryList(QDir::Files, QDir::Unsorted))
        paths.append(dir.filePath(name));
    return naturallySorted(paths);
}
