#include "split/partsink.h"

#include "settings/splitchoices.h"
#include "split/manifestwriter.h"
#include "split/partnaming.h"
#include "split/partwriter.h"
#include "split/splitreport.h"
#include "split/splittexts.h"
#include "split/textrange.h"
#include "tasks/logitems.h"
#include "tasks/xtask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <utility>

using logitems::quoted;

namespace {
QString pathKey(const QString &path)
{
    const QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
#ifdef Q_OS_WIN
    return key.toCaseFolded();
#else
    return key;
#endif
}
}

PartSink::PartSink(const XCfgTextSplit &settings, const SplitOptions &options, QTextCodec *writer,
                   SplitReport *report)
    : m_settings(settings), m_options(options), m_writer(writer), m_report(report)
{
    // Standard input's parts are named after "stdin".
    const QString named = partsNamedAfter(m_settings.File);
    m_paths = PartPaths(m_settings.Path, named, m_options.partDigits > 0 ? m_options.partDigits : DefaultPartDigits);
    if (!m_options.nameTemplate.isEmpty()) {
        m_template = partnaming::NameTemplate(m_options.nameTemplate, named);
        m_source = pathKey(m_settings.File);
    }
}

PartSink::~PartSink() = default;

namespace {
// The names under which `folder` holds the input: a look at every entry only
// where the input has more names than one.
QStringList namesOfSource(const QString &folder, const QString &input, const FileIdentity &source)
{
    QStringList names;
    if (source.links > 1) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted)) {
            if (source.sameAs(fileIdentity(dir.filePath(name), false)))
                names.append(name);
        }
    } else if (fileIdentity(folder).sameAs(fileIdentity(QFileInfo(input).absolutePath()))) {
        names.append(QFileInfo(input).fileName());
    }
    return names;
}
}

Outcome PartSink::refuseSourceAmongNames(bool titled, qint64 mostParts) const
{
    if (!m_form.source.known || titled || !m_form.filter.isEmpty() || m_form.output)
        return Outcome::success();
    static const QRegularExpression number(QStringLiteral("\\d{1,18}"));
    for (const QString &name : namesOfSource(m_settings.Path, m_settings.File, m_form.source)) {
        // A name of the split's holds the part's number: one of its runs of digits.
        for (const QRegularExpressionMatch &found : number.globalMatch(name)) {
            const qint64 n = found.captured().toLongLong();
            const QString part = pathOf(n);
            if (n < 1 || (mostParts > 0 && n > mostParts) || fileNameOf(part) != name)
                continue;
            return pathKey(part) == pathKey(m_settings.File) ? Outcome::failure(splittexts::partIsSource())
                                                              : Outcome::failure(splittexts::partWouldOverwriteSource(part));
        }
    }
    return Outcome::success();
}

Outcome PartSink::open(const QString &title, bool titled)
{
    m_title = title;
    m_titled = titled;
    if (!m_options.elideEmpty)
        return create();
    m_waiting = true;
    return Outcome::success();
}

QString PartSink::pathOf(qint64 number) const
{
    const int digits = m_options.partDigits > 0 ? m_options.partDigits
                                                : m_titled ? DefaultTitledPartDigits : DefaultPartDigits;
    if (!m_template.isEmpty())
        return joinPath(m_settings.Path, m_template.name(number, digits, m_title));
    if (m_titled)
        return joinPath(m_settings.Path, partFileName(partsNamedAfter(m_settings.File), number, m_title, digits));
    return m_paths.path(number);
}

Outcome PartSink::create()
{
    m_waiting = false;
    m_partFile = false;
    m_path = pathOf(++m_created);
    m_part = std::make_unique<PartWriter>(m_path, m_writer, measures(), m_form);
    if (m_manifest) {
        m_manifest->beginPart();
        m_part->setTap(m_manifest);
    }
    // A template may name the input itself: it is never overwritten.
    if (!m_source.isEmpty() && pathKey(m_path) == m_source)
        return Outcome::failure(splittexts::partIsSource());
    // A preview says what the split would refuse; the split's own file checks what it opens.
    if (measures() && m_form.source.sameAs(fileIdentity(m_path, false)))
        return Outcome::failure(splittexts::partWouldOverwriteSource(m_path));
    const bool existedBefore = !m_form.filter.isEmpty() && QFileInfo::exists(m_path);
    if (!m_part->open()) {
        const QString refused = m_part->failureText();
        return refused.isEmpty() ? Outcome::failure(splittexts::cannotCreatePart(), m_part->errorString())
                                 : Outcome::failure(refused);
    }
    // A filter's command makes what it makes of the part; what it made under the
    // part's name, where nothing stood before, is the split's to remove.
    m_partFile = !measures() && (m_form.filter.isEmpty() || !existedBefore);
    if (logitems::enabled())
        logitems::info({ measures() ? splittexts::logPartPreviewed() : splittexts::logPartStarted(), quoted(m_path) });
    if (m_report)
        m_report->partStarted(m_settings.File, m_path);
    return Outcome::success();
}

void PartSink::writeText(QStringView text)
{
    if (m_waiting) {
        m_before.append({ Waiting::Text, text.toString(), QByteArray(), {} });
        return;
    }
    if (!m_part)
        return;
    if (measures())
        m_part->noteText(text, false);
    m_part->write(text);
}

