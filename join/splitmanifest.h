#pragma once

#include "tasks/outcome.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One part a manifest lists.
struct ManifestPart
{
    QString path;      // absolute
    QByteArray sha256; // hex, lowercase
};

// A split's manifest as read back (split/manifestformat.h): the parts in the
// order of the split, and what the split knew of its input.
struct SplitManifest
{
    QString path; // the manifest itself, absolute
    QString stem; // its name before ".sha256": the parts' names begin with it
    QList<ManifestPart> parts;
    QString inputName;
    qint64 inputSize = -1;
    QByteArray inputSha256; // hex, lowercase
    QString encoding;       // the codec the input was read with
    QString partEncoding;   // the codec the parts are written in: they are read with it
    QByteArray byteOrderMark; // the input's, not in any part; empty: none
    bool exact = false;       // the parts, after the mark, are the input's bytes

    QStringList partPaths() const;
};

// A file named STEM.sha256 whose first line is a split manifest's.
bool isSplitManifest(const QString &path);
// The one manifest in `folder`: its path, an empty one when there is none,
// a failure naming them when there are several.
Valued<QString> findSplitManifest(const QString &folder);
// Reads the manifest at `path`: a failure when it cannot be read or is not one.
Valued<SplitManifest> readSplitManifest(const QString &path);
// Every listed part is there with the bytes it was written with, and the
// folder holds no unlisted file named like a part of the same stem
// (STEM.NUMBER, then anything, ending as the listed parts end). A failure
// names every part that is missing, changed or extra.
Outcome checkSplitManifest(const SplitManifest &manifest);
