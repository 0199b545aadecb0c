#include "join/textjointask.h"

#include "join/fileidentity.h"
#include "join/joinencodings.h"
#include "join/jointexts.h"
#include "tasks/inputfiles.h"
#include "tasks/logitems.h"

#include <QFileInfo>

TextJoinTask::TextJoinTask(QObject *parent) : FileTask(parent) {}

TextJoinTask::~TextJoinTask() = default;

QString TextJoinTask::errorText(TextJoinWriter::Error error) const
{
    switch (error) {
    case TextJoinWriter::NoError:
        break;
    case TextJoinWriter::CreateOutputError:
        return jointexts::cannotCreateOutput();
    case TextJoinWriter::OpenInputError:
        return jointexts::cannotOpenInput();
    case TextJoinWriter::DetectInputError:
        return jointexts::cannotDetectInput();
    case TextJoinWriter::ReadInputError:
        return jointexts::readFailed();
    case TextJoinWriter::WriteOutputError:
        return jointexts::writeFailed();
    case TextJoinWriter::Stopped:
        return jointexts::stopped();
    }
    return QString();
}

int TextJoinTask::setResult(const Outcome &outcome)
{
    code = outcome.code();
    message = outcome.message();
    reason = outcome.reason();
    return code;
}

Outcome TextJoinTask::writerFailure() const
{
    return Outcome::failure(errorText(m_writer.error()), m_writer.errorReason());
}

// A failure the writer has not logged: the file it concerns, and why.
void TextJoinTask::logFailure(const QString &label, const QString &path)
{
    QStringList items{ label, logitems::quoted(path) };
    if (!m_writer.errorReason().isEmpty())
        items << logitems::reasonLabel() << logitems::quoted(m_writer.errorReason());
    logitems::failure(items);
}

// Writing the output over one of the inputs would replace that input with the
// join: refused, comparing the files after relative parts and links are resolved.
bool TextJoinTask::outputIsInput() const
{
    if (options.standardOutput || !QFileInfo::exists(settings.EntireFile))
        return false; // no such file yet, so it is none of the inputs
    const QString output = fileIdentity(settings.EntireFile);
    for (const FileTaskItem &entry : items) {
        if (fileIdentity(entry.path) == output)
            return true;
    }
    return false;
}

// A directory, device, FIFO or socket among the inputs refuses the whole join
// before the output is touched: /dev/zero would fill the disk, a FIFO without a
// writer would block for ever.
QString TextJoinTask::nonRegularInput() const
{
    for (const FileTaskItem &entry : items) {
        if (isNonRegularFile(entry.path))
            return entry.path;
    }
    return QString();
}

int TextJoinTask::doTask()
{
    setResult(Outcome::success());
    if (Outcome checked = checkManifest(); !checked)
        return setResult(checked);
    if (options.restore)
        return restoreInput();
    const Valued<QList<TextEncoding>> encodings = prepare();
    if (!encodings)
        return setResult(encodings.outcome());
    startProgress();
    const JoinTally tally = joinInputs(encodings.value());
    if (!tally.failed && stopRequested)
        return stopJoin();
    return setResult(finishOutput(tally));
}

// What a join may fail on before it writes: inputs and output that must be
// refused, the inputs' encodings, the output file.
Valued<QList<TextEncoding>> TextJoinTask::prepare()
{
    const Outcome files = checkFiles();
    if (!files)
        return files;
    // Read before the output is touched (after the type check: a FIFO would block).
    // A name the user typed wrong is refused before anything is written.
    QStringList paths;
    for (const FileTaskItem &entry : items)
        paths.append(entry.path);
    const Valued<QList<TextEncoding>> encodings = decideJoinEncodings(paths, inputEncoding, chosenEncodings());
    if (!encodings) {
        logitems::failure({ logitems::quoted(encodings.outcome().message()) });
        return encodings;
    }
    m_writer.setStandardOutput(options.standardOutput);
    if (m_writer.openOutput(settings.EntireFile, QStringLiteral("UTF-8")) != 0)
        return writerFailure();
    return encodings;
}

Outcome TextJoinTask::checkFiles() const
{
    if (outputIsInput()) {
        logitems::failure({ jointexts::logOutputIsInput(), logitems::quoted(settings.EntireFile) });
        return Outcome::failure(jointexts::outputIsInput());
    }
    const QString odd = nonRegularInput();
    if (!odd.isEmpty()) {
        logitems::failure({ jointexts::logNotRegularInput(), logitems::quoted(odd) });
        return Outcome::failure(jointexts::notRegularInput());
    }
    return Outcome::success();
}

// Progress counts the bytes of every input, read or left out.
void TextJoinTask::startProgress()
{
    m_bytesBefore = 0;
    m_bytesTotal = 0;
    for (const FileTaskItem &entry : items)
        m_bytesTotal += QFileInfo(entry.path).size();
    m_writer.setReadHook([this](qint64 bytesRead) {
        reportProgress(m_bytesBefore + bytesRead, m_bytesTotal);
        return !stopRequested;
    });
}

