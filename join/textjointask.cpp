#include "join/textjointask.h"

#include "join/encodingagreement.h"
#include "join/fileidentity.h"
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

int TextJoinTask::failWith(const QString &failure, const QString &why)
{
    code = -1;
    message = failure;
    reason = why;
    return code;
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
    if (!QFileInfo::exists(settings.EntireFile))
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
    code = 0;
    message.clear();
    reason.clear();
    if (outputIsInput()) {
        logitems::failure({ jointexts::logOutputIsInput(), logitems::quoted(settings.EntireFile) });
        return failWith(jointexts::outputIsInput());
    }
    const QString odd = nonRegularInput();
    if (!odd.isEmpty()) {
        logitems::failure({ jointexts::logNotRegularInput(), logitems::quoted(odd) });
        return failWith(jointexts::notRegularInput());
    }
    // Read before the output is touched (after the type check: a FIFO would block).
    // A name the user typed wrong is refused before anything is written.
    QStringList paths;
    for (const FileTaskItem &entry : items)
        paths.append(entry.path);
    QList<TextEncoding> encodings;
    if (agreeEncodings(paths, inputEncoding, &encodings) != 0) {
        logitems::failure({ logitems::quoted(unknownEncodingText(inputEncoding)) });
        return failWith(unknownEncodingText(inputEncoding));
    }
    if (m_writer.openOutput(settings.EntireFile, QStringLiteral("UTF-8")) != 0)
        return failWith(errorText(m_writer.error()), m_writer.errorReason());

    // Progress counts the bytes of every input, read or left out.
    m_bytesBefore = 0;
    m_bytesTotal = 0;
    for (const FileTaskItem &entry : items)
        m_bytesTotal += QFileInfo(entry.path).size();
    m_writer.setReadHook([this](qint64 bytesRead) {
        reportProgress(m_bytesBefore + bytesRead, m_bytesTotal);
        return !stopRequested;
    });

    m_joinedOne = false;
    bool failed = settings.FileHeadAddText && m_writer.writeText(settings.FileHeadText) != 0;
    int skipped = 0;
    QString firstSkipped; // the first input left out, and why: the job's reason
    for (qsizetype i = 0; i < items.size(); ++i) {
        const FileTaskItem &entry = items.at(i);
        if (failed || stopRequested)
            break;
        code = 0;
        message.clear();
        reason.clear();
        encoding = encodings.at(i).label();
        warning.clear();
        emitItemStarted(entry.item);
        if (joinFile(entry.path, encodings.at(i)) != 0) {
            const TextJoinWriter::Error error = m_writer.error();
            code = error == TextJoinWriter::Stopped ? StoppedCode : -1;
            message = errorText(error);
            reason = m_writer.errorReason();
            // An input that could not be opened or detected is left out whole;
            // anything later leaves the output unusable. A stop is handled below.
            if (error == TextJoinWriter::OpenInputError || error == TextJoinWriter::DetectInputError) {
                if (++skipped == 1)
                    firstSkipped = reason.isEmpty() ? entry.path : jointexts::inputReason(entry.path, reason);
            } else if (error != TextJoinWriter::Stopped) {
                failed = true;
                if (error == TextJoinWriter::ReadInputError)
                    logFailure(jointexts::logReadFailed(), entry.path);
            }
        }
        emitItemFinished(entry.item);
        m_bytesBefore += QFileInfo(entry.path).size();
        encoding.clear();
        warning.clear();
    }

    if (!failed && !stopRequested && settings.FileTailAddText
        && m_writer.writeText(settings.FileTailText) != 0)
        failed = true;
    if (!failed && stopRequested) {
        // A join that did not finish must not replace an earlier file of that name.
        m_writer.cancelOutput();
        code = StoppedCode;
        message = errorText(TextJoinWriter::Stopped);
        reason.clear();
    } else if (failed) {
        const TextJoinWriter::Error error = m_writer.error();
        if (error == TextJoinWriter::WriteOutputError)
            logFailure(jointexts::logWriteFailed(), settings.EntireFile);
        failWith(errorText(error), m_writer.errorReason());
        m_writer.cancelOutput();
    } else if (skipped > 0 && skipped == items.size()) {
        // Nothing of any input: an output of head and tail texts alone would
        // only take the place of what the name holds now.
        m_writer.cancelOutput();
        logitems::failure({ jointexts::logNothingJoined(), logitems::quoted(settings.EntireFile) });
        failWith(jointexts::nothingJoined(), firstSkipped);
    } else if (m_writer.closeOutput() != 0) {
        logFailure(jointexts::logWriteFailed(), settings.EntireFile);
        failWith(errorText(m_writer.error()), m_writer.errorReason());
    } else if (skipped > 0) {
        failWith(jointexts::inputsSkipped(skipped), firstSkipped);
    } else {
        code = 0;
        message.clear();
        reason.clear();
    }
    return code;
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
    if (result == 0)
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
