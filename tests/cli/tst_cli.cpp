/*
 * Runs textsplit-cli as a child process and checks what its user gets: exit status, listing on
 * standard output, messages on standard error and files on disk. init() makes a fresh temporary
 * folder for each row, which is also the tool's working directory, so relative arguments and
 * path() name the same files. run() gathers a CliRun, listedPaths() and listedParts() follow its
 * listing to the files, and the bytes are compared with the input, another run, or what gzip,
 * iconv or sha256sum make of them. A few tests call the command-line reader or a job in this
 * process instead.
 */
#include "oddfiles.h"

#include "cli/cliutil.h"
#include "cli/splitcommandline.h"
#include "join/textjointask.h"
#include "settings/splitchoices.h"
#include "settings/xcfg.h"
#include "split/splittexts.h"
#include "split/textsplittask.h"
#include "textio/textencoding.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCodec>

#include <QtTest>

#include <memory>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <sys/types.h>

namespace {
// What one run of the tool left.
struct CliRun
{
    // A run that could not start or did not end in time keeps these defaults. No test expects
    // status -1, so such a run fails the comparison of the status instead of passing for a
    // success.
    bool normalExit = false;
    int status = -1;
    QByteArray out;
    QByteArray err;

    // Splitting an empty array would give one empty element, so no output is turned into an empty
    // list first. Trimming drops the last line feed, which would otherwise add an empty line:
    // "a\nb\n" gives two lines, not three.
    QList<QByteArray> outLines() const { return out.isEmpty() ? QList<QByteArray>() : out.trimmed().split('\n'); }
    QList<QByteArray> errLines() const { return err.isEmpty() ? QList<QByteArray>() : err.trimmed().split('\n'); }
};

// Enough Chinese per chapter for the detector to be sure of GB18030 as well.
QString novelText(int chapters)
{
    // One preface line, then three lines a chapter: heading, body and an empty one, all ended by
    // CR LF. novelText(5) therefore has 1 + 3 * 5 = 16 lines. A split at the headings gives one
    // part more than there are chapters, because the preface becomes a part of its own.
    QString text = QStringLiteral("序言：这是一部用于测试的小说。\r\n");
    for (int i = 1; i <= chapters; ++i) {
        text += QStringLiteral("第%1章 山中岁月\r\n").arg(i);
        text += QStringLiteral("　　他走进山里，看见一条小河从石头中间流过，河水清澈见底。"
                               "天色渐渐暗了下来，远处的村庄亮起了灯火，他决定在这里过夜。\r\n\r\n");
    }
    return text;
}

QByteArray encoded(const char *codec, const QString &text)
{
    // A codec name Qt does not know stops a debug build at the assertion. Rows that need a byte
    // order mark put it in front of the result themselves.
    QTextCodec *c = QTextCodec::codecForName(codec);
    Q_ASSERT(c);
    return c->fromUnicode(text);
}
}

class TestCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around each row of a table, not just around each test
    // function, so no row sees files left by the one before it.
    void init();
    void cleanup();

    void exitStatus_data();
    void exitStatus();
    void fileSizeLimit_data();
    void fileSizeLimit();
    void failureReasons_data();
    void failureReasons();
    void stoppedJobStatus();
    void splitListsParts();
    void dryRun();
    void headerNamesAndJoinOptions();
    void chapters_data();
    void chapters();
    void packing_data();
    void packing();
    void auditCapped_data();
    void auditCapped();
    void escapes_data();
    void escapes();
    void sameBytesAsJob();
    void configReplay_data();
    void configReplay();
    void joinListsInputs();
    void detect_data();
    void detect();
    void encodingOverride();
    void inputEncoding();
    void notText_data();
    void notText();
    void garbledWarning();
    void verbose();
    void stopSignal_data();
    void stopSignal();
    void splitCommandLine_data();
    void splitCommandLine();
    void standardInput_data();
    void standardInput();
    void filter_data();
    void filter();
    void outputEncoding_data();
    void outputEncoding();
    void csvDelimiter_data();
    void csvDelimiter();
    void csvRecords_data();
    void csvRecords();
    void naturalOrderJoin();
    void joinToStandardOutput();
    void namingAndEmptyParts();
    void manifestRoundTrip_data();
    void manifestRoundTrip();
    void manifestRefusals_data();
    void manifestRefusals();
    void splitNeverOverwritesInput_data();
    void splitNeverOverwritesInput();
    void twoSplitsIntoOneFolder();
    void listingWriteError_data();
    void listingWriteError();
    void unwritableAddedText_data();
    void unwritableAddedText();

private:
    // Runs the tool under a file-size limit (ulimit -f); the default only keeps a
    // tool that reads /dev/zero from filling the disk.
    CliRun run(const QStringList &arguments, long maxFileBytes = 64L << 20, const QByteArray &input = {}) const;
    // Runs the tool with `input` on its standard input.
    CliRun runFed(const QStringList &arguments, const QByteArray &input) const { return run(arguments, 64L << 20, input); }
    // The bytes of the listed parts, in the order printed.
    QList<QByteArray> listedParts(const CliRun &result) const;
    // What a program made of `input` on its standard input, or an empty array.
    static QByteArray piped(const QString &program, const QStringList &arguments, const QByteArray &input);
    // Takes a name relative to the temporary folder; QTemporaryDir does not allow absolute ones.
    // It works between init() and cleanup(), while m_dir is set.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    void writeFile(const QString &name, const QByteArray &bytes) const;
    // Takes a path as it stands, unlike writeFile(), which takes a name inside the temporary
    // folder. Callers wrap listed names in path() first, because this process does not run in that
    // folder.
    static QByteArray readFile(const QString &path);
    // The listed part or input paths, in the order printed.
    static QStringList listedPaths(const CliRun &result);

    // Held by pointer so that init() can replace it for each row; resetting it deletes the folder
    // with all that the tool wrote there.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCli::init()
{
    // Assigning a new folder also drops an old one. The files below are the common inputs: a UTF-8
    // novel of five chapters, an empty file and three short ASCII lines. A test may overwrite
    // them, as headerNamesAndJoinOptions() does with novel.txt, since the next row starts from new
    // ones.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    writeFile(QStringLiteral("novel.txt"), novelText(5).toUtf8());
    writeFile(QStringLiteral("empty.txt"), QByteArray());
    writeFile(QStringLiteral("plain.txt"), QByteArray("one\ntwo\nthree\n"));
    // The folder and the FIFO stand in for inputs that exist but are no regular files. The test
    // stops here if either cannot be made, as rows that expect a refusal would otherwise pass
    // because the name is missing.
    QVERIFY(!makeOddFile(QStringLiteral("folder"), m_dir->path(), QStringLiteral("folder")).isEmpty());
    QVERIFY(!makeOddFile(QStringLiteral("FIFO"), m_dir->path(), QStringLiteral("fifo")).isEmpty());
}

void TestCli::cleanup()
{
    // Runs after a failed row too, so a failure leaves no folder behind.
    m_dir.reset();
}

