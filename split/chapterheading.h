#pragma once

#include <QString>

// Chapter headings of novels as an expression for the expression way, cut
// with the heading in the lower part: each part begins at the start of its
// heading's line, indentation included.
//
// A heading is a whole line that, without the blanks (space, tab, U+3000)
// around it, holds at most maxLength characters and begins with one of:
// 第 + a number (Arabic, full-width, Chinese or financial numerals) + one of
// 章回节節卷集部篇话話幕; 序章 序言 序 楔子 引子 前言 尾声 尾聲 后记 後記 番外篇
// 番外, then a blank, a mark, a number or the line's end; "Chapter" or
// "CHAPTER", blanks, an Arabic or Roman number and no letter or digit after
// it. A title may follow. A heading preceded by nothing but blank lines
// does not cut: such lines are no part of their own.
namespace chapterheading {
constexpr int DefaultMaxLength = 40;
// Longer lines are prose, whatever they begin with.
constexpr int MostMaxLength = 1000;

// maxLength is taken within 1 and MostMaxLength.
QString expression(int maxLength = DefaultMaxLength);
// The maxLength of an expression that expression() made, or 0 for any other.
int maxLengthOf(const QString &pattern);
// One heading line alone (its terminator left out), blanks before it allowed.
QString lineExpression(int maxLength = DefaultMaxLength);
}
