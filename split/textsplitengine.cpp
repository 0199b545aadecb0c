#include "split/textsplitengine.h"

#include "settings/splitchoices.h"
#include "split/cutrule.h"
#include "split/manifestwriter.h"
#include "split/partnaming.h"
#include "split/partsink.h"
#include "split/pipedinput.h"
#include "split/parttitle.h"
#include "split/splitreport.h"
#include "split/splittexts.h"
#include "split/unwritablechars.h"
#include "tasks/inputfiles.h"
#include "tasks/logitems.h"
#include "textio/codeclookup.h"

#include <QTextCodec>

using logitems::quoted;

TextSplitEngine::TextSplitEngine(SplitReport *report) : m_report(report)
{
    m_source.setStopFlag(&stopRequested);
    m_source.setReadReport([this](qint64 done, qint64 total) { reportRead(done, total); });
}

TextSplitEngine::~TextSplitEngine() = default;

int TextSplitEngine::fail(const Outcome &failure, const QString &file, const QStringList &detail)
{
    m_outcome = failure;
    QStringList items{ quoted(failure.message()), quoted(file.isEmpty() ? settings.File : file) };
    if (!failure.reason().isEmpty())
        items << logitems::reasonLabel() << quoted(failure.reason());
    logitems::failure(items);
    if (!detail.isEmpty())
        logitems::info(detail);
    return -1;
}

void TextSplitEngine::logHeading(const QString &heading)
{
    logitems::info({ heading, quoted(settings.File) });
}

void TextSplitEngine::reportRead(qint64 done, qint64 total)
{
    if (m_report)
        m_report->bytesRead(done, total);
}

int TextSplitEngine::prepare()
{
    // Checked before anything is created, and by type only: opening a FIFO
    // without a writer would block for ever.
    if (!PipedInput::names(settings.File) && isNonRegularFile(settings.File))
        return fail(Outcome::failure(splittexts::notRegularSource()));
    // A name the user typed wrong is refused before anything is created.
    if (!chosenEncoding.isEmpty() && !codecForReading(chosenEncoding))
        return fail(Outcome::failure(unknownEncodingText(chosenEncoding)));
    QTextCodec *outputCodec = nullptr;
    if (!options.outputEncoding.isEmpty()) {
        outputCodec = codecForCharsetName(options.outputEncoding);
        if (!outputCodec)
            return fail(Outcome::failure(unknownEncodingText(options.outputEncoding)));
    }
    // Standard input is read once: the count way's first pass would eat it.
    if (PipedInput::names(settings.File) && settings.SplitWay == SplitByPartNum)
        return fail(Outcome::failure(splittexts::pipedPartCount()));
    if (settings.Path.isEmpty())
        return fail(Outcome::failure(splittexts::cannotCreateDir()));
    if (options.partDigits < 0 || options.partDigits > partnaming::MostDigits
        || (!options.nameTemplate.isEmpty()
            && partnaming::checkTemplate(options.nameTemplate) != partnaming::TemplateProblem::None))
        return fail(Outcome::failure(splittexts::badPartNaming()));
    if (Outcome manifest = prepareManifest(); !manifest)
        return fail(manifest);
    // A preview leaves the disk as it was: the folder is only named.
    if (!options.measureOnly) {
        if (Outcome made = m_folder.make(settings.Path); !made)
            return fail(made, settings.Path);
        // Held until finish(): a second split into the folder would write into this one's parts.
        if (Outcome locked = m_folder.lock(); !locked) {
            m_folder.removeMade();
            return fail(locked, settings.Path);
        }
    }
    m_source.setChunkBytes(chunkBytes);
    // The count way reads the input twice: once to count, once to cut.
    if (Outcome opened = m_source.open(settings.File, chosenEncoding, settings.SplitWay == SplitByPartNum);
        !opened) {
        m_folder.removeMade();
        return fail(opened);
    }
    QTextCodec *writer = outputCodec ? outputCodec : m_source.writer();
    noteUnwritableTexts(writer);
    if (options.measureOnly)
        m_sink = std::make_unique<PreviewSink>(settings, options, writer, m_report);
    else
        m_sink = std::make_unique<PartSink>(settings, options, writer, m_report);
    m_sink->setForm(
        { options.filter, outputCodec != nullptr, options.byteOrderMark, m_source.identity(), partOutputs });
    // Nothing is written when a name already known reaches the input; names
    // that wait for their text are checked as each part is created.
    if (Outcome clear = m_sink->refuseSourceAmongNames(titled(), settings.SplitWay == SplitByPartNum ? settings.PartNum : 0);
        !clear) {
        m_sink.reset();
        m_source.close();
        m_folder.removeMade();
        return fail(clear);
    }
    if (m_manifest) {
        m_manifest->setMark(m_source.mark());
        m_sink->setManifest(m_manifest.get());
    }
    m_position = 0;
    m_length = -1;
    return 0;
}