CliRun TestCli::run(const QStringList &arguments, long maxFileBytes, const QByteArray &input) const
{
    // Starts the tool, feeds it, waits for its end and copies what it left. Nothing is verified
    // here: each early return hands back the defaults of CliRun, and the calling test fails on
    // them with its own row named.
    QProcess process;
    process.setWorkingDirectory(m_dir->path());
    // Only the limit: what SIGXFSZ does to the tool is the tool's own affair.
    process.setChildProcessModifier([maxFileBytes] {
        // This runs in the child between fork and exec, so it makes nothing but system calls, and
        // the limit carries over to the tool. Soft and hard limit are the same, so the tool cannot
        // raise its own. If the limit cannot be set, _exit() leaves at once without running the
        // exit handlers copied from this process, and 125 is a status no test expects.
        const rlimit limit{rlim_t(maxFileBytes), rlim_t(maxFileBytes)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(125);
    });
    process.start(QStringLiteral(TEXTSPLIT_CLI), arguments);
    CliRun result;
    if (!process.waitForStarted())
        return result;
    // The bytes are queued here and sent while waitForFinished() runs. Closing the channel takes
    // effect once they are written and gives the tool its end of input; with the default empty
    // input a tool that reads standard input sees the end straight away instead of waiting.
    process.write(input);
    process.closeWriteChannel();
    // Two minutes. Waiting also drains both output pipes into the process object, so a long
    // listing does not block the tool. On a timeout the destructor of the process kills the tool.
    if (!process.waitForFinished(120000))
        return result;
    result.normalExit = process.exitStatus() == QProcess::NormalExit;
    result.status = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

void TestCli::writeFile(const QString &name, const QByteArray &bytes) const
{
    // qFatal() ends the whole test program. A QVERIFY would just return from this helper, and the
    // test would go on with an input that is missing or cut short.
    QFile f(path(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(f.fileName()));
}

QByteArray TestCli::readFile(const QString &path)
{
    QFile f(path);
    // The text makes a missing file differ from an empty one: a comparison with expected bytes
    // then fails and shows the reason, even where an empty part is expected.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<cannot read>");
    return f.readAll();
}

QList<QByteArray> TestCli::listedParts(const CliRun &result) const
{
    // The tool prints paths relative to its working directory, so path() leads to the files. A
    // listed part that is not on disk adds the text from readFile() instead of being left out,
    // which keeps the positions in step with the listing. Not for a dry run, whose rows begin with
    // a number.
    QList<QByteArray> parts;
    for (const QString &part : listedPaths(result))
        parts << readFile(path(part));
    return parts;
}

QByteArray TestCli::piped(const QString &program, const QStringList &arguments, const QByteArray &input)
{
    // Runs another program as a reference for the tool's output. Failure to start, a timeout, a
    // crash and a status other than 0 all give an empty array, so a caller that expects output has
    // to tell an empty result from a real one, as outputEncoding() does.
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted())
        return QByteArray();
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished() || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput();
}

QStringList TestCli::listedPaths(const CliRun &result)
{
    // The path is the first field, up to the first tab, and is read as UTF-8 whatever encoding the
    // parts have. A dry run puts the part's number in front of the path, so packing() picks the
    // field itself.
    QStringList paths;
    for (const QByteArray &line : result.outLines())
        paths << QString::fromUtf8(line.split('\t').constFirst());
    return paths;
}

void TestCli::exitStatus_data()
{
    // The rows fix the meaning of the three statuses: 0 for work done or help shown, 2 for a
    // command line or configuration the tool cannot use, 1 for a job that could not be carried
    // out. A missing config is therefore 2, but a missing input is 1.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");

    const QString novel = QStringLiteral("novel.txt");
    const QString out = QStringLiteral("out");
    QTest::newRow("no command") << QStringList() << 2;
    QTest::newRow("unknown command") << QStringList{"frob"} << 2;
    QTest::newRow("unknown tool option") << QStringList{"--frob"} << 2;
    QTest::newRow("tool help") << QStringList{"--help"} << 0;
    QTest::newRow("split help") << QStringList{"split", "--help"} << 0;
    QTest::newRow("join help") << QStringList{"join", "-h"} << 0;
    QTest::newRow("detect help") << QStringList{"detect", "--help"} << 0;

    QTest::newRow("split: no way") << QStringList{"split", novel, out} << 2;
    QTest::newRow("split: two ways") << QStringList{"split", "--parts", "2", "--lines", "3", novel, out} << 2;
    QTest::newRow("split: parts not a number") << QStringList{"split", "--parts", "x", novel, out} << 2;
    QTest::newRow("split: parts zero") << QStringList{"split", "--parts", "0", novel, out} << 2;
    QTest::newRow("split: lines negative") << QStringList{"split", "--lines", "-3", novel, out} << 2;
    QTest::newRow("split: size without number") << QStringList{"split", "--size", "KB", novel, out} << 2;
    QTest::newRow("split: empty separator") << QStringList{"split", "--separator", "", novel, out} << 2;
    QTest::newRow("split: invalid regex") << QStringList{"split", "--regex", "(", novel, out} << 2;
    QTest::newRow("split: bad place") << QStringList{"split", "--regex", "x", "--place", "middle", novel, out} << 2;
    QTest::newRow("split: chapters and separator")
        << QStringList{"split", "--chapters", "--separator", "x", novel, out} << 2;
    QTest::newRow("split: chapters and regex") << QStringList{"split", "--chapters", "--regex", "x", novel, out} << 2;
    // With chapters a heading begins its part, so placing it in the upper part is refused. The row
    // "split: chapters" gives the place "lower" and is accepted.
    QTest::newRow("split: chapters placed upper")
        << QStringList{"split", "--chapters", "--place", "upper", novel, out} << 2;
    QTest::newRow("split: chapter length zero")
        << QStringList{"split", "--chapters", "--chapter-max-length", "0", novel, out} << 2;
    QTest::newRow("split: chapter length unreadable")
        << QStringList{"split", "--chapters", "--chapter-max-length", "4x", novel, out} << 2;
    // The length has an upper bound as well as a lower one: 0 is refused above, 70000 here.
    QTest::newRow("split: chapter length too long")
        << QStringList{"split", "--chapters", "--chapter-max-length", "70000", novel, out} << 2;
    QTest::newRow("split: chapter length alone")
        << QStringList{"split", "--lines", "2", "--chapter-max-length", "9", novel, out} << 2;
    QTest::newRow("split: chapters") << QStringList{"split", "--chapters", "--place", "lower", novel, out} << 0;
    QTest::newRow("split: both extend switches")
        << QStringList{"split", "--parts", "2", "--extend-line", "--no-extend-line", novel, out} << 2;
    // The option stands last, so nothing follows that could be taken as its value.
    QTest::newRow("split: option without value") << QStringList{"split", novel, out, "--parts"} << 2;
    QTest::newRow("split: unknown option") << QStringList{"split", "--parts", "2", "--frob", novel, out} << 2;
    QTest::newRow("split: no outdir") << QStringList{"split", "--parts", "2", novel} << 2;
    QTest::newRow("split: extra argument") << QStringList{"split", "--parts", "2", novel, out, "more"} << 2;
    QTest::newRow("split: unreadable config") << QStringList{"split", "--config", "none.cfg", novel, out} << 2;
    QTest::newRow("split: missing input") << QStringList{"split", "--parts", "2", "missing.txt", out} << 1;
    QTest::newRow("split: empty input") << QStringList{"split", "--parts", "2", "empty.txt", out} << 1;
    QTest::newRow("split: outdir below a file") << QStringList{"split", "--parts", "2", novel, "plain.txt/sub"} << 1;
    QTest::newRow("split: outdir is a file") << QStringList{"split", "--parts", "2", novel, "plain.txt"} << 1;
    QTest::newRow("split: input is a folder") << QStringList{"split", "--parts", "2", "folder", out} << 1;
    // Opening a FIFO to read waits for a writer, and here there is none. The tool has to refuse it
    // by its kind; if it waited, run() would give up after two minutes and the status would be -1.
    QTest::newRow("split: input is a FIFO") << QStringList{"split", "--parts", "2", "fifo", out} << 1;
    QTest::newRow("split: unknown encoding")
        << QStringList{"split", "--parts", "2", "--encoding", "NO-SUCH", novel, out} << 2;
    QTest::newRow("split: csv delimiter of two characters")
        << QStringList{"split", "--lines", "2", "--csv", "--csv-delimiter", ";;", novel, out} << 2;
    QTest::newRow("split: repeat-header zero") << QStringList{"split", "--lines", "2", "--repeat-header", "0", novel, out} << 2;
    QTest::newRow("split: dry run of a missing input") << QStringList{"split", "--dry-run", "--parts", "2", "missing.txt", out} << 1;
    // Together with the next row this marks both ends of the range: 0 and 10 digits are refused.
    QTest::newRow("split: digits zero") << QStringList{"split", "--parts", "2", "--digits", "0", novel, out} << 2;
    QTest::newRow("split: digits ten") << QStringList{"split", "--parts", "2", "--digits", "10", novel, out} << 2;
    QTest::newRow("split: digits not a number") << QStringList{"split", "--parts", "2", "--digits", "x", novel, out} << 2;
    QTest::newRow("split: template without {n}") << QStringList{"split", "--parts", "2", "--name", "{stem}.{ext}", novel, out} << 2;
    QTest::newRow("split: template with an unknown field")
        << QStringList{"split", "--parts", "2", "--name", "{stem}.{N}", novel, out} << 2;
    QTest::newRow("split: template, number against title")
        << QStringList{"split", "--chapters", "--name-from-match", "--name", "{title}{n}", novel, out} << 2;
    QTest::newRow("split: template, title twice")
        << QStringList{"split", "--chapters", "--name", "{title}-{n}-{title}", novel, out} << 2;
    QTest::newRow("split: done") << QStringList{"split", "--parts", "2", novel, out} << 0;
    QTest::newRow("split: filter without a command") << QStringList{"split", "--lines", "2", "--filter", "", novel, out} << 2;
    QTest::newRow("split: unknown output encoding")
        << QStringList{"split", "--lines", "2", "--output-encoding", "NO-SUCH", novel, out} << 2;
    // A mark is accepted together with --output-encoding, as the rows of outputEncoding() show;
    // alone it is a usage error.
    QTest::newRow("split: bom alone") << QStringList{"split", "--lines", "2", "--bom", novel, out} << 2;
    QTest::newRow("split: done with encoding")
        << QStringList{"split", "--parts", "2", "--encoding", "utf-8", novel, out} << 0;

    QTest::newRow("join: no output") << QStringList{"join", novel} << 2;
    QTest::newRow("join: no input") << QStringList{"join", "-o", "joined.txt"} << 2;
    QTest::newRow("join: missing input") << QStringList{"join", "-o", "joined.txt", novel, "missing.txt"} << 1;
    QTest::newRow("join: output folder missing") << QStringList{"join", "-o", "no/such/joined.txt", novel} << 1;
    // The command line is well formed, so this is a failed job, not a usage error.
    QTest::newRow("join: output is an input") << QStringList{"join", "-o", novel, novel} << 1;
    QTest::newRow("join: input is a FIFO") << QStringList{"join", "-o", "joined.txt", novel, "fifo"} << 1;
    // The device has no end, so reading it to the end would fill the disk. If the tool did read
    // it, the default limit of run(), 64 << 20 = 67108864 bytes, would stop the output file there.
    QTest::newRow("join: input is /dev/zero") << QStringList{"join", "-o", "joined.txt", "/dev/zero"} << 1;
    QTest::newRow("join: unknown encoding")
        << QStringList{"join", "--encoding", "NO-SUCH", "-o", "joined.txt", novel} << 2;
    QTest::newRow("join: skip-lines not a number") << QStringList{"join", "--skip-lines", "x", "-o", "joined.txt", novel} << 2;
    QTest::newRow("join: folder without files") << QStringList{"join", "-o", "joined.txt", "folder"} << 2;
    QTest::newRow("join: done") << QStringList{"join", "-o", "joined.txt", novel, "plain.txt"} << 0;
    QTest::newRow("join: input encoding of no input")
        << QStringList{"join", "--input-encoding", "plain.txt=GB18030", "-o", "joined.txt", novel} << 2;
    QTest::newRow("join: input encoding of an unknown name")
        << QStringList{"join", "--input-encoding", "novel.txt=NO-SUCH", "-o", "joined.txt", novel} << 2;
    QTest::newRow("join: input encoding without a name")
        << QStringList{"join", "--input-encoding", "novel.txt", "-o", "joined.txt", novel} << 2;
    QTest::newRow("join: input encoding without a path")
        << QStringList{"join", "--input-encoding", "=UTF-8", "-o", "joined.txt", novel} << 2;
    // The path before the equals sign is spelled differently from the INPUT, with "./" in front,
    // and still has to match it. The rows above cover a path that is no input, an unknown
    // encoding, and a missing half on either side.
    QTest::newRow("join: input encoding")
        << QStringList{"join", "--input-encoding", "./novel.txt=UTF-8", "-o", "joined.txt", novel} << 0;
    QTest::newRow("join: done with a detector's name")
        << QStringList{"join", "--encoding", "UHC", "-o", "joined.txt", "plain.txt"} << 0;

    QTest::newRow("detect: no file") << QStringList{"detect"} << 2;
    QTest::newRow("detect: missing file") << QStringList{"detect", novel, "missing.txt"} << 1;
    QTest::newRow("detect: a FIFO") << QStringList{"detect", novel, "fifo"} << 1;
    QTest::newRow("detect: a folder") << QStringList{"detect", "folder"} << 1;
    QTest::newRow("detect: done") << QStringList{"detect", novel, "plain.txt"} << 0;
    QTest::newRow("detect: unknown encoding") << QStringList{"detect", "--encoding", "x", novel} << 2;
}

// Every outcome has its status and, unless all went well, one line on standard error.
void TestCli::exitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);

    // Each row needs a run that ended by itself; a tool killed by a signal would fail here before
    // its status is looked at.
    const CliRun result = run(arguments);
    QVERIFY(result.normalExit);
    QCOMPARE(result.status, status);
    // Success also needs some output, be it help or a listing, and a silent standard error. That
    // rules out a tool that ends with 0 without having done anything.
    if (status == 0) {
        QVERIFY2(result.err.isEmpty(), result.err.constData());
        QVERIFY(!result.out.isEmpty());
    } else {
        QCOMPARE(result.errLines().size(), 1);
        QVERIFY(result.err.startsWith("textsplit-cli"));
    }
    if (status == 2) // a usage error writes nothing
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("out"))));
}

void TestCli::fileSizeLimit_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("failure");
    // With the system's reason after the failure's own text.
    const QString reason = QStringLiteral(" (%1)").arg(qt_error_string(EFBIG));
    // The reason is asked of the system instead of being written out, so it follows the system's
    // language. One part keeps all of big.txt in a single output file, which is what the limit
    // applies to.
    QTest::newRow("split") << QStringList{"split", "--parts", "1", "big.txt", "out"}
                           << QStringLiteral("无法写入块文件") + reason;
    QTest::newRow("join") << QStringList{"join", "-o", "joined.txt", "big.txt"}
                          << QStringLiteral("写入合并的新文件失败。") + reason;
}

// Past `ulimit -f` the write fails and the tool says so, instead of dying of SIGXFSZ.
void TestCli::fileSizeLimit()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, failure);
    writeFile(QStringLiteral("big.txt"), QByteArray(256 * 1024, 'x'));

    // big.txt has 256 * 1024 = 262144 bytes and the limit is 64 * 1024 = 65536, so the output can
    // hold a quarter of it. The input is written by this process, which has no such limit.
    const CliRun result = run(arguments, 64 * 1024);
    QVERIFY2(result.normalExit, "the tool was killed");
    QCOMPARE(result.status, 1);
    QVERIFY2(QString::fromUtf8(result.err).contains(failure), result.err.constData());
    // The rest concerns the split's listing. The part that was cut short still has a row with the
    // usual three fields, but with size 0 and "removed" in place of "ok", so a script reading the
    // list learns of it.
    if (arguments.first() != QLatin1String("split"))
        return;
    // The part the limit cut short is gone, and both the listing and standard error say so.
    QCOMPARE(result.out, QByteArray("out/big.01.txt\t0\tremoved\n"));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("out/big.01.txt"))));
    QVERIFY2(QString::fromUtf8(result.err).contains(QStringLiteral("textsplit-cli split: removed out/big.01.txt: ") + failure),
             result.err.constData());
}

void TestCli::failureReasons_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("line"); // the end of the one line on standard error

    // plain.txt is a regular file, so a folder below it fails with ENOTDIR. A name that is not
    // there fails with ENOENT. The expected texts are built from these codes in the language the
    // system uses.
    const QString notDir = qt_error_string(ENOTDIR);
    const QString missing = qt_error_string(ENOENT);
    QTest::newRow("split: outdir below a file") << QStringList{"split", "--parts", "2", "novel.txt", "plain.txt/sub"}
                                                << QStringLiteral("无法创建保存文件的目录 (%1)").arg(notDir);
    QTest::newRow("split: missing input") << QStringList{"split", "--parts", "2", "missing.txt", "out"}
                                          << QStringLiteral("无法打开源文件。 (%1)").arg(missing);
    QTest::newRow("join: output folder missing") << QStringList{"join", "-o", "no/such/joined.txt", "novel.txt"}
                                                 << QStringLiteral("无法创建合并的新文件。 (%1)").arg(missing);
    // A join names the input that failed, and the reason follows the name inside the same
    // parentheses.
    QTest::newRow("join: missing input") << QStringList{"join", "-o", "joined.txt", "novel.txt", "missing.txt"}
                                         << QStringLiteral("missing.txt：%1)").arg(missing);
}

