#pragma once

#include <QCollator>
#include <QString>
#include <QStringList>

// Files in the order people read numbered names in: part 2 before part 10,
// part 99 before part 100, by their file names whatever folders they lie in.
//
// QCollator's numeric mode compares the names, in the user's language; the C
// locale's collator is a plain comparison without a numeric mode, so Chinese
// stands in for it there. Names it finds equal ("a.02" and "a.2") go by their
// code points, then by the whole path, so that the order is total.
class NaturalOrder
{
public:
    NaturalOrder();
    // pathA's file before pathB's.
    bool operator()(const QString &pathA, const QString &pathB) const;

private:
    QCollator m_collator;
};

// Paths sorted by their file names in natural order.
QStringList naturallySorted(QStringList paths);

// The regular files directly in `folder` (not the hidden ones), as paths
// beginning with `folder` as given, in natural order.
QStringList folderFiles(const QString &folder);