// The file's head text, every input in turn, the file's tail text: until a
// failure that leaves the output unusable, or a stop.
TextJoinTask::JoinTally TextJoinTask::joinInputs(const QList<TextEncoding> &encodings)
{
    JoinTally tally;
    m_joinedOne = false;
    tally.failed = settings.FileHeadAddText && m_writer.writeText(settings.FileHeadText) != 0;
    for (qsizetype i = 0; i < items.size() && !tally.failed && !stopRequested; ++i)
        joinItem(items.at(i), encodings.at(i), &tally);
    if (!tally.failed && !stopRequested && settings.FileTailAddText
        && m_writer.writeText(settings.FileTailText) != 0)
        tally.failed = true;
    return tally;
}

// One input between its two records, which carry its own result.
void TextJoinTask::joinItem(const FileTaskItem &entry, const TextEncoding &read, JoinTally *tally)
{
    setResult(Outcome::success());
    encoding = read.label();
    warning.clear();
    emitItemStarted(entry.item);
    if (joinFile(entry.path, read) != 0)
        noteInputFailure(entry.path, tally);
    emitItemFinished(entry.item);
    m_bytesBefore += QFileInfo(entry.path).size();
    encoding.clear();
    warning.clear();
}

// An input that could not be opened or detected is left out whole; anything
// later leaves the output unusable. A stop is the job's to handle.
void TextJoinTask::noteInputFailure(const QString &path, JoinTally *tally)
{
    const TextJoinWriter::Error error = m_writer.error();
    setResult(writerFailure());
    if (error == TextJoinWriter::Stopped)
        code = StoppedCode;
    if (error == TextJoinWriter::OpenInputError || error == TextJoinWriter::DetectInputError) {
        if (++tally->skipped == 1)
            tally->firstSkipped = reason.isEmpty() ? path : jointexts::inputReason(path, reason);
    } else if (error != TextJoinWriter::Stopped) {
        tally->failed = true;
        if (error == TextJoinWriter::ReadInputError)
            logFailure(jointexts::logReadFailed(), path);
    }
}

// A join that did not finish must not replace an earlier file of that name.
int TextJoinTask::stopJoin()
{
    m_writer.cancelOutput();
    setResult(Outcome::failure(errorText(TextJoinWriter::Stopped)));
    code = StoppedCode;
    return code;
}

// The output moved into place, or dropped after a failure; what the job reports.
Outcome TextJoinTask::finishOutput(const JoinTally &tally)
{
    if (tally.failed) {
        if (m_writer.error() == TextJoinWriter::WriteOutputError)
            logFailure(jointexts::logWriteFailed(), settings.EntireFile);
        const Outcome failure = writerFailure();
        m_writer.cancelOutput();
        return failure;
    }
    if (tally.skipped > 0 && tally.skipped == items.size()) {
        // Nothing of any input: an output of head and tail texts alone would
        // only take the place of what the name holds now.
        m_writer.cancelOutput();
        logitems::failure({ jointexts::logNothingJoined(), logitems::quoted(settings.EntireFile) });
        return Outcome::failure(jointexts::nothingJoined(), tally.firstSkipped);
    }
    if (m_writer.closeOutput() != 0) {
        logFailure(jointexts::logWriteFailed(), settings.EntireFile);
        return writerFailure();
    }
    if (tally.skipped > 0)
        return Outcome::failure(jointexts::inputsSkipped(tally.skipped), tally.firstSkipped);
    return Outcome::success();
}

int TextJoinTask::joinFile(const QString &path, const TextEncoding &encoding)
{
    if (m_writer.openInput(path, encoding) != 0) {
        m_writer.closeInput();
        return -1;
    }
    int result = 0;
    if (settings.PartHeadAddText)
        result = m_writer.writeText(settings.PartHeadText);
    m_writer.setSkipLines(m_joinedOne ? options.skipLines : 0);
    if (result == 0)
        result = m_writer.copyInput();
    // An input's last line is ended before whatever follows it.
    const QChar last = m_writer.lastInputChar();
    if (result == 0 && options.ensureNewline && !last.isNull() && last != QLatin1Char('\n')
        && last != QLatin1Char('\r'))
        result = m_writer.writeText(QStringLiteral("\n"));
    // An input that gave no text (an empty file, a mark alone) held no header
    // line: the next one is still the first whose lines are kept.
    if (result == 0 && !last.isNull())
        m_joinedOne = true;
    if (result == 0 && settings.PartTailAddText)
        result = m_writer.writeText(settings.PartTailText);
    noteGarbling(path, encoding, m_writer.replacedCount());
    m_writer.closeInput();
    return result;
}

// Text that may be garbled is never joined in silence: the row, the log and
// the command line's standard error say so, and the join goes on.
void TextJoinTask::noteGarbling(const QString &path, const TextEncoding &encoding, qsizetype replaced)
{
    QStringList notes;
    // An empty input has nothing to garble.
    if (!encoding.codec && QFileInfo(path).size() > 0)
        notes.append(localeFallbackText());
    if (replaced > 0)
        notes.append(replacedText(replaced));
    if (notes.isEmpty())
        return;
    warning = notes.join(QStringLiteral("；"));
    logitems::info({ warning, logitems::quoted(path) });
}