// The tool's one line about a failure gives the system's (or PCRE2's) reason after its text.
void TestCli::failureReasons()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, line);
    const CliRun result = run(arguments);
    QCOMPARE(result.status, 1);
    QCOMPARE(result.errLines().size(), 1);
    // Just the end of the line is compared; what precedes it, such as the name of the tool, is
    // checked by exitStatus().
    QVERIFY2(QString::fromUtf8(result.err).trimmed().endsWith(line), result.err.constData());
}

// A job ended by a stop reports it on standard error and ends with 130, as a
// shell reports a command ended by Ctrl+C.
void TestCli::stoppedJobStatus()
{
    // Runs the join in this process, because a stop at an exact moment cannot be timed from
    // outside. stopSignal() covers the same status with a real signal.
    TextJoinTask task;
    task.settings.EntireFile = path(QStringLiteral("joined.txt"));
    for (const QString &name : {QStringLiteral("novel.txt"), QStringLiteral("plain.txt")})
        task.items.append(FileTaskItem{nullptr, path(name)});
    // The direct connection runs the handler inside the emit, so the stop is requested at the
    // moment the first item starts, before the job goes on with it. A queued call would wait for
    // an event loop and could come after the work is done.
    QObject::connect(&task, &FileTask::sign_task, &task, [&task](const FileTaskSign &info) {
        if (info.kind == FileTaskSign::ItemStarted)
            task.requestStop();
    }, Qt::DirectConnection);
    cli::Progress progress;
    QCOMPARE(cli::runTask(task, QStringLiteral("join"), progress, [](const FileTaskSign &) {}),
             int(cli::StatusStopped));
    // Fixes the number itself, since scripts see the number and not the name: 128 + 2, where 2 is
    // SIGINT. After a stop the joined file must not be there either.
    QCOMPARE(int(cli::StatusStopped), 130);
    QVERIFY(!QFileInfo::exists(task.settings.EntireFile));
}

void TestCli::splitListsParts()
{
    // Seven lines at two a part give parts of 2, 2, 2 and 1 lines, so four rows, the last part
    // being short.
    QByteArray input;
    for (int i = 1; i <= 7; ++i)
        input += "line " + QByteArray::number(i) + '\n';
    writeFile(QStringLiteral("lines.txt"), input);

    const CliRun result = run({ "split", "--lines", "2", "lines.txt", "parts" });
    QCOMPARE(result.status, 0);
    const QList<QByteArray> lines = result.outLines();
    QCOMPARE(lines.size(), 4);
    QByteArray joined;
    for (int i = 0; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).split('\t');
        QCOMPARE(fields.size(), 3);
        // The part number is padded to two digits, from lines.01.txt to lines.04.txt, so the rows
        // also have to come in the order of the parts.
        QCOMPARE(QFileInfo(QString::fromUtf8(fields.at(0))).fileName(),
                 QStringLiteral("lines.%1.txt").arg(i + 1, 2, 10, QLatin1Char('0')));
        const QByteArray part = readFile(m_dir->filePath(QString::fromUtf8(fields.at(0))));
        // The second field is the size in bytes of the file on disk. Adding up the contents in
        // listed order and comparing with the input then shows that no byte is lost, doubled or
        // moved.
        QCOMPARE(fields.at(1), QByteArray::number(part.size()));
        QCOMPARE(fields.at(2), QByteArray("ok"));
        joined += part;
    }
    QCOMPARE(joined, input);
}

// --dry-run prints what the split would write, and writes nothing; the same
// split then writes exactly those parts.
void TestCli::dryRun()
{
    writeFile(QStringLiteral("gb.txt"), encoded("GB18030", novelText(3)));
    // Both runs share these arguments, so the preview and the real split can differ by --dry-run
    // alone. The pattern cuts in front of each heading: the preface and three chapters give four
    // parts. The folder must be missing after the preview, which is why the preview runs first.
    const QStringList way { "--regex", "第[0-9]+章", "--place", "lower", "gb.txt", "parts" };
    const CliRun preview = run(QStringList{ "split", "--dry-run" } + way);
    QCOMPARE(preview.status, 0);
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("parts"))));
    const CliRun written = run(QStringList{ "split" } + way);
    QCOMPARE(written.status, 0);

    const QList<QByteArray> rows = preview.outLines();
    const QStringList parts = listedPaths(written);
    QCOMPARE(rows.size(), 4);
    QCOMPARE(parts.size(), rows.size());
    QTextCodec *gb = QTextCodec::codecForName("GB18030");
    const QStringList firstLines { QStringLiteral("序言：这是一部用于测试的小说。"), QStringLiteral("第1章 山中岁月"),
                                   QStringLiteral("第2章 山中岁月"), QStringLiteral("第3章 山中岁月") };
    for (int i = 0; i < rows.size(); ++i) {
        // A preview row has five fields: number, path, length in characters, size in bytes, and
        // the first line. The real parts are the reference for all of them.
        const QList<QByteArray> fields = rows.at(i).split('\t');
        QCOMPARE(fields.size(), 5);
        QCOMPARE(fields.at(0), QByteArray::number(i + 1));
        QCOMPARE(QString::fromUtf8(fields.at(1)), parts.at(i));
        const QByteArray part = readFile(path(parts.at(i)));
        // Characters are counted after decoding and bytes as they are on disk. In GB18030 these
        // Chinese characters take two bytes each, so a tool that mixed up the two counts would
        // fail here.
        QCOMPARE(fields.at(2), QByteArray::number(gb->toUnicode(part).size()));
        QCOMPARE(fields.at(3), QByteArray::number(part.size()));
        QCOMPARE(QString::fromUtf8(fields.at(4)), firstLines.at(i));
    }

    // A first line longer than a row shows is cut, and says so.
    writeFile(QStringLiteral("long.txt"), QByteArray(100, 'a') + "\nb\n");
    const CliRun longLine = run({ "split", "--dry-run", "--lines", "1", "long.txt", "out" });
    QCOMPARE(longLine.status, 0);
    QCOMPARE(longLine.outLines().size(), 2);
    // The first line has 100 letters; the row shows 60 and then an ellipsis, written as three
    // bytes in UTF-8. The second line fits and is shown without one.
    QCOMPARE(longLine.outLines().at(0).split('\t').at(4), QByteArray(60, 'a') + "\xE2\x80\xA6");
    QCOMPARE(longLine.outLines().at(1).split('\t').at(4), QByteArray("b"));
}

// --repeat-header and --name-from-match in the split, --skip-lines and
// --ensure-newline in the join: a CSV split with its header in every part
// joins back to the same CSV.
void TestCli::headerNamesAndJoinOptions()
{
    const QByteArray header = "\"id\",\"say \"\"hi\"\"\"\r\n";
    const QByteArray rows = "1,a\r\n2,b\r\n3,c";
    writeFile(QStringLiteral("t.csv"), header + rows);
    const CliRun split = run({ "split", "--lines", "1", "--repeat-header", "1", "t.csv", "csv" });
    QCOMPARE(split.status, 0);
    const QStringList parts = listedPaths(split);
    QCOMPARE(parts.size(), 3);
    QCOMPARE(readFile(path(parts.at(0))), header + "1,a\r\n");
    QCOMPARE(readFile(path(parts.at(2))), header + "3,c");
    // The header is in all three parts but once in the result, so --skip-lines spares the first
    // input and drops a line from the second and third. --ensure-newline accounts for the one byte
    // more than the input: the last part ends in "3,c" and gets a line feed.
    const CliRun join = run(QStringList{ "join", "--skip-lines", "1", "--ensure-newline", "-o", "joined.csv" }
                            + parts);
    QCOMPARE(join.status, 0);
    QCOMPARE(readFile(path(QStringLiteral("joined.csv"))), header + rows + "\n");

    // Replaces the novel from init() by one of two chapters, which gives three parts. Their names
    // carry the line the part begins with, the preface's included, behind a number of three digits
    // here.
    writeFile(QStringLiteral("novel.txt"), novelText(2).toUtf8());
    const CliRun named = run({ "split", "--regex", "第[0-9]+章", "--place", "lower", "--name-from-match",
                               "novel.txt", "named" });
    QCOMPARE(named.status, 0);
    QCOMPARE(QDir(path(QStringLiteral("named"))).entryList(QDir::Files, QDir::Name),
             QStringList({ "novel.001.序言：这是一部用于测试的小说。.txt", "novel.002.第1章 山中岁月.txt",
                           "novel.003.第2章 山中岁月.txt" }));
}

// --chapters on two small novels: each part begins at its heading's line,
// indentation included; front matter is a part when it holds text; the parts
// put together are the input's bytes.
void TestCli::chapters_data()
{
    // Each expected start runs from the first byte of the part to the end of its heading line, so
    // what stands before the heading is checked too. In the first novel the title is text and
    // forms a part of its own. In the second there is nothing but two empty lines before the first
    // heading, and they stay with that chapter.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QStringList>("starts");
    QTest::newRow("GB18030") << QStringLiteral("novel-gb18030.txt") << QByteArray("GB18030")
                             << QStringList{ "《山河小记》\r\n", "楔子\r\n", "　　第一章 初到小城\r\n",
                                             "第二章 夜雨\r\n", "第一百零三章 归来\r\n", "番外一 旧事\r\n" };
    QTest::newRow("UTF-8, traditional") << QStringLiteral("novel-utf8.txt") << QByteArray("UTF-8")
                                        << QStringList{ "\n\n第壹章　山雨\n", "\t第貳章 夜話\n", "第三話\n",
                                                        "CHAPTER IV The Road\n", "後記\n" };
}

void TestCli::chapters()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, codec);
    QFETCH(QStringList, starts);
    // The fixture is copied into the temporary folder under its own name, so the tool works on a
    // copy and the part names derive from that name.
    QFile fixture(QStringLiteral(TEST_DATA_DIR "/") + file);
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    const QByteArray input = fixture.readAll();
    writeFile(file, input);
    const CliRun result = run({ "split", "--chapters", file, "parts" });
    QCOMPARE(result.status, 0);
    QTextCodec *decoder = QTextCodec::codecForName(codec);
    QByteArray joined;
    QStringList partStarts;
    for (const QString &part : listedPaths(result)) {
        const QByteArray bytes = readFile(path(part));
        joined += bytes;
        const QString text = decoder->toUnicode(bytes);
        // Finds the first character that is not a blank and cuts after the line feed that follows
        // it, so empty lines and indentation before the heading are kept. For "\t第貳章 夜話\n" the
        // search starts at index 1 and the whole line is taken.
        const qsizetype heading = text.indexOf(QRegularExpression(QStringLiteral("[^\\s]")));
        partStarts << text.left(text.indexOf(QLatin1Char('\n'), heading) + 1);
    }
    QCOMPARE(partStarts, starts);
    QCOMPARE(joined, input);

    // Named after their headings, without the blanks around them.
    const CliRun named = run({ "split", "--chapters", "--name-from-match", file, "named" });
    QCOMPARE(named.status, 0);
    // The heading has to stand between two dots of the file name, so nothing may be left around
    // it: "\t第貳章 夜話\n" must appear as ".第貳章 夜話.". Blanks inside the heading stay.
    const QStringList names = listedPaths(named);
    QCOMPARE(names.size(), starts.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        QVERIFY2(QFileInfo(names.at(i)).fileName().contains(QStringLiteral(".%1.").arg(starts.at(i).trimmed())),
                 qPrintable(names.at(i)));
}

