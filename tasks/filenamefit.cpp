#include "tasks/filenamefit.h"

#include <QFile>
#include <QList>
#include <QTextBoundaryFinder>

qsizetype fileNameBytes(QStringView name)
{
    return QFile::encodeName(name.toString()).size();
}

QString leadingFit(QStringView text, const std::function<bool(QStringView)> &fits)
{
    if (fits(text))
        return text.toString();
    // The grapheme boundaries after the first, then the longest start that
    // fits among them, by halving.
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), int(text.size()));
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        ends.append(at);
    qsizetype low = 0;   // ends before this index fit
    qsizetype high = ends.size();
    while (low < high) {
        const qsizetype mid = (low + high) / 2;
        if (fits(text.first(ends.at(mid))))
            low = mid + 1;
        else
            high = mid;
    }
    return low == 0 ? QString() : text.first(ends.at(low - 1)).toString();
}
