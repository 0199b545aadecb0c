#include "cli/cliutil.h"

#include "textio/textencoding.h"

#include "tasks/controlcharacters.h"
#include "tasks/filetask.h"
#include "tasks/logitems.h"
#include "tasks/progressfigures.h"

#include <QCommandLineParser>
#include <QLoggingCategory>
#include <QStringList>

#include <QStringEncoder>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace cli {

namespace {
bool s_verbose = false;
Progress *s_progress = nullptr;

// Standard output keeps the C library's buffering (a line at a time on a
// terminal, large blocks into a file or pipe: a split may list 200,000 parts);
// it is flushed before anything goes to standard error, so both keep their order.
void writeBytes(FILE *stream, QByteArrayView bytes)
{
    if (stream == stderr)
        std::fflush(stdout);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    if (stream == stderr)
        std::fflush(stderr);
}

void writeTo(FILE *stream, const QString &text)
{
    writeBytes(stream, text.toUtf8());
}

std::atomic<FileTask *> s_running{nullptr};

// Only raises the job's stop flags (lock-free atomics); the job notices them at
// its next read and returns on its own. SA_RESETHAND makes a second signal
// fatal; SA_RESTART lets a write to a full pipe go on.
extern "C" void onStopSignal(int)
{
    if (FileTask *task = s_running.load())
        task->requestStop();
}

// Catches SIGINT and SIGTERM while a job runs, and puts back what was there.
class StopSignals
{
public:
    explicit StopSignals(FileTask *task)
    {
        s_running = task;
        struct sigaction action = {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_RESTART;
        sigaction(SIGINT, &action, &m_oldInt);
        sigaction(SIGTERM, &action, &m_oldTerm);
    }
    ~StopSignals()
    {
        sigaction(SIGINT, &m_oldInt, nullptr);
        sigaction(SIGTERM, &m_oldTerm, nullptr);
        s_running = nullptr;
    }
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

private:
    struct sigaction m_oldInt = {};
    struct sigaction m_oldTerm = {};
};

void messageOutput(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // A job's failure ends in one line that gives its reason (runTask); the
    // log's line for it, naming the file, is for the verbose.
    const bool quiet = type == QtInfoMsg || type == QtDebugMsg || logitems::isFailureCategory(context.category)
                       || logitems::isWarningCategory(context.category);
    if (quiet && !s_verbose)
        return;
    if (Progress *progress = Progress::active())
        progress->clear();
    writeTo(stderr, text + QLatin1Char('\n'));
}
} // namespace

QString unescape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(i + 1);
        if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (next == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        else {
            out += c;
            continue; // not an escape: the next character is taken as it is
        }
        ++i;
    }
    return out;
}

bool parsePositive(const QString &text, int *value)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok, 10);
    if (!ok || n < 1)
        return false;
    *value = n;
    return true;
}

void printLine(const QString &line, bool onStandardError)
{
    if (Progress *progress = Progress::active())
        progress->clear();
    writeTo(onStandardError ? stderr : stdout, line + QLatin1Char('\n'));
}

void printNote(const QString &line)
{
    if (Progress *progress = Progress::active())
        progress->clear();
    writeTo(stderr, line + QLatin1Char('\n'));
}

void printError(const QString &command, const QString &text)
{
    if (Progress *progress = Progress::active())
        progress->clear();
    QString prefix = QStringLiteral("textsplit-cli");
    if (!command.isEmpty())
        prefix += QLatin1Char(' ') + command;
    // A job's text may span lines; the report stays on one.
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    writeTo(stderr, prefix + QStringLiteral(": ") + flat + QLatin1Char('\n'));
}

int usageError(const QString &command, const QString &text)
{
    const QString help = command.isEmpty() ? QStringLiteral("textsplit-cli --help")
                                           : QStringLiteral("textsplit-cli %1 --help").arg(command);
    printError(command, QStringLiteral("%1 (see '%2')").arg(text, help));
    return StatusUsage;
}

int closeStandardOutput(const QString &command, int status)
{
    const bool flushFailed = std::fflush(stdout) != 0;
    const int error = errno;
    if (!flushFailed && !std::ferror(stdout))
        return status;
    // An earlier write may have failed with nothing left to flush: no reason then.
    printError(command, flushFailed ? QStringLiteral("write error (%1)").arg(qt_error_string(error))
                                    : QStringLiteral("write error"));
    return status == StatusOk ? StatusFailed : status;
}

void printHelp(const QCommandLineParser &parser, const QString &usage)
{
    QString text = parser.helpText();
    // The generated first line names the program only; ours names the command too.
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    if (text.startsWith(QStringLiteral("Usage:")) && end >= 0)
        text = QStringLiteral("Usage: ") + usage + text.mid(end);
    writeTo(stdout, text);
}

