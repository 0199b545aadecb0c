/*
 * Provokes one failure per data row in a split or join job and checks both the record the job
 * signals and the line it logs. QtTest calls init before each row and cleanup after it, so a row
 * has its own temporary folder and an empty list of captured failures. The setup column is a
 * keyword that reasons turns into a broken input, output or setting; the job then runs through
 * firstFailure. The message handler and the test share the file-level list.
 */
#include "join/jointexts.h"
#include "join/textjointask.h"
#include "settings/splitchoices.h"
#include "split/splittexts.h"
#include "split/partfile.h"
#include "split/textsplittask.h"
#include "tasks/logitems.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <memory>
#include <unistd.h>

// Every failure keeps its fixed text, and says why in the system's (or PCRE2's)
// words: in the record the window and the command line read, and in a log line
// shown as a failure that names the file.
class TestFailureReasons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void reasons_data();
    void reasons();

private:
    // Held by pointer so that cleanup can delete the folder at a chosen moment, after its
    // permissions are restored.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {
QStringList s_failures;
QtMessageHandler s_previous = nullptr;

// Failure lines are kept; everything else goes on to QtTest.
void captureFailures(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Both conditions must hold: a failure category logged at another level goes to the previous
    // handler, and the test then finds no line for it.
    if (logitems::isFailureCategory(context.category) && type == QtWarningMsg)
        s_failures.append(text);
    else if (s_previous)
        s_previous(type, context, text);
}

// The job's first failed record (a part, an input, or the job itself).
FileTaskSign firstFailure(FileTask &task)
{
    FileTaskSign failure;
    bool found = false;
    // The direct connection runs the lambda inside the emit, so the local variables are filled
    // without an event loop. Only the first record with code -1 is kept, as later ones could
    // describe a consequence. If none arrives, the default record is returned and the comparisons
    // in reasons expose it.
    QObject::connect(&task, &FileTask::sign_task, &task, [&](const FileTaskSign &info) {
        if (!found && info.code == -1) {
            failure = info;
            found = true;
        }
    }, Qt::DirectConnection);
    task.run();
    return failure;
}

QString tooLongName()
{
    // With the suffix the name has 304 characters, past the 255-byte limit common to file systems,
    // so creating it fails with ENAMETOOLONG.
    return QString(300, QLatin1Char('n')) + QStringLiteral(".txt");
}
}

void TestFailureReasons::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The list is file-level and outlives a row; a line left from the row before could satisfy
    // this one's check.
    s_failures.clear();
    s_previous = qInstallMessageHandler(captureFailures);
}

