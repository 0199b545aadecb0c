#pragma once

#include <QString>
#include <QStringList>

// Inputs of a join in the order people read numbered names in: part 2 before
// part 10, part 99 before part 100.
//
// QCollator's numeric mode compares the names, in one locale everywhere (the
// C locale's collator has no numeric mode), so that the order does not hang
// on the environment; names it finds equal ("a.02" and "a.2") go by their
// code points, then by the whole path.

// Paths sorted by their file names in that order.
QStringList naturallySorted(QStringList paths);

// The regular files directly in `folder` (not the hidden ones), as paths
// beginning with `folder` as given, in that order.
QStringList folderFiles(const QString &folder);