QString listedField(const QString &text)
{
    // Most fields need nothing: no copy is made for them.
    const auto needsEscape = [](QChar c) { return c == QLatin1Char('\\') || isControlOrBidi(c); };
    if (std::none_of(text.begin(), text.end(), needsEscape))
        return text;
    QString field;
    field.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (!needsEscape(c))
            field += c;
        else if (c == QLatin1Char('\\'))
            field += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\t'))
            field += QStringLiteral("\\t");
        else if (c == QLatin1Char('\n'))
            field += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            field += QStringLiteral("\\r");
        else
            field += QStringLiteral("\\u") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0');
    }
    return field;
}

void printResult(const QString &path, qint64 bytes, ResultState state, bool onStandardError, const QString &encoding)
{
    if (Progress *progress = Progress::active())
        progress->clear();
    const QString field = listedField(path);
    // One buffer for every line: a split prints one per part.
    thread_local QByteArray line;
    QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    line.resize(utf8.requiredSpace(field.size()) + utf8.requiredSpace(encoding.size()) + 40);
    char *at = utf8.appendToBuffer(line.data(), field);
    *at++ = '\t';
    at = std::to_chars(at, line.data() + line.size(), bytes).ptr;
    const QByteArrayView word = state == ResultState::Ok       ? QByteArrayView("\tok")
                                : state == ResultState::Removed ? QByteArrayView("\tremoved")
                                                                : QByteArrayView("\tfailed");
    std::memcpy(at, word.data(), size_t(word.size()));
    at += word.size();
    if (!encoding.isEmpty()) {
        *at++ = '\t';
        at = utf8.appendToBuffer(at, encoding);
    }
    *at++ = '\n';
    writeBytes(onStandardError ? stderr : stdout, QByteArrayView(line.constData(), at - line.constData()));
}

void installMessageHandler()
{
    qInstallMessageHandler(messageOutput);
}

void setVerbose(bool verbose)
{
    s_verbose = verbose;
    // Unless shown, the log lines are not even made.
    QLoggingCategory::defaultCategory()->setEnabled(QtInfoMsg, verbose);
}

Progress::Progress() : m_enabled(::isatty(STDERR_FILENO) == 1)
{
    if (m_enabled)
        s_progress = this;
}

Progress::~Progress()
{
    clear();
    if (s_progress == this)
        s_progress = nullptr;
}

void Progress::show(const QString &text)
{
    if (!m_enabled)
        return;
    // A split may finish thousands of parts a second; a terminal needs a few updates.
    if (m_shown && m_clock.isValid() && m_clock.elapsed() < 100)
        return;
    m_clock.start();
    // Carriage return, the text, then erase whatever a longer line left behind.
    writeTo(stderr, QLatin1Char('\r') + text + QStringLiteral("\x1b[K"));
    m_shown = true;
}

void Progress::clear()
{
    if (!m_shown)
        return;
    m_shown = false;
    writeTo(stderr, QStringLiteral("\r\x1b[K"));
}

QString Progress::figuresText(const FileTaskSign &info)
{
    const ProgressFigures figures = ProgressFigures::of(info);
    // Standard input: no length, so no share of it and no time left.
    if (!figures.lengthKnown)
        return QStringLiteral("%1, %2").arg(figures.doneText(), figures.speedText());
    QString text = QStringLiteral("%1%, %2").arg(figures.percent).arg(figures.speedText());
    if (figures.secondsLeft >= 0)
        text += QStringLiteral(", %1 left").arg(figures.timeLeftText());
    return text;
}

Progress *Progress::active()
{
    return s_progress;
}

int runTask(FileTask &task, const QString &command, Progress &progress,
            const std::function<void(const FileTaskSign &)> &onRecord)
{
    int status = StatusOk;
    QObject::connect(
        &task, &FileTask::sign_task, &task,
        [&](const FileTaskSign &info) {
            // As in a window: once stopped, what the job still says counts for nothing.
            if (task.stopRequested)
                return;
            onRecord(info);
            if (info.kind != FileTaskSign::TaskFinished)
                return;
            progress.clear();
            if (info.code != 0) {
                printError(command, info.reason.isEmpty() ? info.message
                                                          : QStringLiteral("%1 (%2)").arg(info.message, info.reason));
                status = info.code == FileTask::StoppedCode ? StatusStopped : StatusFailed;
            }
        },
        Qt::DirectConnection);
    {
        const StopSignals stopSignals(&task);
        task.run();
    }
    if (task.stopRequested) {
        progress.clear();
        printError(command, QStringLiteral("stopped"));
        return StatusStopped;
    }
    return status;
}

QString roundName(EncodingRound round)
{
    switch (round) {
    case EncodingRound::Chosen: return QStringLiteral("chosen");
    case EncodingRound::Mark: return QStringLiteral("mark");
    case EncodingRound::Utf8: return QStringLiteral("utf-8");
    case EncodingRound::Unicode: return QStringLiteral("unicode-pattern");
    case EncodingRound::Detector: return QStringLiteral("detector");
    case EncodingRound::Group: return QStringLiteral("group");
    case EncodingRound::None: return QStringLiteral("none");
    case EncodingRound::NotText: return QStringLiteral("not-text");
    }
    return QString();
}

void printWarning(const QString &command, const QString &path, const QString &warning)
{
    printError(command, QStringLiteral("warning: %1: %2").arg(path, warning));
}

} // namespace cli