// Head and tail texts are the user's, the parts' encoding is the input's (or
// the one asked for): a character it has no form for becomes its replacement,
// never in silence. Told once per split, whatever the number of parts.
void TextSplitEngine::noteUnwritableTexts(QTextCodec *writer)
{
    m_warnings.clear();
    const QString codec = writer ? QString::fromLatin1(writer->name()) : QString();
    const auto check = [&](bool added, const QString &text, QString (*warningText)(const QString &, const QString &)) {
        QString characters = added ? unwritableCharacters(writer, text) : QString();
        if (characters.isEmpty())
            return;
        // A paragraph of them is told by its start.
        constexpr qsizetype MostShown = 16;
        if (characters.size() > MostShown)
            characters = characters.left(characters.at(MostShown - 1).isHighSurrogate() ? MostShown - 1 : MostShown)
                         + QStringLiteral("…");
        m_warnings << warningText(characters, codec);
    };
    check(settings.PartHeadAddText, settings.PartHeadText, splittexts::unwritableHeadText);
    check(settings.PartTailAddText, settings.PartTailText, splittexts::unwritableTailText);
    for (const QString &warning : m_warnings)
        logitems::warning({ warning, quoted(settings.File) });
}

bool TextSplitEngine::titled() const
{
    return options.nameFromMatch
           && (settings.SplitWay == SplitBySeparateString || settings.SplitWay == SplitBySeparateRegex);
}

int TextSplitEngine::openPart(qint64 n)
{
    if (!m_sink)
        return fail(Outcome::failure(splittexts::cannotCreatePart()));
    m_partCut = false; // from here on, a stop cuts this part (its title too)
    QString title;
    if (titled() && m_rule) {
        const PartTitleRead read = readPartTitle(m_source, *m_rule, n, m_position, m_header.units);
        title = read.title;
        m_partCut = read.stopped;
    }
    if (Outcome opened = m_sink->open(title, titled()); !opened)
        return fail(opened, m_sink->path());
    return 0;
}

void TextSplitEngine::closePart()
{
    if (!m_sink)
        return;
    const bool cut = m_sink->hasPart() && m_partCut;
    if (Outcome written = m_sink->close(m_outcome); !written && m_outcome.ok())
        fail(written, m_sink->path());
    if (m_source.failed() && m_outcome.ok())
        fail(Outcome::failure(splittexts::readFailed()));
    if (m_outcome.ok() && !cut && sourceChangedUnder())
        fail(Outcome::failure(splittexts::sourceChanged()));
    m_partCut = false;
    // A part that any of these failures ended goes there.
    m_sink->finish(m_outcome, cut);
}

// The part that took the input's end is whole only if the input is still the
// file that was opened: one truncated or rewritten meanwhile ended it early.
// Looked at once, at the end, not at every part.
bool TextSplitEngine::sourceChangedUnder()
{
    if (m_length >= 0 && m_position > m_length)
        return true;
    if (!m_source.atInputEnd() || m_position < m_source.text().end())
        return false;
    return (m_length >= 0 && m_position != m_length) || m_source.changed();
}

int TextSplitEngine::finish()
{
    if (stopRequested)
        logitems::info({ splittexts::logStopped(), quoted(settings.File) });
    // Parts that may hold garbled text are never written in silence.
    m_replaced = m_source.replaced();
    if (m_replaced > 0)
        logitems::info({ replacedText(m_replaced), quoted(settings.File) });
    if (m_sink && m_sink->hasPart())
        (void)m_sink->close(m_outcome);
    m_folder.unlock();
    if (!m_sink || !m_sink->keptAny())
        m_folder.removeMade();
    m_source.close();
    return 0;
}

Outcome TextSplitEngine::readHeader()
{
    Valued<RepeatedHeader> header = readRepeatedHeader(m_source, options.repeatHeaderLines,
                                                       options.csvRecords ? &options.csvDelimiter : nullptr);
    if (header)
        m_header = header.value();
    return header.outcome();
}

int TextSplitEngine::runParts(CutRule &rule)
{
    if (m_header.units < 0) {
        if (Outcome read = readHeader(); !read)
            return fail(read);
    }
    if (options.csvRecords)
        rule.keepRecords(options.csvDelimiter);
    // UTF-8 stays undecoded where only the rule looks at the text, in its bytes.
    if (options.searchUtf8 && rule.searchesUtf8() && m_header.units == 0 && !options.csvRecords && !titled()
        && m_sink->takesBytes())
        m_source.holdUtf8();
    m_rule = &rule;
    const int result = cutParts(rule);
    m_rule = nullptr;
    return result;
}

