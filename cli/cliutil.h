#pragma once

#include <QElapsedTimer>
#include <QString>

#include <functional>

enum class EncodingRound;
class FileTask;
class FileTaskSign;
class QCommandLineParser;

// Helpers shared by the commands of textsplit-cli.
namespace cli {

enum Status {
    StatusOk = 0,     // the job did all it was asked
    StatusFailed = 1, // the job reported a failure; its text is on standard error
    StatusUsage = 2,  // the command line was not understood; nothing was done
    StatusStopped = 130, // the job was stopped (SIGINT or SIGTERM), as a shell reports Ctrl+C
};

// "\n", "\t", "\r" and "\\" become a line feed, a tab, a carriage return and one
// backslash. Any other backslash is kept as it is, so Windows paths survive.
QString unescape(const QString &text);

// A whole number of at least 1.
bool parsePositive(const QString &text, int *value);

// One line on standard output, UTF-8; on standard error where standard output
// carries a job's text.
void printLine(const QString &line, bool onStandardError = false);
// One line on standard error, prefixed with the tool's name and the command.
void printError(const QString &command, const QString &text);
// Reports a usage error of `command` on one line and returns StatusUsage.
int usageError(const QString &command, const QString &text);
// The parser's help with our own usage line in place of the generated one.
void printHelp(const QCommandLineParser &parser, const QString &usage);
// Flushes standard output at the command's end: when any of it could not be
// written (a full disk, /dev/full), says so and makes a done command's status
// StatusFailed, as GNU tools do. Otherwise gives `status` back.
int closeStandardOutput(const QString &command, int status);

// The round that decided an encoding, as `detect` prints it.
QString roundName(EncodingRound round);
// A warning about a job's input on standard error: the job goes on.
void printWarning(const QString &command, const QString &path, const QString &warning);
// A line of its own on standard error, as it is.
void printNote(const QString &line);

// A field of a tab-separated listing: a tab, a line feed or a carriage return
// as \t, \n, \r, another control or bidirectional-formatting character as
// \uXXXX, and a backslash as \\, so that a line keeps its fields and reads
// back to what it names.
QString listedField(const QString &text);

// The result line of one part or input: path, size in bytes and state,
// tab-separated, put together in UTF-8 at once (a split prints one per part);
// a join's input has the label of the encoding it was read with after them.
// Removed: a part that a failure ended, whose file is gone.
enum class ResultState { Ok, Failed, Removed };
void printResult(const QString &path, qint64 bytes, ResultState state, bool onStandardError = false,
                 const QString &encoding = QString());
inline void printResult(const QString &path, qint64 bytes, bool ok, bool onStandardError = false,
                        const QString &encoding = QString())
{
    printResult(path, bytes, ok ? ResultState::Ok : ResultState::Failed, onStandardError, encoding);
}

// The core logs each step as an information message; that is noise on a terminal
// whose standard output holds the results, so it goes to standard error only
// when asked for. Warnings always do, except a job's failure lines: the job's
// last line gives that failure and its reason.
void installMessageHandler();
void setVerbose(bool verbose);

// A self-overwriting status line on standard error, only when standard error is
// a terminal; cleared when the command ends or before any other text goes there.
class Progress
{
public:
    // The figures of a TaskProgress record: "42%, 85.3 MB/s, 0:12 left".
    static QString figuresText(const FileTaskSign &info);

public:
    Progress();
    ~Progress();
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    void show(const QString &text);
    void clear();

    // The line currently shown, if any: the message handler clears it first.
    static Progress *active();

private:
    bool m_enabled = false;
    bool m_shown = false;
    QElapsedTimer m_clock;
};

// Runs `task` on this thread: the same job the windows queue on their pool, so
// the files are the same. `onRecord` sees every record; a failed TaskFinished
// also clears the progress line, puts its text on standard error and makes the
// result StatusFailed. SIGINT and SIGTERM meanwhile stop the job as a window's
// Stop does: its records after that are dropped, one line on standard error
// says it was stopped, and the result is StatusStopped. A second signal ends
// the tool at once.
int runTask(FileTask &task, const QString &command, Progress &progress,
            const std::function<void(const FileTaskSign &)> &onRecord);

} // namespace cli
