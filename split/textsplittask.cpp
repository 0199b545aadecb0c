/*
 * Runs one split as a job: doTask() copies the settings into the engine, prepares it, runs the
 * chosen way, then the manifest, and closes with finish(). While that goes on, the engine calls
 * back into the private report methods, which set code, message and reason before they emit a
 * record. The outcome is left in those same fields, with the encoding and warnings beside them.
 */
#include "split/textsplittask.h"

#include "settings/splitchoices.h"
#include "textio/textencoding.h"

TextSplitTask::TextSplitTask(QObject *parent) : FileTask(parent) {}

TextSplitTask::~TextSplitTask() = default;

void TextSplitTask::requestStop()
{
    FileTask::requestStop();
    // The engine looks at this flag and not at the job's; it is atomic because the request comes
    // from another thread.
    m_engine.stopRequested = true;
}

int TextSplitTask::doTask()
{
    encoding.clear();
    warning.clear();
    reason.clear();
    m_engine.settings = settings;
    m_engine.options = options;
    m_engine.chosenEncoding = inputEncoding;
    // Returns ahead of the switch, so no way runs and encoding stays empty.
    if (m_engine.prepare() != 0) {
        code = m_engine.resultCode();
        message = m_engine.resultMessage();
        reason = m_engine.resultReason();
        return -1;
    }
    int result = 0;
    switch (settings.SplitWay) {
    case SplitByPartNum: result = m_engine.splitByPartNum(); break;
    case SplitByPartSize: result = m_engine.splitByPartSize(); break;
    case SplitByPartLine: result = m_engine.splitByPartLine(); break;
    case SplitBySeparateString: result = m_engine.splitBySeparateString(); break;
    case SplitBySeparateRegex: result = m_engine.splitBySeparateRegex(); break;
    default: break;
    }
    if (result == 0)
        result = m_engine.writeManifest();
    // A way refused before its first part leaves its failure with the engine only.
    if (result != 0) {
        code = m_engine.resultCode();
        message = m_engine.resultMessage();
        reason = m_engine.resultReason();
    }
    // Reached after a failed way too, and ahead of replacedSequences(), whose count holds only
    // once the engine has finished.
    m_engine.finish();
    encoding = m_engine.inputEncoding().label();
    QStringList warnings = m_engine.warnings();
    if (m_engine.replacedSequences() > 0)
        warnings << replacedText(m_engine.replacedSequences());
    warning = warnings.join(QStringLiteral("；"));
    return result;
}

// The job's code and message go with the record, as the window reads them.
void TextSplitTask::partStarted(const QString &input, const QString &part)
{
    code = 0;
    message.clear();
    reason.clear();
    emitItemStarted(input, part);
}

void TextSplitTask::partFinished(const QString &input, const QString &part, int result, const QString &failure,
                                 const PartFigures &measured)
{
    // Set before the record is emitted, as it is read from these fields. With StoppedCode the
    // record still carries that code, and only afterwards do code and message go back to success.
    code = result;
    message = failure;
    reason = result == -1 || result == RemovedCode ? m_engine.resultReason() : QString();
    emitItemFinished(input, part, measured);
    // A part removed after a stop is no failure of the job.
    if (result == StoppedCode) {
        code = 0;
        message.clear();
    }
}

void TextSplitTask::bytesRead(qint64 done, qint64 total)
{
    reportProgress(done, total);
}

void TextSplitTask::finding(qint64 part, const QString &text)
{
    // Filed under the input's name; part 0 marks a finding about the whole text.
    emitItemNote(settings.File, part, text);
}
