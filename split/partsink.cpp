#include "split/partsink.h"

#include "settings/splitchoices.h"
#include "split/partwriter.h"
#include "split/splitreport.h"
#include "split/splittexts.h"
#include "tasks/logitems.h"
#include "tasks/xtask.h"

#include <QFile>

#include <utility>

using logitems::quoted;

PartSink::PartSink(const XCfgTextSplit &settings, QTextCodec *writer, SplitReport *report)
    : m_settings(settings), m_writer(writer), m_report(report)
{
}

PartSink::~PartSink() = default;

Outcome PartSink::open(qint64 n, const QString &title, bool titled)
{
    const QString named = partsNamedAfter(m_settings.File);
    if (n == 1)
        m_paths = PartPaths(m_settings.Path, named);
    m_path = titled ? joinPath(m_settings.Path, partFileName(named, n, title)) : m_paths.path(n);
    m_part = std::make_unique<PartWriter>(m_path, m_writer, measures(), m_form);
    if (!m_part->open())
        return Outcome::failure(splittexts::cannotCreatePart(), m_part->errorString());
    m_createdAny = m_createdAny || !measures();
    if (logitems::enabled())
        logitems::info({ measures() ? splittexts::logPartPreviewed() : splittexts::logPartStarted(), quoted(m_path) });
    if (m_report)
        m_report->partStarted(m_settings.File, m_path);
    return Outcome::success();
}

void PartSink::writeText(QStringView text)
{
    if (!m_part)
        return;
    if (measures())
        m_part->noteText(text, false);
    m_part->write(text);
}

void PartSink::writeHeader(const QString &text, const QByteArray &bytes)
{
    if (!m_part)
        return;
    if (measures())
        m_part->noteText(text, false);
    if (m_part->copiesBytes())
        m_part->writeBytes(bytes);
    else
        m_part->write(text);
}

void PartSink::writeBody(const TextRange &range, bool own)
{
    if (!m_part || range.text.isEmpty())
        return;
    if (measures())
        m_part->noteText(range.text, own);
    m_part->writeRange(range);
}

Outcome PartSink::close(const Outcome &sofar)
{
    if (!m_part)
        return Outcome::success();
    const bool written = m_part->close() == 0;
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
    if (cut) {
        discard();
        if (m_report)
            m_report->partFinished(m_settings.File, m_path, outcome.ok() ? XTask::StoppedCode : -1,
                                   outcome.ok() ? splittexts::partRemoved() : outcome.message(), PartFigures());
        return;
    }
    // A part that failed has its failure's line, and is no finished part.
    if (!measures() && outcome.ok() && logitems::enabled())
        logitems::info({ splittexts::logPartFinished(), quoted(m_path) });
    if (m_report)
        m_report->partFinished(m_settings.File, m_path, outcome.code(), outcome.message(), figures);
}

// Removing one file keeps a stop as quick as it was; the parts before stay whole.
void PartSink::discard()
{
    QFile::remove(m_path);
    logitems::info({ splittexts::logPartRemoved(), quoted(m_path) });
}