void PartSink::writeHeader(const QString &text, const QByteArray &bytes)
{
    if (m_waiting) {
        m_before.append({ Waiting::Header, text, bytes, {} });
        return;
    }
    if (!m_part)
        return;
    if (measures())
        m_part->noteText(text, false);
    if (m_part->copiesBytes())
        m_part->writeBytes(bytes);
    else
        m_part->write(text);
}

Outcome PartSink::writeBody(const TextRange &range, bool own)
{
    // A range of undecoded bytes has no text.
    if (range.text.isEmpty() && range.spans.isEmpty())
        return Outcome::success();
    if (m_waiting && !own) {
        waitWithRange(Waiting::Range, range);
        return Outcome::success();
    }
    if (Outcome begun = beginOwnText(); !begun || !m_part)
        return begun;
    if (measures())
        m_part->noteText(range.text, own);
    m_part->writeRange(range);
    return Outcome::success();
}

Outcome PartSink::writeSeparator(const TextRange &range)
{
    if (!m_waiting)
        return writeBody(range);
    if (!range.text.isEmpty() || !range.spans.isEmpty())
        waitWithRange(Waiting::Separator, range);
    return Outcome::success();
}

void PartSink::waitWithRange(Waiting::Kind kind, const TextRange &range)
{
    Waiting piece{ kind, range.text.toString(), QByteArray(), {} };
    for (const TextSpan &span : range.spans)
        piece.spans.append({ span.bytes.toByteArray(), span.text.toString(), span.isBytes });
    m_before.append(piece);
}

Outcome PartSink::writeBytes(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return Outcome::success();
    if (Outcome begun = beginOwnText(); !begun || !m_part)
        return begun;
    m_part->writeBytes(bytes);
    return Outcome::success();
}

Valued<qint64> PartSink::copyInput(int fd, qint64 offset, qint64 length)
{
    if (Outcome begun = beginOwnText(); !begun)
        return begun;
    return m_part ? m_part->copyFrom(fd, offset, length) : qint64(0);
}

// The part's own text begins: a part that waited for it is created now.
Outcome PartSink::beginOwnText()
{
    if (!m_waiting)
        return Outcome::success();
    if (Outcome created = create(); !created)
        return created;
    writeWaiting();
    return Outcome::success();
}

// What came before the part's own text, in its order.
void PartSink::writeWaiting()
{
    const QList<Waiting> before = std::exchange(m_before, {});
    for (const Waiting &piece : before) {
        if (piece.kind == Waiting::Text) {
            writeText(piece.text);
        } else if (piece.kind == Waiting::Header) {
            writeHeader(piece.text, piece.bytes);
        } else {
            TextRange range{ piece.text, {} };
            for (const SpanCopy &span : piece.spans)
                range.spans.append({ span.bytes, span.text, span.isBytes });
            // A separator is the part's text, for its first line too; the header of part 1 is not.
            (void)writeBody(range, piece.kind == Waiting::Separator);
        }
    }
}

Outcome PartSink::close(const Outcome &sofar)
{
    // A part left out: nothing was created.
    if (m_waiting) {
        m_waiting = false;
        m_before.clear();
        m_figures = PartFigures();
        m_elided = true;
        return Outcome::success();
    }
    m_elided = false;
    if (!m_part)
        return Outcome::success();
    const bool written = m_part->close() == 0;
    if (written && m_manifest)
        m_manifest->endPart(m_path);
    m_figures = figuresOf(*m_part, written && sofar.ok());
    // A filter's failure is its command's, told with its exit status.
    const QString failure = m_part->failureText();
    Outcome outcome = written              ? Outcome::success()
                      : failure.isEmpty() ? Outcome::failure(splittexts::cannotWritePart(), m_part->errorString())
                                          : Outcome::failure(failure);
    m_part.reset();
    return outcome;
}

PartFigures PartSink::figuresOf(const PartWriter &part, bool whole) const
{
    PartFigures figures;
    if (whole)
        figures.bytes = part.byteCount(); // its listing needs no stat of the file
    return figures;
}

PartFigures PreviewSink::figuresOf(const PartWriter &part, bool whole) const
{
    Q_UNUSED(whole);
    return part.figures();
}

void PartSink::finish(const Outcome &outcome, bool cut)
{
    const PartFigures figures = std::exchange(m_figures, PartFigures());
    if (std::exchange(m_elided, false))
        return;
    // Whatever ended it short (a stop, a full disk, an expression's limit, an
    // input that changed), a part that is not whole is no part of the input.
    if (cut || !outcome.ok()) {
        const bool removed = discard(outcome);
        const int code = outcome.ok() ? XTask::StoppedCode : removed ? XTask::RemovedCode : -1;
        if (m_report)
            m_report->partFinished(m_settings.File, m_path, code,
                                   outcome.ok() ? splittexts::partRemoved() : outcome.message(), PartFigures());
        return;
    }
    if (!measures()) {
        m_keptAny = true;
        if (logitems::enabled())
            logitems::info({ splittexts::logPartFinished(), quoted(m_path) });
    }
    if (m_report)
        m_report->partFinished(m_settings.File, m_path, outcome.code(), outcome.message(), figures);
}

// Removing one file keeps a stop as quick as it was; the parts before stay whole.
bool PartSink::discard(const Outcome &why)
{
    if (!std::exchange(m_partFile, false))
        return false;
    if (!QFile::remove(m_path) && !m_form.filter.isEmpty())
        return false; // the command wrote elsewhere, or nothing
    QStringList items{ splittexts::logPartRemoved(), quoted(m_path) };
    if (!why.ok())
        items << logitems::reasonLabel() << quoted(why.message());
    logitems::info(items);
    return true;
}
