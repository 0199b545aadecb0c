// A join from a split's manifest: its parts checked first, and its input
// given back byte for byte where the parts are that input's bytes.
#include "join/textjointask.h"

#include "join/joinoutputfile.h"
#include "join/jointexts.h"
#include "tasks/logitems.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace {
// Bytes copied at a time from a part into the restored file.
constexpr qint64 RestoreBlockBytes = 1 << 20;

bool joinsAsTheyAre(const XCfgTextJoin &settings, const JoinOptions &options)
{
    return !settings.FileHeadAddText && !settings.FileTailAddText && !settings.PartHeadAddText
           && !settings.PartTailAddText && !options.ensureNewline && options.skipLines == 0;
}

Outcome refused(const QString &text)
{
    logitems::failure({ logitems::quoted(text) });
    return Outcome::failure(text);
}
}

// Nothing is written unless every part the manifest lists is as it was
// written, and a restore takes its parts exactly, in order, with nothing added.
Outcome TextJoinTask::checkManifest() const
{
    if (manifest.path.isEmpty())
        return options.restore ? refused(jointexts::restoreNeedsManifest()) : Outcome::success();
    if (options.restore) {
        if (!manifest.exact)
            return refused(jointexts::notExact());
        QStringList paths;
        for (const FileTaskItem &entry : items)
            paths.append(entry.path);
        if (paths != manifest.partPaths())
            return refused(jointexts::restoreNeedsManifest());
        if (!joinsAsTheyAre(settings, options))
            return refused(jointexts::restoreWithTexts());
    }
    return checkSplitManifest(manifest);
}

// The user's choices, and the recorded encoding for the manifest's parts
// where the user chose none: the parts of one text, read as it was split.
QHash<QString, QString> TextJoinTask::chosenEncodings() const
{
    QHash<QString, QString> chosen = inputEncodings;
    for (const ManifestPart &part : manifest.parts) {
        if (!chosen.contains(part.path))
            chosen.insert(part.path, manifest.partEncoding);
    }
    return chosen;
}

// The mark, then every part's bytes, through a temporary file that takes the
// output's name only when the whole has the input's SHA-256 and size.
int TextJoinTask::restoreInput()
{
    if (Outcome files = checkFiles(); !files)
        return setResult(files);
    JoinOutputFile output(settings.EntireFile);
    output.setStandardOutput(options.standardOutput);
    if (!output.open()) {
        logitems::failure({ jointexts::logCannotCreateOutput(), logitems::quoted(settings.EntireFile) });
        return setResult(Outcome::failure(jointexts::cannotCreateOutput(), output.errorString()));
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 size = manifest.byteOrderMark.size();
    hash.addData(manifest.byteOrderMark);
    if (!output.write(manifest.byteOrderMark)) {
        logFailure(jointexts::logWriteFailed(), settings.EntireFile);
        return setResult(Outcome::failure(jointexts::writeFailed(), output.errorString()));
    }
    startProgress();
    for (const FileTaskItem &entry : items) {
        if (stopRequested)
            return stopJoin();
        if (!copyPart(entry, &output, &hash))
            return code;
        size += QFileInfo(entry.path).size();
    }
    if (hash.result().toHex() != manifest.inputSha256 || size != manifest.inputSize) {
        logitems::failure({ jointexts::logRestoreMismatch(), logitems::quoted(settings.EntireFile) });
        return setResult(Outcome::failure(jointexts::restoreMismatch()));
    }
    if (!output.flush() || !output.commit()) {
        logFailure(jointexts::logWriteFailed(), settings.EntireFile);
        return setResult(Outcome::failure(jointexts::writeFailed(), output.errorString()));
    }
    return setResult(Outcome::success());
}

// One part's bytes between its two records; false when the restore cannot go on.
bool TextJoinTask::copyPart(const FileTaskItem &entry, JoinOutputFile *output, QCryptographicHash *hash)
{
    setResult(Outcome::success());
    encoding = manifest.encoding;
    emitItemStarted(entry.item);
    QFile part(entry.path);
    Outcome outcome = part.open(QIODevice::ReadOnly)
        ? Outcome::success()
        : Outcome::failure(jointexts::cannotOpenInput(), part.errorString());
    qint64 done = 0;
    while (outcome) {
        const QByteArray block = part.read(RestoreBlockBytes);
        if (part.error() != QFileDevice::NoError)
            outcome = Outcome::failure(jointexts::readFailed(), part.errorString());
        else if (block.isEmpty())
            break;
        else if (!output->write(block))
            outcome = Outcome::failure(jointexts::writeFailed(), output->errorString());
        hash->addData(block);
        done += block.size();
        reportProgress(m_bytesBefore + done, m_bytesTotal);
    }
    m_bytesBefore += done;
    setResult(outcome);
    emitItemFinished(entry.item);
    encoding.clear();
    if (!outcome)
        logitems::failure({ outcome.message(), logitems::quoted(entry.path) });
    return outcome.ok();
}