void TestCli::packing_data()
{
    // Each row lists how the chapters are grouped and where the findings land. For accepted rows a
    // name is the heading or title that opens the part, so the names alone show where the packing
    // cut.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("names"); // words of each part's name, in order
    QTest::addColumn<QStringList>("errors"); // words of each line on standard error, in order
    const QString skipped = QStringLiteral("part 3: “第2章 继续”与“第4章 跳过”之间缺少第 3 章");
    const QString repeated = QStringLiteral("part 4: 章节序号重复：“第4章 跳过”之后又是“第4章 重复”");
    const QString empty = QStringLiteral("part 5: 空章节：“第5章 空章”");
    const QStringList chapters{ "--chapters", "--name-from-match" };
    const QStringList audited{ "--chapters", "--name-from-match", "--dry-run" };
    // The base list is taken by value, so a row adds its options to a copy and the next row starts
    // from the same base.
    const auto with = [](QStringList options, const QStringList &more) { return options << more; };
    // The finding texts are kept once, and the number they begin with is replaced, because packing
    // moves the same chapter into another part. at(skipped, 5) gives a line that begins "warning:
    // novel-audit.txt: part 5: ". The anchor in the pattern keeps the chapter numbers in the text
    // unchanged.
    const auto at = [](QString finding, int part) {
        return QStringLiteral("warning: novel-audit.txt: ") + finding.replace(QRegularExpression("^part [0-9]+"),
                                                                               QStringLiteral("part %1").arg(part));
    };

    // Unpacked, the part numbers can be counted off the names: the chapter after the gap is the
    // fifth, the repeated one the sixth and the empty one the seventh. The second volume starts
    // from chapter 1 again and gives no finding.
    QTest::newRow("audited, one chapter a part")
        << audited << 0
        << QStringList{ "书名", "第一卷", "第1章 开始", "第2章", "第4章 跳过", "第4章 重复", "第5章", "第二卷", "第1章 新卷", "第2章 再来" }
        << QStringList{ at(skipped, 5), at(repeated, 6), at(empty, 7) };
    // The volume headings count as chapters. The first part holds the title, the volume and
    // chapters 1 and 2; the second holds both chapters 4 and chapter 5, so all three findings are
    // in part 2; the third is the second volume.
    QTest::newRow("three to a part, front matter with the first")
        << with(audited, { "--chapters-per-part", "3" }) << 0 << QStringList{ "书名", "第4章 跳过", "第二卷" }
        << QStringList{ at(skipped, 2), at(repeated, 2), at(empty, 2) };
    // The cut now falls between the two chapters numbered 4. The gap is reported for part 2, which
    // begins with chapter 2 and holds the first of them, and the repetition for part 3, which
    // begins with the second.
    QTest::newRow("packed up to 60 characters")
        << with(audited, { "--pack", "60" }) << 0 << QStringList{ "书名", "第2章 继续", "第4章 重复", "第2章 再来" }
        << QStringList{ at(skipped, 2), at(repeated, 3), at(empty, 3) };
    // Without --dry-run the same findings are not printed on standard error, so no line is
    // expected there. The size is large enough for the whole novel to fit in one part.
    QTest::newRow("written: the findings in the log only") << with(chapters, { "--pack", "1 KB" }) << 0
                                                           << QStringList{ "书名" } << QStringList{};
    // --no-headings is no option of the tool: packing() takes it out and changes the input
    // instead. The empty name matches whatever the part is called.
    QTest::newRow("no heading: one part and a warning")
        << QStringList{ "--chapters", "--dry-run", "--chapters-per-part", "2", "--no-headings" } << 0
        << QStringList{ "" }
        << QStringList{ "warning: novel-audit.txt: part 1: 未找到任何章节标题" };
    // In the refused rows the listing is empty, and the word given for the error is the option
    // that has to be named in it.
    QTest::newRow("refused: no chapters a part") << with(chapters, { "--chapters-per-part", "0" }) << 2
                                                 << QStringList{} << QStringList{ "--chapters-per-part" };
    QTest::newRow("refused: chapters a part negative") << with(chapters, { "--chapters-per-part", "-3" }) << 2
                                                       << QStringList{} << QStringList{ "--chapters-per-part" };
    QTest::newRow("refused: pack size negative") << with(chapters, { "--pack", "-5" }) << 2 << QStringList{}
                                                 << QStringList{ "--pack" };
    QTest::newRow("refused: pack size unreadable") << with(chapters, { "--pack", "5 parsecs" }) << 2
                                                   << QStringList{} << QStringList{ "--pack" };
    QTest::newRow("refused: packing lines") << QStringList{ "--lines", "3", "--pack", "5" } << 2 << QStringList{}
                                            << QStringList{ "--pack" };
    QTest::newRow("refused: both packings") << with(chapters, { "--pack", "5", "--chapters-per-part", "2" }) << 2
                                            << QStringList{} << QStringList{ "--chapters-per-part and --pack" };
    QTest::newRow("refused: chapters and a separator")
        << with(chapters, { "--separator", "x", "--chapters-per-part", "2" }) << 2 << QStringList{}
        << QStringList{ "choose one way" };
}

// The audited novel: one skipped, one repeated and one empty chapter, and a
// second volume that counts its chapters from 1 again.
void TestCli::packing()
{
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QStringList, names);
    QFETCH(QStringList, errors);
    QFile fixture(QStringLiteral(TEST_DATA_DIR "/novel-audit.txt"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    const QByteArray input = fixture.readAll();
    // Without headings: the same lines, each behind a word.
    const bool headings = !options.removeOne(QStringLiteral("--no-headings"));
    // Putting a word after each line feed moves every line but the first away from its heading
    // form, and the first is the title, so no heading is left. removeOne() above also took the
    // marker out of the options, so the tool does not see it.
    writeFile(QStringLiteral("novel-audit.txt"), headings ? input : QByteArray(input).replace("\n", "\n文 "));
    const CliRun result = run(QStringList{ QStringLiteral("split") } << options << QStringLiteral("novel-audit.txt")
                                                                     << QStringLiteral("parts"));
    QCOMPARE(result.status, status);
    // A dry run's line begins with the part's number, then its path.
    const bool dryRun = options.contains(QStringLiteral("--dry-run"));
    QStringList parts;
    // value() gives an empty field where a row has too few, so a malformed row fails in the name
    // comparison below instead of ending the test program.
    for (const QByteArray &line : result.outLines())
        parts << QString::fromUtf8(line.split('\t').value(dryRun ? 1 : 0));
    QCOMPARE(parts.size(), names.size());
    QByteArray joined;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QVERIFY2(QFileInfo(parts.at(i)).fileName().contains(names.at(i)), qPrintable(parts.at(i)));
        joined += readFile(path(parts.at(i)));
    }
    // After a dry run there are no files to put together, and with the altered input the original
    // is not what was split. In the remaining accepted case the parts must add up to the input
    // however they were packed.
    if (!dryRun && status == 0 && headings)
        QCOMPARE(joined, input);
    const QList<QByteArray> lines = result.errLines();
    // The counts are compared first, so a warning too many fails as well. A usage error is then
    // searched for the option's name, while a warning has to begin with the expected text, which
    // includes the file and the part.
    QCOMPARE(lines.size(), errors.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QVERIFY2(status == 2 ? lines.at(i).contains(errors.at(i).toUtf8())
                             : QString::fromUtf8(lines.at(i)).startsWith(errors.at(i)),
                 lines.at(i).constData());
}

void TestCli::auditCapped_data()
{
    // The same findings come by two routes: as warnings of a dry run, or among the log lines that
    // --verbose lets through. The prefix tells them from other lines.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("prefix"); // of each finding's line on standard error
    QTest::newRow("dry run") << QStringList{ "--dry-run" } << QStringLiteral("warning: repeats.txt: ");
    QTest::newRow("written, verbose") << QStringList{ "--verbose" }
                                      << QStringLiteral("章节检查： \"repeats.txt\" ");
}

// Thirty chapters of one number: the first twenty findings in full, one
// line for the rest.
void TestCli::auditCapped()
{
    QFETCH(QStringList, options);
    QFETCH(QString, prefix);
    // The title is part 1, so chapter k of the thirty is part k + 1. The first chapter repeats
    // nothing, which leaves 29 findings for parts 3 to 31. Each chapter has a body line, so no
    // finding about empty chapters mixes in.
    QByteArray input = "书名\n";
    for (int i = 0; i < 30; ++i)
        input += "第1章\n正文。\n";
    writeFile(QStringLiteral("repeats.txt"), input);
    const CliRun result = run(QStringList{ QStringLiteral("split"), QStringLiteral("--chapters") }
                              << options << QStringLiteral("repeats.txt") << QStringLiteral("parts"));
    QCOMPARE(result.status, 0);
    QStringList findings;
    // A verbose run logs other things as well, so lines without the prefix are passed over instead
    // of counted.
    for (const QByteArray &line : result.errLines()) {
        if (QString::fromUtf8(line).startsWith(prefix))
            findings << QString::fromUtf8(line).mid(prefix.size());
    }
    // Twenty findings in full and one summary line: 29 - 20 = 9 are left for the summary, the
    // number its text must give.
    QCOMPARE(findings.size(), 21);
    const bool dryRun = options.contains(QStringLiteral("--dry-run"));
    for (int i = 0; i < 20; ++i) {
        // The first finding is about part 3, hence i + 3, and the twentieth about part 22. A dry
        // run words the part in English, the log in Chinese.
        const QString part = dryRun ? QStringLiteral("part %1: ").arg(i + 3) : QStringLiteral("第 %1 块： \"").arg(i + 3);
        QVERIFY2(findings.at(i).startsWith(part + QStringLiteral("章节序号重复")), qPrintable(findings.at(i)));
    }
    QVERIFY2(findings.last().contains(QStringLiteral("另有 9 处章节问题未逐条列出：序号重复 9 处")),
             qPrintable(findings.last()));
}

void TestCli::escapes_data()
{
    // The strings are what the tool receives as its argument after C++ has read them: "H\\n" is an
    // H, a backslash and an n, and the tool has to make a line feed of the last two.
    QTest::addColumn<QString>("given");
    QTest::addColumn<QByteArray>("meant");

    QTest::newRow("line feed") << "H\\n" << QByteArray("H\n");
    QTest::newRow("tab") << "\\tH" << QByteArray("\tH");
    QTest::newRow("carriage return") << "\\r\\n" << QByteArray("\r\n");
    // The tool receives a, two backslashes and n. The two give one backslash, and the n after them
    // is plain text, so the pair must be consumed before the n is looked at.
    QTest::newRow("backslash") << "a\\\\n" << QByteArray("a\\n");
    // A backslash that begins no known escape stays, together with the letter after it. The next
    // row is the same rule at the end of the text, where no letter follows.
    QTest::newRow("no escape") << "C:\\dir" << QByteArray("C:\\dir");
    QTest::newRow("trailing backslash") << "end\\" << QByteArray("end\\");
    QTest::newRow("chinese") << "章\\n" << QStringLiteral("章\n").toUtf8();
}

void TestCli::escapes()
{
    QFETCH(QString, given);
    QFETCH(QByteArray, meant);

    // The separator stands for a bar followed by a line feed, and the file has just the bar. So
    // the split makes one part with the whole text, and head and tail are seen exactly once each.
    writeFile(QStringLiteral("a.txt"), "body|rest");
    const CliRun split = run({ "split", "--separator", "|\\n", "--head", given, "--tail", given, "a.txt", "parts" });
    QCOMPARE(split.status, 0);
    QCOMPARE(readFile(path("parts/a.01.txt")), meant + "body|rest" + meant);

    // With a single input the file's head and the part's tail land in the same places as above, so
    // both commands must give the same bytes for the same argument.
    const CliRun join = run({ "join", "-o", "joined.txt", "--file-head", given, "--part-tail", given, "a.txt" });
    QCOMPARE(join.status, 0);
    QCOMPARE(readFile(path("joined.txt")), meant + "body|rest" + meant);
}

// The tool runs the job the windows run: same settings, same bytes.
void TestCli::sameBytesAsJob()
{
    // Six chapters and the preface give seven parts, in an encoding other than UTF-8.
    writeFile(QStringLiteral("gb.txt"), encoded("GB18030", novelText(6)));
    const QString pattern = QStringLiteral("第[0-9]+章");
    const CliRun result = run({ "split", "--regex", pattern, "--place", "lower", "--head", "【\\n", "--tail",
                                "\\n】", "gb.txt", "cli" });
    QCOMPARE(result.status, 0);

    // The same split set up by hand in this process. The texts hold real line feeds, since escapes
    // belong to the command line. run() is called directly, so the job has ended and its code can
    // be read on the next line.
    TextSplitTask task;
    task.settings.File = path(QStringLiteral("gb.txt"));
    task.settings.Path = path(QStringLiteral("job"));
    task.settings.SplitWay = SplitBySeparateRegex;
    task.settings.SeparateRegex = pattern;
    task.settings.SeparateStringPlace = SeparatorInLowerPart;
    task.settings.PartHeadAddText = true;
    task.settings.PartHeadText = QStringLiteral("【\n");
    task.settings.PartTailAddText = true;
    task.settings.PartTailText = QStringLiteral("\n】");
    task.run();
    QCOMPARE(task.code, 0);

    // The names are compared as whole lists before any content, so a part too many or a different
    // numbering shows up. The tool's own listing has to count the same files.
    const QStringList cliParts = QDir(path(QStringLiteral("cli"))).entryList(QDir::Files, QDir::Name);
    const QStringList jobParts = QDir(path(QStringLiteral("job"))).entryList(QDir::Files, QDir::Name);
    QCOMPARE(cliParts.size(), 7);
    QCOMPARE(cliParts, jobParts);
    QCOMPARE(listedPaths(result).size(), cliParts.size());
    for (const QString &name : cliParts)
        QCOMPARE(readFile(path("cli/" + name)), readFile(path("job/" + name)));
    // Written in the input's encoding, not in UTF-8.
    QVERIFY(readFile(path("cli/gb.02.txt")).startsWith(encoded("GB18030", QStringLiteral("【\n第1章"))));
}

void TestCli::configReplay_data()
{
    // eight.txt has eight lines, three of them empty. Two lines a part with empty ones counted
    // give 8 / 2 = 4 parts. With --merge-empty-lines the expected 3 fits the five lines that hold
    // text: 2 + 2 + 1. other.txt has two lines and so makes one part.
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("parts");
    QTest::addColumn<QByteArray>("head");

    // The configuration: 2 lines per part, every empty line counted, head "H:".
    QTest::newRow("configuration alone") << QStringList() << 4 << QByteArray("H:");
    QTest::newRow("way overridden") << QStringList{"--parts", "2"} << 2 << QByteArray("H:");
    QTest::newRow("switch overridden") << QStringList{"--merge-empty-lines"} << 3 << QByteArray("H:");
    QTest::newRow("head overridden") << QStringList{"--head", "X:"} << 4 << QByteArray("X:");
    QTest::newRow("paths overridden") << QStringList{"other.txt", "other"} << 1 << QByteArray("H:");
}

void TestCli::configReplay()
{
    QFETCH(QStringList, extra);
    QFETCH(int, parts);
    QFETCH(QByteArray, head);

    writeFile(QStringLiteral("eight.txt"), "1\n\n\n2\n3\n4\n\n5\n");
    writeFile(QStringLiteral("other.txt"), "x\ny\n");
    // The configuration is written through XCfg itself, so the file has the form the program
    // saves. Its paths are relative and are resolved in the tool's working directory.
    XCfg *cfg = XCfg::init(1);
    cfg->split.File = QStringLiteral("eight.txt");
    cfg->split.Path = QStringLiteral("parts");
    cfg->split.SplitWay = SplitByPartLine;
    cfg->split.PartLine = 2;
    cfg->split.IgnoreEmptyLine = false;
    cfg->split.PartHeadAddText = true;
    cfg->split.PartHeadText = QStringLiteral("H:");
    QCOMPARE(cfg->save(path(QStringLiteral("split.cfg"))), 0);
    // The tool is another process and gets its settings from the saved file alone. Releasing the
    // object here keeps it from staying around for the next row.
    XCfg::release();

    // The extra arguments add to or replace what the configuration says; a value they do not
    // mention must still come from the file. That is why the head is checked in the rows that
    // change something else.
    const CliRun result = run(QStringList{ "split", "--config", "split.cfg" } + extra);
    QCOMPARE(result.status, 0);
    const QStringList listed = listedPaths(result);
    QCOMPARE(listed.size(), parts);
    for (const QString &part : listed)
        QVERIFY(readFile(path(part)).startsWith(head));
}

void TestCli::joinListsInputs()
{
    // The inputs differ in encoding, and the joined file has to be UTF-8 throughout.
    writeFile(QStringLiteral("gb.txt"), encoded("GB18030", novelText(2)));
    writeFile(QStringLiteral("x.txt"), "x\n");
    const CliRun result = run({ "join", "--output", "joined.txt", "--file-head", "F\\n", "--part-head", "<",
                                "--part-tail", ">", "--file-tail", "\\nT", "gb.txt", "x.txt" });
    QCOMPARE(result.status, 0);
    // Shows the order of the four texts: the file's head and tail once at the ends, the part's
    // head and tail around each input. With x.txt holding "x" and a line feed, its piece is "<x",
    // a line break and ">".
    QCOMPARE(readFile(path("joined.txt")), "F\n<" + novelText(2).toUtf8() + "><x\n>\nT");

    const QList<QByteArray> lines = result.outLines();
    // A join's row has four fields: path, size of the input in bytes, state, and the encoding with
    // how it was found. The size is that of the GB18030 file, not of its UTF-8 text. For plain
    // ASCII the row also says that it is decoded as UTF-8.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), "gb.txt\t" + QByteArray::number(QFileInfo(path("gb.txt")).size())
                              + "\tok\tGB18030（检测器）");
    QCOMPARE(lines.at(1), QByteArray("x.txt\t2\tok\tASCII（检测器，按 UTF-8 解码）"));
}