void TestFailureReasons::cleanup()
{
    // This also runs after a skipped or failed row. Rows without a locked folder make the
    // permission call fail, which is ignored.
    qInstallMessageHandler(s_previous);
    // A folder made read-only must be writable again to be removed.
    QFile::setPermissions(m_dir->filePath(QStringLiteral("locked")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_dir.reset();
}

void TestFailureReasons::reasons_data()
{
    QTest::addColumn<QString>("job");   // "split" or "join"
    QTest::addColumn<QString>("setup"); // what goes wrong
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("file"); // relative to the folder; named by the log line

    // The expected reasons are built from errno values at run time, so they follow the wording of
    // the system the test runs on.
    const QString notDir = qt_error_string(ENOTDIR);
    const QString tooLong = qt_error_string(ENAMETOOLONG);
    const QString denied = qt_error_string(EACCES);
    const QString noSpace = qt_error_string(ENOSPC);
    const QString missing = qt_error_string(ENOENT);

    QTest::newRow("split: output folder under a file")
        << "split" << "folder under a file" << splittexts::cannotCreateDir() << notDir << "in.txt/out";
    QTest::newRow("split: output folder name too long")
        << "split" << "long output name" << splittexts::cannotCreateDir() << tooLong << tooLongName();
    QTest::newRow("split: part folder not writable")
        << "split" << "locked folder" << splittexts::cannotCreatePart() << denied << "locked/in.01.txt";
    QTest::newRow("split: no space for a part")
        << "split" << "part on a full disk" << splittexts::cannotWritePart() << noSpace << "out/in.01.txt";
    QTest::newRow("split: source missing")
        << "split" << "no input" << splittexts::cannotOpenSource() << missing << "in.txt";
    // The offset 3 is the end of the pattern a(b, where the parenthesis is still open. No output
    // is to blame here, so the log line is expected to name the source.
    QTest::newRow("split: bad expression")
        << "split" << "expression a(b" << splittexts::badRegex()
        << splittexts::regexReason(QStringLiteral("missing closing parenthesis"), 3) << "in.txt";

    QTest::newRow("join: output folder under a file")
        << "join" << "folder under a file" << jointexts::cannotCreateOutput() << notDir << "in.txt/out.txt";
    QTest::newRow("join: output name too long")
        << "join" << "long output name" << jointexts::cannotCreateOutput() << tooLong << tooLongName();
    QTest::newRow("join: output folder not writable")
        << "join" << "locked folder" << jointexts::cannotCreateOutput() << denied << "locked/out.txt";
    QTest::newRow("join: input missing")
        << "join" << "no input" << jointexts::cannotOpenInput() << missing << "in.txt";
}

void TestFailureReasons::reasons()
{
    QFETCH(QString, job);
    QFETCH(QString, setup);
    QFETCH(QString, message);
    QFETCH(QString, reason);
    QFETCH(QString, file);

    const QDir dir(m_dir->path());
    QString input = dir.filePath(QStringLiteral("in.txt"));
    QString output = dir.filePath(job == QLatin1String("split") ? QStringLiteral("out") : QStringLiteral("out.txt"));
    // The rows for a missing input leave the file out. For the others, the inner scope closes the
    // file and so flushes it before the job reads it.
    if (setup != QLatin1String("no input")) {
        QFile in(input);
        QVERIFY(in.open(QIODevice::WriteOnly));
        in.write("a|b|c\n");
    }
    if (setup == QLatin1String("folder under a file")) {
        // The input is a regular file, so using it as a parent folder gives ENOTDIR.
        output = input + (job == QLatin1String("split") ? QStringLiteral("/out") : QStringLiteral("/out.txt"));
    } else if (setup == QLatin1String("long output name")) {
        output = dir.filePath(tooLongName());
    } else if (setup == QLatin1String("locked folder")) {
        // Root may write into a folder whatever its mode, so the expected EACCES would not occur.
        if (geteuid() == 0)
            QSKIP("permissions do not bind root");
        QVERIFY(dir.mkdir(QStringLiteral("locked")));
        // Read and execute let the folder be entered and listed, but without write permission
        // nothing can be created in it.
        QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("locked")), QFile::ReadOwner | QFile::ExeOwner));
        output = dir.filePath(job == QLatin1String("split") ? QStringLiteral("locked") : QStringLiteral("locked/out.txt"));
    } else if (setup == QLatin1String("part on a full disk")) {
        // Opening /dev/full works and writing to it fails with ENOSPC, which imitates a full disk
        // without filling one.
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        QVERIFY(dir.mkdir(QStringLiteral("out")));
    }

    FileTaskSign failure;
    if (job == QLatin1String("split")) {
        TextSplitTask task;
        task.settings.File = input;
        task.settings.Path = output;
        task.settings.SplitWay = setup.startsWith(QLatin1String("expression")) ? SplitBySeparateRegex
                                                                                : SplitBySeparateString;
        task.settings.SeparateString = QStringLiteral("|");
        // Everything after the first space is taken: "expression a(b" gives a(b. Other setups also
        // leave some text here, but their SplitWay selects the separator string.
        task.settings.SeparateRegex = setup.section(QLatin1Char(' '), 1);
        // A link under a part's name is replaced, not written through: the part's bytes go to the full device instead.
        if (setup == QLatin1String("part on a full disk"))
            task.setPartOutputs([](const QString &) { return std::make_unique<PartFile>(QStringLiteral("/dev/full")); });
        failure = firstFailure(task);
    } else {
        TextJoinTask task;
        task.items.append({ nullptr, input });
        task.settings.EntireFile = output;
        failure = firstFailure(task);
    }

    QCOMPARE(failure.message, message);
    QCOMPARE(failure.reason, reason);
    // The closing quote is part of the match, so a line naming in.txt/out cannot pass for one
    // naming in.txt.
    const QString named = QLatin1Char('"') + dir.filePath(file) + QStringLiteral("\" ");
    const QString why = logitems::reasonLabel() + QStringLiteral(" \"") + reason + QStringLiteral("\" ");
    bool logged = false;
    // File and reason must appear in the same line, with the reason last; two lines that each hold
    // one of them do not count.
    for (const QString &line : std::as_const(s_failures))
        logged = logged || (line.contains(named) && line.endsWith(why));
    // On failure the captured lines are printed, which shows whether the line was absent or only
    // worded differently.
    QVERIFY2(logged, qPrintable(s_failures.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestFailureReasons)
#include "tst_failurereasons.moc"
