#pragma once

#include <QString>

// Part names built from a template of fields: {stem} (the input's name before
// its last dot), {n} (the part's number), {ext} (the extension after that dot)
// and {title} (the text that opens the part, when parts are named after it).
namespace partnaming {

// The most digits a part's number may be padded to.
constexpr int MostDigits = 9;

enum class TemplateProblem {
    None,
    NoNumber,      // without {n} two parts would have one name
    UnknownField,  // {something} that is no field
    TitleTwice,    // names could no longer be told apart by their number
    NumberAtTitle, // {n} and {title} with no character but digits between them
};

TemplateProblem checkTemplate(const QString &pattern);

// Part n's name by the template: the number padded to `digits`, the fixed
// text's characters that no file system accepts as "_", and a "." right
// before an empty {ext} or {title} left out. At most MaxFileNameBytes: the
// title gives way first, then the stem, where a character ends.
QString templatedName(const QString &pattern, const QString &file, qint64 n, int digits, const QString &title);

} // namespace partnaming
