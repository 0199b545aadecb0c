#pragma once

#include <QStringView>

// Chapter numbers read as numbers, for the audit and the names.

// A numeral as a whole: Arabic or full-width digits, Chinese numerals (with
// 两, 〇 and the financial forms, simplified or traditional, in any mix) or
// Roman numerals in their usual form. -1 when the text is no such numeral.
qint64 readNumeral(QStringView text);

// The number of a chapter heading such as "第一百二十三章 title" or
// "Chapter XIV: title", blanks around it allowed; -1 when it names none.
qint64 chapterNumber(QStringView heading);
