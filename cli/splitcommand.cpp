#include "cli/clicommands.h"
#include "cli/cliutil.h"
#include "cli/commandline.h"
#include "cli/splitcommandline.h"

#include "split/textsplittask.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace {
const QString Command = QStringLiteral("split");

// What a split prints as its records come: a line per part, a progress line,
// a warning about the input.
class SplitPrinter
{
public:
    SplitPrinter(const QString &input, bool dryRun, cli::Progress &progress)
        : m_input(input), m_dryRun(dryRun), m_progress(progress)
    {
    }

    void show(const FileTaskSign &info)
    {
        switch (info.kind) {
        case FileTaskSign::TaskStarted:
            m_progress.show(QStringLiteral("reading %1").arg(m_input));
            break;
        case FileTaskSign::ItemFinished:
            printPart(++m_count, info);
            break;
        case FileTaskSign::TaskProgress:
            m_progress.show(QStringLiteral("split %1: %2 parts, %3")
                                .arg(m_input).arg(m_count).arg(cli::Progress::figuresText(info)));
            break;
        case FileTaskSign::ItemNote:
            // The real split logs its findings; a dry run is read for them.
            // Number 0: about the whole text.
            if (m_dryRun && info.itemNumber > 0)
                cli::printNote(QStringLiteral("warning: %1: part %2: %3")
                                   .arg(m_input)
                                   .arg(info.itemNumber)
                                   .arg(info.warning));
            else if (m_dryRun)
                cli::printNote(QStringLiteral("warning: %1: %2").arg(m_input, info.warning));
            break;
        case FileTaskSign::TaskFinished:
            if (!info.warning.isEmpty())
                cli::printWarning(Command, m_input, info.warning);
            break;
        default:
            break;
        }
    }

private:
    // A measured part (--dry-run) or a written one.
    static void printPart(qint64 number, const FileTaskSign &info)
    {
        if (info.figures.isSet()) {
            cli::printLine(previewLine(number, info));
            return;
        }
        // A removed part holds nothing, and standard error says why it went.
        if (info.code == FileTask::RemovedCode) {
            cli::printResult(info.target, 0, cli::ResultState::Removed);
            cli::printError(Command, QStringLiteral("removed %1: %2").arg(info.target, failureText(info)));
            return;
        }
        // A failed part wrote nothing that stays; what stands under its name is not its.
        const qint64 bytes = info.figures.bytes >= 0 ? info.figures.bytes
                             : info.code == 0        ? QFileInfo(info.target).size()
                                                     : 0;
        cli::printResult(info.target, bytes, info.code == 0);
    }

    static QString failureText(const FileTaskSign &info)
    {
        return info.reason.isEmpty() ? info.message : QStringLiteral("%1 (%2)").arg(info.message, info.reason);
    }

    // A --dry-run line: number, path, characters, bytes, first line; a tab in the
    // line would start a column of its own, and is shown as a blank.
    static QString previewLine(qint64 number, const FileTaskSign &info)
    {
        QString line = info.figures.shownLine();
        line.replace(QLatin1Char('\t'), QLatin1Char(' '));
        return QStringLiteral("%1\t%2\t%3\t%4\t%5")
            .arg(number)
            .arg(cli::listedField(info.target))
            .arg(info.figures.chars)
            .arg(info.figures.bytes)
            .arg(cli::listedField(line));
    }

    const QString m_input;
    const bool m_dryRun;
    cli::Progress &m_progress;
    qint64 m_count = 0;
};

int runSplit(const cli::SplitJob &job)
{
    TextSplitTask task;
    task.settings = job.settings;
    task.inputEncoding = job.inputEncoding;
    task.options = job.options;
    task.sendsItemStarts = false; // only finished parts are printed
    cli::Progress progress;
    SplitPrinter printer(job.settings.File, job.options.measureOnly, progress);
    return cli::runTask(task, Command, progress, [&](const FileTaskSign &info) { printer.show(info); });
}
} // namespace

int runSplitCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    const cli::SplitSwitches switches;
    cli::describeSplit(&parser, switches);
    if (const std::optional<int> status = cli::startCommand(
            parser, arguments, Command, QStringLiteral("textsplit-cli split [options] INPUT OUTDIR")))
        return *status;
    const Valued<cli::SplitJob> job = cli::readSplitJob(parser, switches);
    if (!job)
        return cli::usageFailure(Command, job.outcome());
    return runSplit(job.value());
}