void TestCli::detect_data()
{
    // The expected text has three fields after the file name: the encoding found, the codec used
    // to decode, and what decided it. ASCII shows why the first two are separate: it is named as
    // found but decoded as UTF-8.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("ASCII") << QByteArray("plain text\n") << QByteArray("ASCII\tUTF-8\tdetector");
    QTest::newRow("UTF-8") << novelText(3).toUtf8() << QByteArray("UTF-8\tUTF-8\tutf-8");
    QTest::newRow("GB18030") << encoded("GB18030", novelText(3)) << QByteArray("GB18030\tGB18030\tdetector");
    // An empty file is no failure: the fields say that there is nothing to decode, and the status
    // is still 0.
    QTest::newRow("empty") << QByteArray() << QByteArray("none\tno codec\tnone");
    QTest::newRow("UTF-16LE without mark")
        << encoded("UTF-16LE", novelText(3)) << QByteArray("UTF-16LE\tUTF-16LE\tunicode-pattern");
    QTest::newRow("UTF-8 with mark")
        << QByteArray("\xEF\xBB\xBF") + novelText(3).toUtf8() << QByteArray("UTF-8\tUTF-8\tmark");
}

void TestCli::detect()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, expected);

    writeFile(QStringLiteral("sample.txt"), bytes);
    const CliRun result = run({ "detect", "sample.txt" });
    QCOMPARE(result.status, 0);
    // The whole output is compared, so there must be exactly one line and no further fields.
    QCOMPARE(result.out, "sample.txt\t" + expected + '\n');
}

// --encoding beats the detector: two GBK characters are too few for it.
void TestCli::encodingOverride()
{
    // Two characters of two bytes and a line feed: five bytes in all.
    const QByteArray gbk = encoded("GB18030", QStringLiteral("谢谢\n"));
    writeFile(QStringLiteral("short.txt"), gbk);
    const CliRun detected = run({ "detect", "--encoding", "GB18030", "short.txt" });
    QCOMPARE(detected.out, QByteArray("short.txt\tGB18030\tGB18030\tchosen\n"));

    // The name is given in lower case here and in upper case elsewhere, and both must be accepted.
    // The joined file is UTF-8, while the split below keeps the input's encoding, so its single
    // part equals the input byte for byte.
    const CliRun joined = run({ "join", "--encoding", "gb18030", "-o", "joined.txt", "short.txt" });
    QCOMPARE(joined.status, 0);
    QCOMPARE(readFile(path(QStringLiteral("joined.txt"))), QStringLiteral("谢谢\n").toUtf8());

    const CliRun split = run({ "split", "--lines", "1", "--encoding", "GB18030", "short.txt", "parts" });
    QCOMPARE(split.status, 0);
    QCOMPARE(readFile(path(QStringLiteral("parts/short.01.txt"))), gbk);
}

// --input-encoding names one input's encoding, beating --encoding for it;
// the listing shows what each input was read with.
void TestCli::inputEncoding()
{
    const QString thanks = QStringLiteral("谢谢\n");
    const QString gate = QStringLiteral("門\n");
    writeFile(QStringLiteral("gb.txt"), encoded("GB18030", thanks));
    writeFile(QStringLiteral("big5.txt"), encoded("Big5", gate));
    // gb.txt has an encoding of its own, and big5.txt falls to the general one. If the general
    // option won for both, the first input would be decoded as Big5 and the text would differ.
    const CliRun result = run({ "join", "--encoding", "Big5", "--input-encoding", "gb.txt=GB18030", "-o",
                                "joined.txt", "gb.txt", "big5.txt" });
    QCOMPARE(result.status, 0);
    QCOMPARE(readFile(path(QStringLiteral("joined.txt"))), (thanks + gate).toUtf8());
    // The sizes are two characters of two bytes plus a line feed, 5, and one such character plus a
    // line feed, 3. Where the codec used has another name than the encoding asked for, the row
    // gives both.
    QCOMPARE(result.outLines(), (QList<QByteArray>{ "gb.txt\t5\tok\tGB18030（指定）",
                                                    "big5.txt\t3\tok\tBig5（指定，按 Big5-HKSCS 解码）" }));
}

// Bytes with NUL bytes that no Unicode form explains are no text: every
// command says so and fails; nothing is written.
void TestCli::notText_data()
{
    // detect has its own English wording, whereas split and join report the text that
    // notTextText() returns.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("said"); // on standard error

    QTest::newRow("detect") << QStringList{ "detect", "nul.txt" } << QByteArray("not text");
    QTest::newRow("split") << QStringList{ "split", "--lines", "1", "nul.txt", "parts" } << notTextText().toUtf8();
    QTest::newRow("join") << QStringList{ "join", "-o", "joined.txt", "nul.txt" } << notTextText().toUtf8();
}

void TestCli::notText()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, said);

    // Every tenth byte a NUL.
    QByteArray bytes = QByteArrayLiteral("Plain English, but with NUL bytes among its letters.\n").repeated(4);
    // The text has 53 * 4 = 212 bytes, and the positions 9, 19, up to 209 become NUL, 21 in all.
    for (qsizetype i = 9; i < bytes.size(); i += 10)
        bytes[i] = 0;
    writeFile(QStringLiteral("nul.txt"), bytes);
    const CliRun result = run(arguments);
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains(said), result.err.constData());
    // Both output names are checked whichever command ran: the failure has to come before an
    // output file is left behind.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("joined.txt"))));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("parts/nul.01.txt"))));
}

// Replaced bytes are reported on standard error; the exit status stays 0.
void TestCli::garbledWarning()
{
    // The first three high bytes are a valid UTF-8 character; the two after "def" can occur
    // nowhere in UTF-8. So exactly two replacements are to be reported, and join and split must
    // count alike.
    writeFile(QStringLiteral("bad.txt"), QByteArray("abc \xE4\xB8\xAD def \xFF\xFE ghi\n"));
    const CliRun joined = run({ "join", "--encoding", "UTF-8", "-o", "joined.txt", "bad.txt" });
    QCOMPARE(joined.status, 0);
    QCOMPARE(joined.errLines().size(), 1);
    QVERIFY2(joined.err.contains(replacedText(2).toUtf8()), joined.err.constData());

    const CliRun split = run({ "split", "--lines", "1", "--encoding", "UTF-8", "bad.txt", "parts" });
    QCOMPARE(split.status, 0);
    QCOMPARE(split.errLines().size(), 1);
    QVERIFY2(split.err.contains(replacedText(2).toUtf8()), split.err.constData());

    // Bytes no round can name are read with the locale's codec, and said so.
    writeFile(QStringLiteral("unknown.txt"), QByteArray("\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a"));
    const CliRun unknown = run({ "join", "-o", "unknown-joined.txt", "unknown.txt" });
    QCOMPARE(unknown.status, 0);
    QVERIFY2(unknown.err.contains(localeFallbackText().toUtf8()), unknown.err.constData());

    // A clean input gives no warning.
    const CliRun clean = run({ "join", "-o", "clean.txt", "novel.txt" });
    QVERIFY(clean.err.isEmpty());

    // A U+FFFD that the input holds as text replaced nothing.
    writeFile(QStringLiteral("literal.txt"), QByteArray("abc \xEF\xBF\xBD def\n"));
    // The three bytes are the replacement character itself in valid UTF-8. Counting such
    // characters in the decoded text would report one, so the count has to come from the decoding.
    const CliRun literal = run({ "split", "--lines", "1", "literal.txt", "literal" });
    QCOMPARE(literal.status, 0);
    QVERIFY2(literal.err.isEmpty(), literal.err.constData());
}

// The engine's log lines reach standard error only when asked for.
void TestCli::verbose()
{
    const CliRun quiet = run({ "split", "--parts", "1", "novel.txt", "quiet" });
    QCOMPARE(quiet.status, 0);
    QVERIFY(quiet.err.isEmpty());

    const CliRun loud = run({ "split", "--parts", "1", "--verbose", "novel.txt", "loud" });
    QCOMPARE(loud.status, 0);
    QVERIFY(loud.err.contains(QStringLiteral("完成块文件分割：").toUtf8()));
    // The option may change standard error alone: apart from the folder's name the two listings
    // must be equal.
    QCOMPARE(loud.out, QByteArray(quiet.out).replace("quiet", "loud"));
}


