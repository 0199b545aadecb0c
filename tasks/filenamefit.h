#pragma once

#include <QString>
#include <QStringView>

#include <functional>

// The longest file name that common file systems take (ext4, XFS, Btrfs, APFS),
// in bytes of the name as the file system stores it.
constexpr qsizetype MaxFileNameBytes = 255;

// The bytes of a file name in the file system's encoding (QFile::encodeName).
qsizetype fileNameBytes(QStringView name);

// The longest start of text that fits, cut where a character as the user sees
// it ends (a grapheme cluster: never inside a surrogate pair, an emoji sequence
// or a letter and its marks). `fits` must hold for every start of a start that
// holds it. Empty when not even the first character fits.
QString leadingFit(QStringView text, const std::function<bool(QStringView)> &fits);