int TextSplitEngine::cutParts(CutRule &rule)
{
    for (qint64 n = 1; !stopRequested; ++n) {
        if (!m_source.has(m_position))
            break;
        // More text than the counting pass found.
        if (m_length >= 0 && m_position >= m_length)
            return fail(Outcome::failure(splittexts::sourceChanged()));
        if (openPart(n) != 0) {
            closePart();
            return -1;
        }
        if (writePart(rule, n) && settings.PartTailAddText)
            m_sink->writeText(settings.PartTailText);
        closePart();
        if (!m_outcome.ok())
            return -1;
    }
    if (m_source.failed())
        return fail(Outcome::failure(splittexts::readFailed()));
    if (!stopRequested && ((m_length >= 0 && m_position != m_length) || m_source.changed()))
        return fail(Outcome::failure(splittexts::sourceChanged()));
    return 0;
}

// The loop of one part: the rule says how far the part goes in the text held,
// the sink takes that text, the source reads on. False when the part failed.
bool TextSplitEngine::writePart(CutRule &rule, qint64 n)
{
    writeHead(n);
    rule.startPart(n, m_position);
    m_position = rule.bodyStart(n, m_position);
    for (;;) {
        const bool ruleSawEnd = m_source.atInputEnd();
        const Cut cut = rule.next(m_source.text());
        switch (cut.kind) {
        case Cut::End:
            return writeTo(cut.at, cut.ownText);
        case Cut::Stopped:
            m_partCut = true;
            return true;
        case Cut::Failed:
            fail(cut.failure, QString(), cut.detail);
            return false;
        case Cut::More:
            break;
        }
        if (!writeTo(cut.at, cut.ownText))
            return false;
        m_source.release(m_position - rule.lookBehind());
        if (!passOver(rule))
            return false;
        if (!readMore(ruleSawEnd))
            return m_outcome.ok();
    }
}

// Reads on for the open part: false when it ends here. A stop ends it short
// of its end. At the text's end, a rule that still asks for more gets the rest;
// one that has not seen the end yet (taking its text decoded the last piece)
// is asked once more, as a rule that checks the whole text must be.
bool TextSplitEngine::readMore(bool ruleSawEnd)
{
    if (m_source.atInputEnd() && !ruleSawEnd)
        return true;
    if (m_source.atInputEnd()) {
        (void)writeTo(m_source.text().end());
        return false;
    }
    if (m_source.more() || m_source.atInputEnd())
        return true;
    m_partCut = true;
    return false;
}

// Text that the rule will not look at goes from the input into the part as
// its bytes stand, undecoded. False when the part's file could not be created.
bool TextSplitEngine::passOver(CutRule &rule)
{
    const qint64 to = rule.passableTo();
    const CutRule::Lines lines = rule.passableLines();
    if ((to <= m_position && lines.count <= 0) || !m_sink->takesBytes())
        return true;
    Outcome written = Outcome::success();
    PassTarget target;
    target.take = [this, &written](QByteArrayView bytes) {
        written = m_sink->writeBytes(bytes);
        return written.ok();
    };
    target.copy = [this, &written](int fd, qint64 offset, qint64 length) {
        const Valued<qint64> copied = m_sink->copyInput(fd, offset, length);
        written = copied.outcome();
        return copied ? copied.value() : qint64(-1);
    };
    const qint64 from = m_position;
    if (to > from) {
        m_position = m_source.passOver(from, to, target);
    } else {
        qint64 passed = 0;
        m_position = m_source.passLines(from, lines, target, &passed);
        if (m_position > from)
            rule.linesPassed(passed, m_position);
    }
    if (!written)
        fail(written, m_sink->path());
    return written.ok();
}

void TextSplitEngine::writeHead(qint64 n)
{
    if (settings.PartHeadAddText)
        m_sink->writeText(settings.PartHeadText);
    if (m_header.units <= 0)
        return;
    // The first part holds the header as its own text; the way counts from after it.
    if (n == 1) {
        (void)m_sink->writeBody(m_source.range(m_position, m_header.units), false);
        m_position = m_header.units;
        return;
    }
    m_sink->writeHeader(m_header.text, m_header.bytes);
}

// False when the part's file, created with its first text, could not be.
// ownText: the text before `to` holds more than the separators around the part.
bool TextSplitEngine::writeTo(qint64 to, bool ownText)
{
    if (to <= m_position)
        return true;
    const TextRange range = m_source.range(m_position, to);
    if (Outcome written = ownText ? m_sink->writeBody(range) : m_sink->writeSeparator(range); !written) {
        fail(written, m_sink->path());
        return false;
    }
    m_position = to;
    return true;
}