void TestCli::stopSignal_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

// The signal stops the job as a window's Stop does. It is sent once the first
// parts are listed; the tool cannot finish before, as nobody reads the rest of
// its list until it has ended and the list is far longer than a pipe holds.
void TestCli::stopSignal()
{
    QFETCH(int, signalNumber);
    QByteArray text;
    // One line a part makes 30000 rows. At more than 20 bytes each the list exceeds 600000 bytes,
    // against the 65536 a Linux pipe holds by default.
    for (int i = 0; i < 30000; ++i)
        text += "line " + QByteArray::number(i) + "\n";
    writeFile(QStringLiteral("lines.txt"), text);

    // run() waits for the end of the tool, so this test handles the process itself to send the
    // signal in between.
    QProcess process;
    process.setWorkingDirectory(m_dir->path());
    process.start(QStringLiteral(TEXTSPLIT_CLI),
                  {QStringLiteral("split"), QStringLiteral("--lines"), QStringLiteral("1"),
                   QStringLiteral("lines.txt"), QStringLiteral("parts")});
    QVERIFY(process.waitForStarted());
    // Output on the pipe shows that the tool is at work. A signal sent right after the start could
    // arrive before the tool is ready to handle it and kill it.
    QVERIFY(process.waitForReadyRead(120000));
    QCOMPARE(::kill(pid_t(process.processId()), signalNumber), 0);
    QVERIFY(process.waitForFinished(120000));

    // A normal exit with 130 means that the tool caught the signal and ended by itself; a tool
    // killed by it would report a crash.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 130);
    const QList<QByteArray> err = process.readAllStandardError().trimmed().split('\n');
    QCOMPARE(err, QList<QByteArray>{"textsplit-cli split: stopped"});
    // Parts finished before the stop remain, and fewer than 30000 of them prove that the job was
    // cut short.
    const qsizetype parts = QDir(path(QStringLiteral("parts"))).entryList(QDir::Files).size();
    QVERIFY(parts > 0);
    QVERIFY(parts < 30000);
}

void TestCli::splitCommandLine_data()
{
    // Accepted rows have an empty failure and the way chosen. Refused rows carry -1, which is not
    // compared, because there are no settings to look at.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("way");

    const QString in = QStringLiteral("in.txt");
    const QString out = QStringLiteral("out");
    QTest::newRow("lines") << QStringList{ "--lines", "7", in, out } << QString() << int(SplitByPartLine);
    QTest::newRow("separator") << QStringList{ "--separator", "\\n", in, out } << QString()
                               << int(SplitBySeparateString);
    // Several faults: the first in reading order is the one reported.
    QTest::newRow("extra argument before the way")
        << QStringList{ "--parts", "0", in, out, "more" } << QStringLiteral("unexpected argument 'more'") << -1;
    QTest::newRow("two ways before their values")
        << QStringList{ "--parts", "0", "--lines", "x", in, out }
        << QStringLiteral("choose one way of splitting, not --parts, --lines") << -1;
    QTest::newRow("count before the place")
        << QStringList{ "--lines", "x", "--place", "middle", in, out }
        << QStringLiteral("--lines needs a whole number of 1 or more, not 'x'") << -1;
    QTest::newRow("switches before the place")
        << QStringList{ "--regex", "x", "--merge-empty-lines", "--no-merge-empty-lines", "--place", "middle", in, out }
        << QStringLiteral("--merge-empty-lines and --no-merge-empty-lines exclude each other") << -1;
    QTest::newRow("settings before the encoding")
        << QStringList{ "--separator", "", "--encoding", "NO-SUCH", in, out }
        << QStringLiteral("the separator is empty") << -1;
    QTest::newRow("encoding before the job's options")
        << QStringList{ "--lines", "2", "--encoding", "NO-SUCH", "--repeat-header", "0", in, out }
        << QStringLiteral("unknown encoding 'NO-SUCH'") << -1;
    QTest::newRow("repeat-header before max-match")
        << QStringList{ "--lines", "2", "--repeat-header", "0", "--max-match", "0", in, out }
        << QStringLiteral("--repeat-header needs a whole number of 1 or more, not '0'") << -1;
    // Options of some ways only are refused with another, never ignored.
    QTest::newRow("name-from-match with lines")
        << QStringList{ "--lines", "2", "--name-from-match", in, out }
        << QStringLiteral("--name-from-match goes with --separator, --regex or --chapters") << -1;
    QTest::newRow("name-from-match with the separator") << QStringList{ "--separator", "x", "--name-from-match", in, out }
                                                        << QString() << int(SplitBySeparateString);
    QTest::newRow("max-match with the separator")
        << QStringList{ "--separator", "x", "--max-match", "1 MB", in, out }
        << QStringLiteral("--max-match goes with --regex or --chapters") << -1;
    QTest::newRow("max-match with size") << QStringList{ "--size", "10", "--max-match", "1 MB", in, out }
                                         << QStringLiteral("--max-match goes with --regex or --chapters") << -1;
    // --chapters has no way of its own: it is carried out as a split by regular expression, which
    // is also why --max-match goes with it.
    QTest::newRow("max-match with chapters") << QStringList{ "--chapters", "--max-match", "1 MB", in, out }
                                             << QString() << int(SplitBySeparateRegex);
}

// The split's command line read into its job without a process: the settings
// it chose, or the first fault it found.
void TestCli::splitCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, failure);
    QFETCH(int, way);

    // The same switches object is used to describe the options and to read them back. The faults
    // under test are not syntax errors: parse() has to succeed, and readSplitJob() has to find
    // them.
    QCommandLineParser parser;
    const cli::SplitSwitches switches;
    cli::describeSplit(&parser, switches);
    // QCommandLineParser takes the first element for the program's name and would swallow the
    // first option without this.
    arguments.prepend(QStringLiteral("textsplit-cli"));
    QVERIFY(parser.parse(arguments));
    const Valued<cli::SplitJob> job = cli::readSplitJob(parser, switches);
    // Compared for accepted rows too, where the message has to be empty. The return below then
    // keeps value() from being called on a result that has none.
    QCOMPARE(job.outcome().message(), failure);
    if (!job)
        return;
    QCOMPARE(job.value().settings.SplitWay, way);
    QCOMPARE(job.value().settings.File, QStringLiteral("in.txt"));
    QCOMPARE(job.value().settings.Path, QStringLiteral("out"));
}

void TestCli::standardInput_data()
{
    // Covers ways that can cut while the input is still coming in, in two encodings. The last row
    // is the exception: equal parts need the total length, which a pipe does not tell.
    QTest::addColumn<QStringList>("way");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");

    const QByteArray utf8 = novelText(40).toUtf8();
    const QByteArray gb18030 = encoded("GB18030", novelText(40));
    QTest::newRow("UTF-8 by lines") << QStringList{"--lines", "7"} << utf8 << 0;
    QTest::newRow("UTF-8 by size") << QStringList{"--size", "1000"} << utf8 << 0;
    QTest::newRow("GB18030 by chapters") << QStringList{"--chapters"} << gb18030 << 0;
    QTest::newRow("GB18030 by size, cut exactly") << QStringList{"--size", "333", "--no-extend-line"} << gb18030 << 0;
    QTest::newRow("part count") << QStringList{"--parts", "3"} << utf8 << 2;
}

// INPUT "-" splits standard input, fed by a pipe, into the very parts the same
// split of a file gives, named after "stdin"; the part count needs the length first.
void TestCli::standardInput()
{
    QFETCH(QStringList, way);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    writeFile(QStringLiteral("input.txt"), input);

    // The input is fed in the refused row as well, so the tool refuses because of the option and
    // not because standard input is empty.
    const CliRun result = runFed(QStringList{"split"} + way + QStringList{"-", "out"}, input);
    QVERIFY(result.normalExit);
    QCOMPARE(result.status, status);
    if (status != 0) {
        QVERIFY2(result.err.contains("--parts needs the length of INPUT first"), result.err.constData());
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("out"))));
        return;
    }
    // The reference is the same split of a file with the same bytes. At least three parts are
    // required, so that the comparison covers cuts in the middle of the text and not just its two
    // ends.
    const CliRun fromFile = run(QStringList{"split"} + way + QStringList{"input.txt", "file"});
    QCOMPARE(fromFile.status, 0);
    QVERIFY(listedParts(fromFile).size() >= 3);
    QCOMPARE(listedParts(result), listedParts(fromFile));
    // Standard input has no file name to take an extension from, so the part's name ends with its
    // number.
    QCOMPARE(QFileInfo(listedPaths(result).constFirst()).fileName(), QStringLiteral("stdin.01"));
}

void TestCli::filter_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("failure"); // on standard error; empty: none

    // The command chooses its own output name from FILE. Redirecting to "$FILE.gz" leaves the
    // plain part name unused, which the test checks.
    QTest::newRow("compresses") << QStringLiteral("gzip > \"$FILE.gz\"") << 0 << QString();
    // The command ends without reading, so the tool writes into a pipe nobody reads. That must
    // neither kill the tool nor count as a failure when the command's own status is 0.
    QTest::newRow("reads nothing") << QStringLiteral("exit 0") << 0 << QString();
    // The listing is standard output's alone: what the command prints goes to standard error.
    QTest::newRow("prints") << QStringLiteral("cat > /dev/null; echo \"$FILE\" taken") << 0 << QStringLiteral(".txt taken");
    QTest::newRow("fails") << QStringLiteral("cat > /dev/null; exit 3") << 1
                           << QStringLiteral("过滤命令“cat > /dev/null; exit 3”以退出状态 3 结束");
}

// Each part goes to the command, FILE naming it, in place of its file; a
// command that fails fails its part with its exit status, and the split stops.
void TestCli::filter()
{
    QFETCH(QString, command);
    QFETCH(int, status);
    QFETCH(QString, failure);
    // Larger than a pipe holds, so that a command that reads nothing is tried.
    writeFile(QStringLiteral("big.txt"), novelText(3000).toUtf8());
    const QStringList way{"split", "--size", "200000"};
    // An unfiltered split supplies the expected number of parts and their bytes.
    const CliRun plain = run(way + QStringList{"big.txt", "plain"});
    QCOMPARE(plain.status, 0);

    const CliRun result = run(way + QStringList{"--filter", command, "big.txt", "out"});
    QVERIFY(result.normalExit);
    QCOMPARE(result.status, status);
    QCOMPARE(QString::fromUtf8(result.err).trimmed().endsWith(failure), true);
    // Output of the command mixed into the listing would give lines with another number of fields.
    for (const QByteArray &line : result.outLines())
        QCOMPARE(line.split('\t').size(), 3);
    const QStringList parts = listedPaths(result);
    for (const QString &part : parts)
        QVERIFY2(!QFileInfo::exists(path(part)), qPrintable(part)); // in place of the file
    // The part whose command failed is listed, and no other follows it, since the split stops
    // there.
    if (status != 0) {
        QCOMPARE(parts.size(), 1);
        return;
    }
    QCOMPARE(parts.size(), listedPaths(plain).size());
    // The other commands leave no file to compare. For gzip, each compressed file is unpacked
    // again and must give the bytes of the plain part at the same position.
    if (!command.startsWith(QLatin1String("gzip")))
        return;
    const QList<QByteArray> expected = listedParts(plain);
    for (qsizetype i = 0; i < parts.size(); ++i)
        QCOMPARE(piped(QStringLiteral("gzip"), {"-dc"}, readFile(path(parts.at(i) + QStringLiteral(".gz")))), expected.at(i));
}

void TestCli::outputEncoding_data()
{
    // The second column is the name iconv is given. Its UTF-16LE and UTF-8 output carries no mark,
    // so the expected mark is a column of its own and is put in front by the test.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("iconvName");
    QTest::addColumn<QByteArray>("mark");

    QTest::newRow("UTF-8") << QStringList{"--output-encoding", "UTF-8"} << "UTF-8" << QByteArray();
    QTest::newRow("UTF-8 with a mark") << QStringList{"--output-encoding", "utf-8", "--bom"} << "UTF-8"
                                       << QByteArray("\xef\xbb\xbf");
    QTest::newRow("UTF-16LE with a mark") << QStringList{"--output-encoding", "UTF-16LE", "--bom"} << "UTF-16LE"
                                          << QByteArray("\xff\xfe");
}

