#pragma once

#include <QChar>
#include <QString>

// Characters that change how a name reads without being seen: C0 and C1
// controls (a line feed, a tab, an escape), the line and paragraph separators,
// and the marks, embeddings, overrides and isolates of bidirectional text
// (U+202E shows "evil\u202Etxt.exe" as "evilexe.txt"). They never go into a
// file name the program makes, nor unescaped into a listing a script reads.
inline bool isControlOrBidi(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x061C || u == 0x200E || u == 0x200F
           || (u >= 0x2028 && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// The text with each such character as "_", as names made from it show it.
inline QString withoutControlOrBidi(QString text)
{
    for (QChar &c : text) {
        if (isControlOrBidi(c))
            c = QLatin1Char('_');
    }
    return text;
}
