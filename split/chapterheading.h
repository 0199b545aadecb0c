#pragma once

#include <QString>

// Chapter headings of novels as an expression for the expression way, cut
// with the heading in the lower part: each part begins at the start of its
// heading's line, indentation included.
//
// A heading is a whole line that, without the blanks around it, holds at most
// maxLength characters and begins with one of:
// 第 + a number (Arabic, full-width, Chinese or financial numerals) + one of
// 章回节節卷集部篇话話幕; 序章 序言 序 楔子 引子 前言 尾声 尾聲 后记 後記 番外篇
// 番外, then a blank, a mark, a number or the line's end; "Chapter" or
// "CHAPTER", blanks, an Arabic or Roman number and no letter or digit after
// it. A title may follow. A heading preceded by nothing but blank lines
// does not cut: such lines are no part of their own.
//
// A numbered line whose unit word reads on as a sentence is prose, not a
// heading. That is the case when the unit is followed directly (no blank or
// mark between) by
// - a character that makes one word with it: 节课, 回合, 回头, 话说, 部分,
//   的 after any unit ... (the table in chapterheading.cpp), or
// - a letter, and then anywhere in the line a stop or clause mark
//   (。，；：、…), or a ！ or ？ with more words after it; or
// - a word that makes the unit a subject (是 里 中 也 就 讲 写 说 ...), and
//   then anywhere in the line a ！ or ？.
// A title set off by a blank or a mark is a title whatever it says
// (第三章 我说。), and so is a title glued to the unit without those marks
// (第1章重生, 第十章谁是凶手？).
namespace chapterheading {
constexpr int DefaultMaxLength = 40;
// Longer lines are prose, whatever they begin with.
constexpr int MostMaxLength = 1000;

// maxLength is taken within 1 and MostMaxLength.
QString expression(int maxLength = DefaultMaxLength);
// The maxLength of an expression that expression() or previousExpression()
// made, or 0 for any other.
int maxLengthOf(const QString &pattern);
// The expression the previous release made, as settings saved by it hold it.
QString previousExpression(int maxLength = DefaultMaxLength);
// The chapter expression a pattern stands for today: a chapter expression of
// the previous release reads as expression(); any other pattern is itself.
QString upToDate(const QString &pattern);
// One heading line alone (its terminator left out), blanks before it allowed.
QString lineExpression(int maxLength = DefaultMaxLength);

// Blanks that indent or pad a heading, and that make a line blank: spaces and
// tabs of every width, form feed, and the zero-width and no-break characters
// (U+00A0, U+200B, U+2060, U+FEFF ...) that editors and web pages leave.
bool isBlank(QChar c);
}
