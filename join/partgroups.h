#pragma once

#include <QList>
#include <QStringList>

// Inputs of a join that are evidently the parts of one split: in one folder,
// named as a split names parts by default (stem "." number of at least two
// digits "." extension, or name "." number for a name without one; see
// partFileName()), with the same stem and extension and consecutive numbers.
// Names from another template (split --name) are not recognised: such a
// template may put anything around the number.
//
// Each group holds the indexes into `paths` of at least two parts, in the
// order of their numbers (the order of the text they were cut from); an input
// in no group is in none of the lists.
QList<QList<int>> splitPartGroups(const QStringList &paths);
