// The split's manifest: set up before the first part, written after the last.
#include "split/textsplitengine.h"

#include "settings/splitchoices.h"
#include "split/manifestformat.h"
#include "split/manifestwriter.h"
#include "split/partsink.h"
#include "split/pipedinput.h"
#include "split/splitpaths.h"
#include "split/splittexts.h"
#include "tasks/controlcharacters.h"
#include "tasks/logitems.h"
#include "textio/codeclookup.h"
#include "textio/icuconverter.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

namespace {
// Where the parts cannot give the input's hash, it is read for it.
Valued<QByteArray> fileSha256(const QString &path)
{
    // The hash takes the file in blocks to its end, so a large input never sits in memory whole.
    // The error is checked as well, because a read that breaks off must not yield the hash of a
    // shorter file.
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file) || file.error() != QFileDevice::NoError)
        return Outcome::failure(splittexts::cannotReadForManifest(), file.errorString());
    return hash.result().toHex();
}

// A switch that is on with an empty text changes no byte of the parts, so it does not count
// against exactness.
bool addsText(bool on, const QString &text)
{
    return on && !text.isEmpty();
}
}

QString TextSplitEngine::manifestPath() const
{
    // Named as the parts are: no control or bidirectional-formatting character.
    const QString stem = withoutControlOrBidi(namePartsOf(partsNamedAfter(settings.File)).stem);
    // Worked out afresh from the settings by prepareManifest() and again by writeManifest(), so
    // File and Path must stay as they are between the two, or the file checked is not the one
    // written.
    return joinPath(settings.Path, stem + manifestformat::suffix());
}

// A manifest is never written over the input itself.
Outcome TextSplitEngine::prepareManifest()
{
    // An empty m_manifest is how writeManifest() knows that none is wanted, so one left from an
    // earlier run has to go first.
    m_manifest.reset();
    if (!options.manifest || options.measureOnly)
        return Outcome::success();
    const bool piped = PipedInput::names(settings.File);
    const QFileInfo manifest(manifestPath());
    // The comparison is of files, not of spellings, so another path to the input is caught too.
    // Existence is tested first because QFileInfo leaves equality undefined for files that do not
    // exist.
    if (!piped && manifest.exists() && manifest == QFileInfo(settings.File))
        return Outcome::failure(splittexts::manifestIsSource());
    // Standard input cannot be read a second time for its hash, so hashing is turned on here,
    // ahead of the first part.
    if (piped)
        m_source.hashStandardInput();
    m_manifest = std::make_unique<ManifestWriter>();
    return Outcome::success();
}

// Nothing is added to the parts, left out of them or encoded again: they can
// be the input's bytes after its mark (checked against the input at the end).
bool TextSplitEngine::partsMayBeExact() const
{
    // The separator's place counts only for these two ways; a split by size may still carry
    // SeparatorDropped in its settings and lose nothing.
    const bool separatorWay =
        settings.SplitWay == SplitBySeparateString || settings.SplitWay == SplitBySeparateRegex;
    return !addsText(settings.PartHeadAddText, settings.PartHeadText)
           && !addsText(settings.PartTailAddText, settings.PartTailText) && options.repeatHeaderLines == 0
           && options.filter.isEmpty() && options.outputEncoding.isEmpty() && !isStatefulEncoding(m_source.writer())
           && !(separatorWay && settings.SeparateStringPlace == SeparatorDropped);
}

int TextSplitEngine::writeManifest()
{
    // Gives 0 when no manifest is wanted or a stop came, and the earlier failure's code when the
    // split itself failed.
    if (!m_manifest || stopRequested || !m_outcome.ok())
        return m_outcome.code();
    ManifestInput input;
    const bool piped = PipedInput::names(settings.File);
    input.name = piped ? settings.File : fileNameOf(settings.File);
    input.encoding = QString::fromLatin1(m_source.writer()->name());
    // With no codec found for the name, the parts are recorded under the input's encoding.
    QTextCodec *parts = options.outputEncoding.isEmpty() ? nullptr : codecForCharsetName(options.outputEncoding);
    input.partEncoding = parts ? QString::fromLatin1(parts->name()) : input.encoding;
    input.mark = m_source.mark();
    const bool mayBeExact = partsMayBeExact();
    if (piped) {
        input.size = m_source.standardInput().bytesTaken();
        input.sha256 = m_source.standardInput().sha256();
        input.exact = mayBeExact && m_manifest->wholeSize() == input.size
                      && m_manifest->wholeSha256() == input.sha256;
    } else {
        input.size = m_source.size();
        // When the sizes agree and nothing in the options rules it out, the parts' joint hash is
        // used and the file is not read again; otherwise fileSha256() reads it through.
        input.exact = mayBeExact && m_manifest->wholeSize() == input.size;
        const Valued<QByteArray> read = input.exact ? Valued<QByteArray>(m_manifest->wholeSha256())
                                                    : fileSha256(settings.File);
        if (!read)
            return fail(read.outcome());
        input.sha256 = read.value();
    }
    const QString path = manifestPath();
    if (!input.exact)
        logitems::info({ splittexts::logManifestNotExact(), logitems::quoted(path) });
    // The failure names the manifest's path, since fail() would name the input by default.
    if (Outcome written = m_manifest->write(path, input); !written)
        return fail(written, path);
    logitems::info({ splittexts::logManifestWritten(), logitems::quoted(path) });
    return 0;
}
