#pragma once

#include <QString>

class CutRule;
class SplitSource;

// The text that names a part, read ahead in the source without taking it.
struct PartTitleRead
{
    // White space looked through for a part's title before giving up.
    static constexpr qint64 MaxTitleScan = 4096;

    QString title;
    bool stopped = false; // a stop came before the text told
};

// The first line of part n, which begins at `from`, that holds more than white
// space; the header of part 1 names no part. With the separator in the lower
// part, that is the line its match begins ("第3章 重逢"). Only the part's own
// text names it: the next part's separator or match, where the part ends
// before it, is not its title.
PartTitleRead readPartTitle(SplitSource &source, CutRule &rule, qint64 n, qint64 from, qint64 headerUnits);
