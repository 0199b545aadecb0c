/*
 * Finds a split's manifest, parses it and compares the part files with it. findSplitManifest picks
 * candidates by name and lets isSplitManifest look at their first line; readSplitManifest fills a
 * SplitManifest line by line through takeLines. Reading does not open the parts, so whether they
 * are present and unchanged is known only after checkSplitManifest has hashed them and searched
 * the folder for unlisted ones.
 */
#include "join/splitmanifest.h"

#include "join/jointexts.h"
#include "split/manifestformat.h"
#include "tasks/logitems.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {
// Cuts the suffix off by length without looking at it, so the name must have passed
// namedAsManifest first, as it has in readSplitManifest.
QString stemOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    return name.chopped(manifestformat::suffix().size());
}

// A name that is nothing but the suffix is refused, since its stem would be empty.
bool namedAsManifest(const QString &path)
{
    return QFileInfo(path).fileName().endsWith(manifestformat::suffix())
           && QFileInfo(path).fileName().size() > manifestformat::suffix().size();
}

// One comment line's value into the manifest; false for a value that is not one.
bool takeComment(const QString &key, const QString &value, SplitManifest *manifest)
{
    using namespace manifestformat;
    // Stays true for a key that matches none below, so an unknown comment is passed over rather
    // than making the manifest invalid. Only a bad size or mark fails; any value of the exact key
    // other than yes() counts as false.
    bool ok = true;
    if (key == inputKey())
        manifest->inputName = value;
    else if (key == inputSizeKey())
        manifest->inputSize = value.toLongLong(&ok);
    else if (key == inputSha256Key())
        manifest->inputSha256 = value.toLatin1();
    else if (key == encodingKey())
        manifest->encoding = value;
    else if (key == partEncodingKey())
        manifest->partEncoding = value;
    else if (key == markKey())
        ok = parseMark(value, &manifest->byteOrderMark);
    else if (key == exactKey())
        manifest->exact = value == yes();
    return ok;
}

// Lines after the first: comments, part lines and nothing else (an empty
// last line aside). The number of the first line that is neither, or 0.
qsizetype takeLines(const QList<QByteArray> &lines, SplitManifest *manifest)
{
    // Part names are resolved against the manifest's own folder, not the current directory, so the
    // manifest and its parts can be moved together.
    const QDir folder = QFileInfo(manifest->path).absoluteDir();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        // Text ending in a line feed splits into one more, empty item; only that last one is let
        // through here.
        if (line.isEmpty() && i == lines.size() - 1)
            break;
        QString key, value, name;
        QByteArray sha256;
        if (manifestformat::parseComment(line, &key, &value)) {
            if (!takeComment(key, value, manifest))
                return i + 1;
        } else if (manifestformat::parseHashLine(line, &sha256, &name)) {
            manifest->parts.append({ QDir::cleanPath(folder.absoluteFilePath(name)), sha256 });
        } else if (!line.startsWith('#')) {
            // A line beginning with # that parseComment does not take is ignored, not reported.
            return i + 1;
        }
    }
    // Done after the loop, so the two encoding comments may come in either order.
    if (manifest->partEncoding.isEmpty())
        manifest->partEncoding = manifest->encoding;
    return 0;
}

Valued<QByteArray> sha256Of(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the device to its end piece by piece, so a large part is not held in memory
    // whole. The error is checked afterwards as well, so that a hash of a partly read file is not
    // returned.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file) || file.error() != QFileDevice::NoError)
        return Outcome::failure(file.errorString());
    return hash.result().toHex();
}

// How the listed parts' names end after their number, where they all end alike.
QString commonEnding(const SplitManifest &manifest)
{
    // "a.01.txt" and "a.02.txt" give ".txt". For "a.01" and "a.02" the suffixes are the numbers
    // themselves and differ, so the ending is empty.
    QString ending;
    for (qsizetype i = 0; i < manifest.parts.size(); ++i) {
        const QString suffix = QFileInfo(manifest.parts.at(i).path).suffix();
        const QString end = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
        if (i == 0)
            ending = end;
        else if (end != ending)
            return QString();
    }
    return ending;
}

