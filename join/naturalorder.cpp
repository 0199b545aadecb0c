#include "join/naturalorder.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>

#include <QList>

#include <algorithm>
#include <utility>

namespace {
QCollator numericCollator()
{
    QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    collator.setNumericMode(true);
    return collator;
}
}

QStringList naturallySorted(QStringList paths)
{
    const QCollator collator = numericCollator();
    QList<std::pair<QString, QString>> named; // name, path
    named.reserve(paths.size());
    for (const QString &path : paths)
        named.append({ QFileInfo(path).fileName(), path });
    std::sort(named.begin(), named.end(), [&](const auto &a, const auto &b) {
        if (const int order = collator.compare(a.first, b.first))
            return order < 0;
        if (const int order = a.first.compare(b.first))
            return order < 0;
        return a.second < b.second;
    });
    for (qsizetype i = 0; i < named.size(); ++i)
        paths[i] = named.at(i).second;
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