// A GB18030 novel split into parts in another encoding: each part is what iconv
// makes of the same part in GB18030, after the mark asked for.
void TestCli::outputEncoding()
{
    QFETCH(QStringList, options);
    QFETCH(QString, iconvName);
    QFETCH(QByteArray, mark);
    writeFile(QStringLiteral("gb.txt"), encoded("GB18030", novelText(30)));
    // The head text goes through the conversion like the rest of the part, and it must come after
    // the mark, not before it.
    const QStringList way{"split", "--chapters", "--head", "【开始】\\n"};
    const CliRun plain = run(way + QStringList{"gb.txt", "plain"});
    QCOMPARE(plain.status, 0);

    const CliRun result = run(way + options + QStringList{"gb.txt", "out"});
    QCOMPARE(result.status, 0);
    const QList<QByteArray> expected = listedParts(plain);
    const QList<QByteArray> parts = listedParts(result);
    QCOMPARE(parts.size(), expected.size());
    QVERIFY(parts.size() >= 3);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // The reference is made independently of the tool's own codecs. piped() returns an empty
        // array if iconv is missing or fails, so that case is caught before the comparison.
        const QByteArray converted = piped(QStringLiteral("iconv"), {"-f", "GB18030", "-t", iconvName}, expected.at(i));
        QVERIFY(!converted.isEmpty());
        QCOMPARE(parts.at(i), mark + converted);
    }
}

// --csv-delimiter: one character, escaped or not; anything else names the option.
void TestCli::csvDelimiter_data()
{
    // An accepted row gives the delimiter that the job has to hold; a refused one leaves it empty
    // and gives the message.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("delimiter"); // empty: refused with failure
    QTest::addColumn<QString>("failure");

    // The message quotes the value as it was typed: for the line feed row it shows a backslash and
    // an n, not a line break.
    const auto refused = [](const char *value) {
        return QStringLiteral("--csv-delimiter takes one character other than a quote or a line break, not '%1'")
            .arg(QString::fromUtf8(value));
    };
    QTest::newRow("default") << QStringList{ "--csv" } << "," << QString();
    QTest::newRow("semicolon") << QStringList{ "--csv", "--csv-delimiter", ";" } << ";" << QString();
    QTest::newRow("escaped tab") << QStringList{ "--csv", "--csv-delimiter", "\\t" } << "\t" << QString();
    QTest::newRow("real tab") << QStringList{ "--csv", "--csv-delimiter", "\t" } << "\t" << QString();
    QTest::newRow("two characters") << QStringList{ "--csv", "--csv-delimiter", ";;" } << QString() << refused(";;");
    QTest::newRow("empty") << QStringList{ "--csv", "--csv-delimiter", "" } << QString() << refused("");
    QTest::newRow("quote") << QStringList{ "--csv", "--csv-delimiter", "\"" } << QString() << refused("\"");
    QTest::newRow("line feed") << QStringList{ "--csv", "--csv-delimiter", "\\n" } << QString() << refused("\\n");
    QTest::newRow("without --csv") << QStringList{ "--csv-delimiter", ";" } << QString()
                                   << QStringLiteral("--csv-delimiter goes with --csv");
}

void TestCli::csvDelimiter()
{
    QFETCH(QStringList, options);
    QFETCH(QString, delimiter);
    QFETCH(QString, failure);

    QCommandLineParser parser;
    const cli::SplitSwitches switches;
    cli::describeSplit(&parser, switches);
    // The way of splitting and both paths are valid in each row, so the options under test alone
    // decide the outcome.
    QVERIFY(parser.parse(QStringList{ "textsplit-cli", "--lines", "2" } + options + QStringList{ "in.txt", "out" }));
    const Valued<cli::SplitJob> job = cli::readSplitJob(parser, switches);
    QCOMPARE(job.outcome().message(), failure);
    if (!job)
        return;
    QVERIFY(job.value().options.csvRecords);
    QCOMPARE(QString(job.value().options.csvDelimiter), delimiter);
}

// The tool end to end: parts byte-exact in UTF-16 with a header record that
// holds a line break; a quote left open fails with the line it began on, and
// the parts before it are listed and stay.
void TestCli::csvRecords_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<QByteArray>>("parts");
    QTest::addColumn<QByteArray>("failure"); // on standard error; empty: none

    QTextCodec *utf16 = QTextCodec::codecForName("UTF-16LE");
    // The header is one record on two physical lines, because its line break is inside quotes, and
    // the first data record holds a bare line feed in the same way. One record a part must
    // therefore give two parts, with the header repeated whole. Neither expected part begins with
    // the input's mark.
    const QByteArray header = utf16->fromUnicode(QStringLiteral("编号\t\"名\r\n称\"\r\n"));
    const QByteArray first = utf16->fromUnicode(QStringLiteral("1\t\"甲\n乙\"\r\n"));
    const QByteArray second = utf16->fromUnicode(QStringLiteral("2\t丙\r\n"));
    QTest::newRow("UTF-16 with a header") << QStringList{ "--lines", "1", "--csv", "--csv-delimiter", "\\t",
                                                          "--repeat-header", "1" }
                                          << QByteArray("\xFF\xFE") + header + first + second
                                          << QList<QByteArray>{ header + first, header + second } << QByteArray();
    QTest::newRow("open quote") << QStringList{ "--size", "1", "--csv" } << QByteArray("a,b\r\nc,\"d\r\ne\r\n")
                                << QList<QByteArray>{ "a,b\r\n" }
                                << splittexts::openQuote(2).toUtf8();
}

void TestCli::csvRecords()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, input);
    QFETCH(QList<QByteArray>, parts);
    QFETCH(QByteArray, failure);

    writeFile(QStringLiteral("data.csv"), input);
    const CliRun result = run(QStringList{ "split" } + options + QStringList{ "data.csv", "parts" });
    QCOMPARE(result.status, failure.isEmpty() ? 0 : 1);
    QVERIFY2(result.err.contains(failure), result.err.constData());
    const QList<QByteArray> lines = result.outLines();
    // A failed split lists one row more than it has good parts: the part it was working on, marked
    // as removed and no longer on disk.
    QCOMPARE(lines.size(), parts.size() + (failure.isEmpty() ? 0 : 1));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).split('\t');
        QCOMPARE(fields.size(), 3);
        const QString part = m_dir->filePath(QString::fromUtf8(fields.at(0)));
        if (i < parts.size()) {
            QCOMPARE(fields.at(2), QByteArray("ok"));
            QCOMPARE(readFile(part), parts.at(i));
        } else {
            QCOMPARE(fields.at(2), QByteArray("removed"));
            QVERIFY(!QFileInfo::exists(part));
        }
    }
}

// 120 parts joined back into the input: given in the shell's order (in.100.txt
// before in.11.txt) with --natural-sort, and as their folder.
void TestCli::naturalOrderJoin()
{
    // The numbers have at least two digits, so parts 1 to 99 sort well by name, but those from 100
    // on do not.
    QByteArray text;
    for (int i = 1; i <= 120; ++i)
        text += "line " + QByteArray::number(i) + '\n';
    writeFile(QStringLiteral("lines.txt"), text);
    QCOMPARE(run({ "split", "--lines", "1", "lines.txt", "parts" }).status, 0);
    QStringList shellOrder;
    for (const QString &name : QDir(path(QStringLiteral("parts"))).entryList(QDir::Files, QDir::Name))
        shellOrder << QStringLiteral("parts/") + name;
    QCOMPARE(shellOrder.size(), 120);
    // By name, the first ten are 01 to 10, and lines.100.txt comes next at index 10, before
    // lines.11.txt.
    QCOMPARE(shellOrder.at(10), QStringLiteral("parts/lines.100.txt"));

    // Without the option the order given is the order joined, so the text must differ. That shows
    // that the sorted run below has something to put right.
    QCOMPARE(run(QStringList{ "join", "-o", "as-given.txt" } + shellOrder).status, 0);
    QVERIFY(readFile(path(QStringLiteral("as-given.txt"))) != text);
    const CliRun sorted = run(QStringList{ "join", "--natural-sort", "-o", "sorted.txt" } + shellOrder);
    QCOMPARE(sorted.status, 0);
    QCOMPARE(readFile(path(QStringLiteral("sorted.txt"))), text);
    // In natural order part 100 is at index 99, and the listing has to follow the sorted order as
    // well. A folder given as INPUT gets that order without the option.
    QCOMPARE(listedPaths(sorted).at(99), QStringLiteral("parts/lines.100.txt"));
    QCOMPARE(run({ "join", "-o", "folder.txt", "parts/" }).status, 0);
    QCOMPARE(readFile(path(QStringLiteral("folder.txt"))), text);
}

// -o -: the joined text alone on standard output, the result lines on standard error.
void TestCli::joinToStandardOutput()
{
    writeFile(QStringLiteral("gb.txt"), encoded("GB18030", novelText(2)));
    const CliRun result = run({ "join", "-o", "-", "--part-tail", "|", "gb.txt", "plain.txt" });
    QCOMPARE(result.status, 0);
    // The text must be exact, so a single result line on the wrong stream would fail here.
    // plain.txt counts 4 + 4 + 6 = 14 bytes in the rows below.
    QCOMPARE(result.out, novelText(2).toUtf8() + "|one\ntwo\nthree\n|");
    QCOMPARE(result.errLines(), (QList<QByteArray>{ "gb.txt\t" + QByteArray::number(QFileInfo(path("gb.txt")).size())
                                                       + "\tok\tGB18030（检测器）",
                                                   "plain.txt\t14\tok\tASCII（检测器，按 UTF-8 解码）" }));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("-"))));
}

// --digits, --name and --elide-empty through the tool: the parts listed are
// the parts written, numbered without gaps.
void TestCli::namingAndEmptyParts()
{
    // Dropping the four separators leaves five pieces: empty, a, empty, b, empty. With the empty
    // ones left out, b is numbered 002, not 004, so numbers are given after the choice and not
    // before.
    writeFile(QStringLiteral("marks.txt"), "#a##b#");
    const CliRun result = run({ "split", "--separator", "#", "--place", "drop", "--elide-empty", "--digits", "3",
                                "--name", "{n}-{stem}.{ext}", "marks.txt", "out" });
    QCOMPARE(result.status, 0);
    QCOMPARE(listedPaths(result), (QStringList{ "out/001-marks.txt", "out/002-marks.txt" }));
    QCOMPARE(QDir(path(QStringLiteral("out"))).entryList(QDir::Files), (QStringList{ "001-marks.txt", "002-marks.txt" }));
    QCOMPARE(readFile(path(QStringLiteral("out/002-marks.txt"))), QByteArray("b"));
}

// split --manifest as a user runs it: sha256sum -c passes in the parts'
// folder, the manifest (or its folder) joins into UTF-8, and --restore gives
// the input back byte for byte; standard input's parts are named after stdin.
void TestCli::manifestRoundTrip_data()
{
    // Three encodings, with and without a mark, and both ways to name the manifest: the file or
    // the folder it is in. The last row also shows that the manifest takes the name "stdin" like
    // the parts.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("piped");
    QTest::addColumn<QString>("joinFrom"); // the manifest, or its folder

    const QByteArray utf16 = "\xFF\xFE" + encoded("UTF-16LE", novelText(8));
    QTest::newRow("UTF-8 with a mark") << "\xEF\xBB\xBF" + novelText(8).toUtf8() << false << "parts/in.sha256";
    QTest::newRow("GB18030, by folder") << encoded("GB18030", novelText(8)) << false << "parts";
    QTest::newRow("UTF-16 with a mark") << utf16 << false << "parts/in.sha256";
    QTest::newRow("UTF-16 with a mark, standard input") << utf16 << true << "parts/stdin.sha256";
}