// Files of the manifest's folder named like its parts and not listed.
QStringList unlistedParts(const SplitManifest &manifest)
{
    const QFileInfo self(manifest.path);
    const QString ending = commonEnding(manifest);
    // With stem "a" and ending ".txt" this matches "a.03.txt" and "a.03.more.txt" but not "a.txt",
    // which has no number. Both pieces are escaped so that dots or brackets in a file name stand
    // for themselves.
    const QRegularExpression partName(QStringLiteral("^%1\\.[0-9]+(\\..*)?%2$")
                                          .arg(QRegularExpression::escape(manifest.stem),
                                               QRegularExpression::escape(ending)),
                                      QRegularExpression::DotMatchesEverythingOption);
    QSet<QString> listed;
    for (const ManifestPart &part : manifest.parts)
        listed.insert(QFileInfo(part.path).absoluteFilePath());
    QStringList extra;
    const QDir folder = self.absoluteDir();
    // Hidden and system files are listed too, so that an extra part is reported even when a folder
    // view would not show it.
    for (const QFileInfo &file : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (partName.match(file.fileName()).hasMatch() && !listed.contains(file.absoluteFilePath()))
            extra.append(file.absoluteFilePath());
    }
    return extra;
}

void logProblem(const QString &path, const QString &problem)
{
    logitems::failure({ jointexts::logPartMismatch(), logitems::quoted(path), logitems::quoted(problem) });
}
} // namespace

QStringList SplitManifest::partPaths() const
{
    QStringList paths;
    for (const ManifestPart &part : parts)
        paths.append(part.path);
    return paths;
}

bool isSplitManifest(const QString &path)
{
    if (!namedAsManifest(path) || !QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray first = manifestformat::firstLine();
    // Reads one byte more than the expected line, so that the line feed must follow at once: a
    // longer first line that merely begins the same is refused, and a big file is not read
    // through.
    const QByteArray head = file.read(first.size() + 1);
    return head == first + '\n';
}

Valued<QString> findSplitManifest(const QString &folder)
{
    QStringList found;
    for (const QFileInfo &file : QDir(folder).entryInfoList({ QLatin1Char('*') + manifestformat::suffix() },
                                                             QDir::Files | QDir::Hidden, QDir::Name)) {
        // Other files with the same suffix, such as ordinary checksum lists, are passed over here
        // and do not count towards several manifests.
        if (isSplitManifest(file.absoluteFilePath()))
            found.append(file.absoluteFilePath());
    }
    if (found.size() > 1)
        return Outcome::failure(jointexts::severalManifests(found));
    // Finding none is a success with an empty path, so callers have to test the value as well as
    // the outcome.
    return found.isEmpty() ? QString() : found.constFirst();
}

Valued<SplitManifest> readSplitManifest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Outcome::failure(jointexts::cannotReadManifest(), file.errorString());
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Outcome::failure(jointexts::cannotReadManifest(), file.errorString());
    const QList<QByteArray> lines = text.split('\n');
    // split() gives at least one item even for an empty file, so constFirst() has something to
    // return. The name is checked before stemOf() relies on it.
    if (!namedAsManifest(path) || lines.constFirst() != manifestformat::firstLine())
        return Outcome::failure(jointexts::badManifest(1));
    SplitManifest manifest;
    manifest.path = QFileInfo(path).absoluteFilePath();
    manifest.stem = stemOf(path);
    if (const qsizetype bad = takeLines(lines, &manifest); bad > 0)
        return Outcome::failure(jointexts::badManifest(bad));
    return manifest;
}

// Goes through every part instead of stopping at the first problem, so that the user gets the
// whole list at once.
Outcome checkSplitManifest(const SplitManifest &manifest)
{
    QStringList problems;
    for (const ManifestPart &part : manifest.parts) {
        const QString shown = QDir::toNativeSeparators(part.path);
        // Anything that is not a regular file, such as a folder of that name, counts as missing
        // and is not hashed.
        if (!QFileInfo(part.path).isFile()) {
            problems.append(jointexts::partMissing(shown));
            continue;
        }
        const Valued<QByteArray> sha256 = sha256Of(part.path);
        if (!sha256)
            problems.append(jointexts::partUnreadable(shown));
        else if (sha256.value() != part.sha256)
            problems.append(jointexts::partChanged(shown));
    }
    for (const QString &extra : unlistedParts(manifest))
        problems.append(jointexts::partExtra(QDir::toNativeSeparators(extra)));
    if (problems.isEmpty()) {
        logitems::info({ jointexts::logManifestChecked(), logitems::quoted(manifest.path) });
        return Outcome::success();
    }
    // The log gets one line for each problem, while the returned failure holds them all in one
    // text.
    for (const QString &problem : problems)
        logProblem(manifest.path, problem);
    return Outcome::failure(jointexts::partsMismatch(problems));
}