void TestCli::manifestRoundTrip()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, piped);
    QFETCH(QString, joinFrom);

    writeFile(QStringLiteral("in.txt"), input);
    const QStringList splitArguments{ "split", "--lines", "5", "--manifest", piped ? "-" : "in.txt", "parts" };
    const CliRun split = piped ? runFed(splitArguments, input) : run(splitArguments);
    QCOMPARE(split.status, 0);
    const int parts = listedPaths(split).size();
    QVERIFY(parts > 2);

    // sha256sum looks up the names in the manifest from its working directory, so it runs in the
    // parts' folder. If the join is given the folder, the manifest's name has to be filled in
    // here.
    QProcess sha256sum;
    sha256sum.setWorkingDirectory(path(QStringLiteral("parts")));
    sha256sum.start(QStringLiteral("sha256sum"), { "-c", QFileInfo(path(joinFrom)).isDir()
                                                              ? QStringLiteral("in.sha256")
                                                              : QFileInfo(joinFrom).fileName() });
    QVERIFY(sha256sum.waitForFinished());
    QCOMPARE(sha256sum.exitCode(), 0);
    // One "OK" for each listed part: the manifest covers all the parts, and it is not itself in
    // the split's listing.
    QCOMPARE(sha256sum.readAllStandardOutput().count(": OK\n"), parts);

    // The same manifest serves two ends. A plain join gives the text in UTF-8 without a mark,
    // whatever the input was; --restore gives the input's own bytes, its encoding and mark
    // included.
    const CliRun joined = run({ "join", "-o", "joined.txt", joinFrom });
    QCOMPARE(joined.status, 0);
    QCOMPARE(joined.outLines().size(), parts);
    QCOMPARE(readFile(path(QStringLiteral("joined.txt"))), novelText(8).toUtf8());
    const CliRun restored = run({ "join", "--restore", "-o", "restored.txt", joinFrom });
    QCOMPARE(restored.status, 0);
    QCOMPARE(readFile(path(QStringLiteral("restored.txt"))), input);
}

// What the tool refuses about manifests, and how: a part that differs or a
// split that added text (status 1, nothing written), and switches that do not
// go together (status 2).
void TestCli::manifestRefusals_data()
{
    QTest::addColumn<QStringList>("split");
    QTest::addColumn<QString>("damage"); // a part changed before the join; empty: none
    QTest::addColumn<QStringList>("join");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("error");

    const QStringList lines{ "split", "--lines", "5", "--manifest", "in.txt", "parts" };
    // One byte is added to the second part, so it no longer matches the manifest, and the message
    // has to name that part.
    QTest::newRow("changed part") << lines << "parts/in.02.txt"
                                  << QStringList{ "join", "-o", "out.txt", "parts/in.sha256" } << 1
                                  << QByteArray("in.02.txt（已改动）");
    // The parts hold text the input did not have, so putting them together would not give it back.
    QTest::newRow("head text, restore") << QStringList{ "split", "--lines", "5", "--head", "H", "--manifest",
                                                        "in.txt", "parts" }
                                        << QString() << QStringList{ "join", "--restore", "-o", "out.txt", "parts" }
                                        << 1 << QByteArray("无法还原源文件");
    QTest::newRow("restore without a manifest") << lines << QString()
                                                << QStringList{ "join", "--restore", "-o", "out.txt", "in.txt" }
                                                << 2 << QByteArray("--restore needs a split's manifest");
    QTest::newRow("restore with texts") << lines << QString()
                                        << QStringList{ "join", "--restore", "--part-tail", "x", "-o", "out.txt",
                                                        "parts/in.sha256" }
                                        << 2 << QByteArray("--restore writes the input as it was");
    QTest::newRow("manifest with an input's encoding")
        << lines << QString()
        << QStringList{ "join", "--input-encoding", "parts/in.01.txt=UTF-8", "-o", "out.txt", "parts/in.sha256" }
        << 2 << QByteArray("--input-encoding does not go with a manifest");
    QTest::newRow("manifest among inputs") << lines << QString()
                                           << QStringList{ "join", "-o", "out.txt", "in.txt", "parts/in.sha256" }
                                           << 2 << QByteArray("give it as the only INPUT");
    // The join list is empty here: the split itself is refused, since a filter takes the place of
    // the part files the manifest would list.
    QTest::newRow("manifest with a filter") << QStringList{ "split", "--lines", "5", "--manifest", "--filter",
                                                            "cat", "in.txt", "parts" }
                                            << QString() << QStringList() << 2
                                            << QByteArray("--manifest lists the part files");
}

void TestCli::manifestRefusals()
{
    QFETCH(QStringList, split);
    QFETCH(QString, damage);
    QFETCH(QStringList, join);
    QFETCH(int, status);
    QFETCH(QByteArray, error);

    writeFile(QStringLiteral("in.txt"), encoded("GB18030", novelText(8)));
    const CliRun splitRun = run(split);
    // Rows without a join expect the refusal from the split, before the output folder is made.
    if (join.isEmpty()) {
        QCOMPARE(splitRun.status, status);
        QVERIFY2(splitRun.err.contains(error), splitRun.err.constData());
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("parts"))));
        return;
    }
    QCOMPARE(splitRun.status, 0);
    if (!damage.isEmpty())
        writeFile(damage, readFile(path(damage)) + "x");
    const CliRun joinRun = run(join);
    QCOMPARE(joinRun.status, status);
    QVERIFY2(joinRun.err.contains(error), joinRun.err.constData());
    // Checked for each refused join, whether by status 1 or 2: no output file may be left.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("out.txt"))));
}

void TestCli::splitNeverOverwritesInput_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("part"); // the part refused

    // dl leads to d, and the template gives the first part the name 01, so dl/01 is the input d/01
    // under another path. Comparing the path texts would not show it.
    QTest::newRow("folder through a symbolic link")
        << "folder link" << QStringList{ "split", "--lines", "100000", "--name", "{n}", "d/01", "dl" } << "dl/01";
    // The part's name is in the output folder already and is a second name of the input file.
    // Writing to it would change the input, although neither path contains a link to follow.
    QTest::newRow("hard link under a part's name")
        << "hard link" << QStringList{ "split", "--lines", "100000", "in.txt", "d" } << "d/in.01.txt";
}

// The issue's two ways to a split that destroyed its input: refused, exit 1, nothing written.
void TestCli::splitNeverOverwritesInput()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, arguments);
    QFETCH(QString, part);

    // 300000 lines at 100000 a part make three parts, and the text is almost 2 MB, so the input
    // would be damaged while much of it is still unread.
    QByteArray text;
    for (int i = 1; i <= 300000; ++i)
        text += QByteArray::number(i) + '\n';
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("d")));
    const QString input = setup == QLatin1String("folder link") ? QStringLiteral("d/01") : QStringLiteral("in.txt");
    writeFile(input, text);
    // The link's target is the relative name d, which is resolved from the folder the link is in.
    // The hard link needs the input to exist, so both are made after writeFile().
    if (setup == QLatin1String("folder link"))
        QCOMPARE(::symlink("d", QFile::encodeName(path(QStringLiteral("dl"))).constData()), 0);
    else
        QCOMPARE(::link(QFile::encodeName(path(input)).constData(), QFile::encodeName(path(part)).constData()), 0);
    // Hidden files are included, so a lock or temporary file left after the refusal would show up
    // in the second listing.
    const QStringList before = QDir(path(QStringLiteral("d"))).entryList(QDir::Files | QDir::Hidden);

    const CliRun result = run(arguments);
    QCOMPARE(result.status, 1);
    QCOMPARE(readFile(path(input)), text);
    QCOMPARE(QDir(path(QStringLiteral("d"))).entryList(QDir::Files | QDir::Hidden), before);
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(result.errLines().constLast(),
             (QStringLiteral("textsplit-cli split: ") + splittexts::partWouldOverwriteSource(part)).toUtf8());
}

// Two splits into one folder at once: the second is refused at once and writes
// nothing; the first, which holds the folder while it waits for the rest of its
// input, ends as if alone.
void TestCli::twoSplitsIntoOneFolder()
{
    // Started directly, since run() would wait for the end, and this split has to stay unfinished
    // while the second one runs.
    QProcess first;
    first.setWorkingDirectory(m_dir->path());
    first.start(QStringLiteral(TEXTSPLIT_CLI), { "split", "--lines", "1", "-", "out" });
    QVERIFY(first.waitForStarted());
    // The channel stays open, so the first split has two lines and waits for more. The bytes are
    // sent while the wait below runs the event loop.
    first.write("a\nb\n");
    // The folder is held from before the first read of the input, which waits for more.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path(QStringLiteral("out/.textsplit.lock"))), 60000);

    // Comes back with a failure while the first split still holds the folder. If it waited for the
    // folder instead, it would wait for input this test sends later.
    const CliRun second = run({ "split", "--lines", "1", "plain.txt", "out" });
    QCOMPARE(second.status, 1);
    QCOMPARE(second.out, QByteArray());
    QCOMPARE(second.errLines(),
             QList<QByteArray>{ (QStringLiteral("textsplit-cli split: ") + splittexts::outputFolderBusy()).toUtf8() });

    // Now the first split gets its third line and the end of its input. The hidden files are
    // listed as well, so three names show that the lock file is gone.
    first.write("c\n");
    first.closeWriteChannel();
    QVERIFY(first.waitForFinished(60000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(QDir(path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden),
             QStringList({ "stdin.01", "stdin.02", "stdin.03" }));
    QCOMPARE(readFile(path(QStringLiteral("out/stdin.03"))), QByteArray("c\n"));
    // The folder is free again.
    QCOMPARE(run({ "split", "--lines", "1", "plain.txt", "out" }).status, 0);
}

void TestCli::listingWriteError_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Each row is a command that succeeds otherwise, so status 1 can come from the listing alone.
    QTest::newRow("split") << QStringList{ "split", "--lines", "1", "plain.txt", "out" };
    QTest::newRow("split, dry run") << QStringList{ "split", "--dry-run", "--lines", "1", "plain.txt", "out" };
    QTest::newRow("detect") << QStringList{ "detect", "plain.txt", "novel.txt" };
    QTest::newRow("join") << QStringList{ "join", "-o", "joined.txt", "plain.txt", "novel.txt" };
}

// A listing that could not be written is a failure, as with GNU tools: the
// tool says so and ends with 1.
void TestCli::listingWriteError()
{
    QFETCH(QStringList, arguments);
    // Writing to /dev/full fails with ENOSPC, like a full disk. Where the device does not exist
    // the row is skipped.
    if (!QFileInfo(QStringLiteral("/dev/full")).exists())
        QSKIP("no /dev/full");
    QProcess process;
    process.setWorkingDirectory(m_dir->path());
    // Standard output goes straight to the device and not through a pipe, which is why run() does
    // not serve here.
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(QStringLiteral(TEXTSPLIT_CLI), arguments);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QByteArray err = process.readAllStandardError();
    QVERIFY2(err.contains(": write error (" + qt_error_string(ENOSPC).toUtf8() + ")"), err.constData());
}

void TestCli::unwritableAddedText_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("warning"); // on standard error; empty: none
    // The six characters have no place in windows-1252 and are all named; the line feed after them
    // can be written and is not. The next row mixes both kinds, and just the one that cannot be
    // written is named.
    QTest::newRow("head") << QStringList{ "--head", "《中文》😀\\n" }
                          << QStringLiteral("每块头添加的文字中的字符“《中文》😀”无法用块文件的编码 windows-1252 写出");
    QTest::newRow("tail") << QStringList{ "--tail", "é—😀" }
                          << QStringLiteral("每块尾添加的文字中的字符“😀”无法用块文件的编码 windows-1252 写出");
    // The letter, the dash and the euro sign are all in windows-1252, so there is nothing to
    // report, although none of them is ASCII.
    QTest::newRow("texts it can write") << QStringList{ "--head", "é—€", "--tail", "\\n" } << QString();
}

// A head or tail text the parts' encoding cannot hold is written with its
// replacements, and said once, whatever the number of parts; the split is done.
void TestCli::unwritableAddedText()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, warning);
    // Three lines with accented letters of one byte each, which makes three parts. The encoding is
    // given on the command line, so the detector has no say in it.
    writeFile(QStringLiteral("latin.txt"), "caf\xE9\nna\xEFve\nr\xE9sum\xE9\n");
    const CliRun result = run(QStringList{ "split", "--lines", "1", "--encoding", "windows-1252" } + texts
                              + QStringList{ "latin.txt", "out" });
    QCOMPARE(result.status, 0);
    QCOMPARE(result.outLines().size(), 3);
    if (warning.isEmpty()) {
        QVERIFY2(result.err.isEmpty(), result.err.constData());
        return;
    }
    // Three parts carry the text, yet there is one warning, so it belongs to the text and not to
    // the part.
    QCOMPARE(result.errLines().size(), 1);
    QVERIFY2(QString::fromUtf8(result.err).contains(warning), result.err.constData());
}

// Runs with a core application alone, so the tests need no display.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
