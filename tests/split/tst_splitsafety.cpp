#include "childprocess.h"
#include "splitfixtures.h"
#include "splitrun.h"

#include "settings/splitchoices.h"
#include "split/outputfolder.h"
#include "split/fileidentity.h"
#include "split/partfile.h"
#include "split/splitpaths.h"
#include "split/splittexts.h"
#include "split/textsplitengine.h"
#include "split/textsplittask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <memory>
#include <unistd.h>

// What a split must never do to the files around it: write over its input,
// leave a part that is not whole under a part's name, or share its folder with
// a second split.
class TestSplitSafety : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void links_data();
    void links();
    void partFileGuard_data();
    void partFileGuard();
    void fullDisk_data();
    void fullDisk();
    void failedSearch_data();
    void failedSearch();
    void changedInput_data();
    void changedInput();
    void twoSplitsAtOnce_data();
    void twoSplitsAtOnce();
    void previewTakesNoLock();
    void staleLockTakenOver();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_mounted; // a small file system mounted for the test, if any
};

namespace {
// 3000 numbered lines of 10 bytes: three parts of 1000 lines.
QByteArray numberedLines(int count = 3000)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "line " + QByteArray::number(i).rightJustified(4, '0') + '\n';
    return text;
}

// Lines of 16 bytes with a chapter heading every 64 lines, 64 KiB in all.
QByteArray chapteredText()
{
    QByteArray text;
    for (int line = 0; text.size() < 65536; ++line)
        text += (line % 64 == 48 ? QByteArray("Chapter ") + QByteArray::number(line / 64).rightJustified(7, '0')
                                 : QByteArray::number(line).rightJustified(15, '.'))
                + '\n';
    return text;
}

// Every file in the folder by name, the hidden lock file left out as a listing leaves it.
QMap<QString, QByteArray> filesIn(const QString &dir)
{
    QMap<QString, QByteArray> files;
    for (const QFileInfo &info : QDir(dir).entryInfoList(QDir::Files | QDir::System))
        files.insert(info.fileName(), readFile(info.filePath()));
    return files;
}

// The parts a whole split kept, by name, and the parts that went.
struct Ended
{
    QStringList kept;
    QStringList removed;
};

Ended partsOf(const SplitRun &run)
{
    Ended ended;
    for (const FileTaskSign &info : run.signs) {
        if (info.kind != FileTaskSign::ItemFinished)
            continue;
        (info.code == 0 ? ended.kept : ended.removed).append(info.target);
    }
    return ended;
}

// The first `count` parts of a whole split, by name.
QMap<QString, QByteArray> firstOf(const QMap<QString, QByteArray> &parts, qsizetype count)
{
    QMap<QString, QByteArray> first;
    for (auto it = parts.cbegin(); it != parts.cend() && first.size() < count; ++it)
        first.insert(it.key(), it.value());
    return first;
}

// A disk with `room` bytes left, shared by every part: a write that does not
// fit puts what fits and fails as a full disk does. The files are real.
class FillingDisk : public PartOutput
{
public:
    FillingDisk(const QString &path, std::shared_ptr<qint64> room) : m_file(path), m_room(std::move(room)) {}

    bool open() override { return m_file.open(); }
    bool isOpen() const override { return m_file.isOpen(); }
    bool write(const char *bytes, qsizetype n) override
    {
        const qsizetype fits = qsizetype(qMin<qint64>(n, *m_room));
        *m_room -= fits;
        if (fits > 0 && !m_file.write(bytes, fits))
            return false;
        return fits == n;
    }
    bool close() override { return m_file.close(); }
    QString errorString() const override { return qt_error_string(ENOSPC); }

private:
    PartFile m_file;
    std::shared_ptr<qint64> m_room;
};

bool runCommand(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
} // namespace

void TestSplitSafety::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestSplitSafety::cleanup()
{
    if (!m_mounted.isEmpty())
        runCommand(QStringLiteral("umount"), { m_mounted });
    m_mounted.clear();
    m_dir.reset();
}

void TestSplitSafety::links_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<int>("refusedAt"); // the part refused, from 1, before any is written; 0: none

    QTest::newRow("folder reached through a symbolic link") << "folder link" << false << 1;
    QTest::newRow("hard link under part 1's name") << "hard link 1" << false << 1;
    QTest::newRow("hard link under part 3's name") << "hard link 3" << false << 3;
    QTest::newRow("preview, hard link under part 1's name") << "hard link 1" << true << 1;
    QTest::newRow("preview, hard link under part 3's name") << "hard link 3" << true << 3;
    QTest::newRow("symbolic link to the input under a part's name") << "input link" << false << 0;
    QTest::newRow("symbolic link to another file under a part's name") << "other link" << false << 0;
    QTest::newRow("dangling symbolic link under a part's name") << "dangling link" << false << 0;
}

// The input, whatever name reaches it, is never written; a symbolic link under
// a part's name is replaced by the part, never written through.
void TestSplitSafety::links()
{
    QFETCH(QString, setup);
    QFETCH(bool, preview);
    QFETCH(int, refusedAt);

    const QByteArray text = numberedLines();
    const QByteArray other("another file\n");
    QString input = path(QStringLiteral("in.txt"));
    QString out = path(QStringLiteral("out"));
    QVERIFY(writeFile(input, text));
    QVERIFY(writeFile(path(QStringLiteral("other.txt")), other));
    QVERIFY(QDir().mkpath(out));
    SplitOptions options;
    options.measureOnly = preview;

    XCfgTextSplit settings = way3(1000, false);
    const auto link = [](const QString &target, const QString &at) {
        return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0;
    };
    if (setup == QLatin1String("folder link")) {
        // The issue's own case: parts named 01, 02 ... and the input is d/01.
        QVERIFY(QDir().mkpath(path(QStringLiteral("d"))));
        input = path(QStringLiteral("d/01"));
        QVERIFY(QFile::rename(path(QStringLiteral("in.txt")), input));
        QVERIFY(link(path(QStringLiteral("d")), path(QStringLiteral("dl"))));
        out = path(QStringLiteral("dl"));
        options.nameTemplate = QStringLiteral("{n}");
    } else if (setup.startsWith(QLatin1String("hard link"))) {
        const QString part = QStringLiteral("out/in.0%1.txt").arg(setup.back());
        QVERIFY(::link(QFile::encodeName(input).constData(), QFile::encodeName(path(part)).constData()) == 0);
    } else if (setup == QLatin1String("input link")) {
        QVERIFY(link(input, path(QStringLiteral("out/in.01.txt"))));
    } else if (setup == QLatin1String("other link")) {
        QVERIFY(link(path(QStringLiteral("other.txt")), path(QStringLiteral("out/in.02.txt"))));
    } else if (setup == QLatin1String("dangling link")) {
        QVERIFY(link(path(QStringLiteral("made.txt")), path(QStringLiteral("out/in.03.txt"))));
    }
    settings.File = input;
    settings.Path = out;

    const SplitRun run = runSplit(settings, {}, 0, 100, options);
    QCOMPARE(readFile(input), text);
    QCOMPARE(readFile(path(QStringLiteral("other.txt"))), other);
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("made.txt"))));
    const Ended ended = partsOf(run);
    if (refusedAt > 0) {
        QCOMPARE(run.code, -1);
        const QString name = options.nameTemplate.isEmpty() ? QStringLiteral("in.0%1.txt") : QStringLiteral("0%1");
        QCOMPARE(run.message, splittexts::partWouldOverwriteSource(joinPath(out, name.arg(refusedAt))));
        // Refused before any part: nothing written, nothing listed.
        QCOMPARE(ended.kept.size() + ended.removed.size(), 0);
        // The folder holds the input's other name only.
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 1);
        return;
    }
    QCOMPARE(run.code, 0);
    QCOMPARE(ended.kept.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QFileInfo part(ended.kept.at(i));
        QVERIFY2(part.isFile() && !part.isSymLink(), qPrintable(part.filePath()));
        QCOMPARE(readFile(part.filePath()), text.mid(i * 10000, 10000));
    }
}

void TestSplitSafety::partFileGuard_data()
{
    QTest::addColumn<QString>("standing"); // what stands under the part's name
    QTest::addColumn<bool>("opens");

    QTest::newRow("nothing") << "nothing" << true;
    QTest::newRow("an earlier part") << "file" << true;
    QTest::newRow("a hard link to the input") << "hard link" << false;
    QTest::newRow("a symbolic link to the input") << "input link" << true;
    QTest::newRow("a symbolic link to another file") << "other link" << true;
}

// Where names wait for their text, each part's file checks what stands under
// its name as it is created: the input is refused, a link replaced, an earlier
// part emptied.
void TestSplitSafety::partFileGuard()
{
    QFETCH(QString, standing);
    QFETCH(bool, opens);

    const QString input = path(QStringLiteral("in.txt"));
    const QString other = path(QStringLiteral("other.txt"));
    const QString part = path(QStringLiteral("in.01.txt"));
    QVERIFY(writeFile(input, "the input\n"));
    QVERIFY(writeFile(other, "another file\n"));
    const QByteArray partName = QFile::encodeName(part);
    if (standing == QLatin1String("file"))
        QVERIFY(writeFile(part, "an earlier part\n"));
    else if (standing == QLatin1String("hard link"))
        QCOMPARE(::link(QFile::encodeName(input).constData(), partName.constData()), 0);
    else if (standing == QLatin1String("input link"))
        QCOMPARE(::symlink(QFile::encodeName(input).constData(), partName.constData()), 0);
    else if (standing == QLatin1String("other link"))
        QCOMPARE(::symlink(QFile::encodeName(other).constData(), partName.constData()), 0);

    PartFile file(part, fileIdentity(input));
    QCOMPARE(file.open(), opens);
    if (opens) {
        QVERIFY(file.write("part\n", 5));
        QVERIFY(file.close());
        QVERIFY(!QFileInfo(part).isSymLink());
        QCOMPARE(readFile(part), QByteArray("part\n"));
    } else {
        QCOMPARE(file.failureText(), splittexts::partWouldOverwriteSource(part));
    }
    QCOMPARE(readFile(input), QByteArray("the input\n"));
    QCOMPARE(readFile(other), QByteArray("another file\n"));
}

void TestSplitSafety::fullDisk_data()
{
    QTest::addColumn<bool>("mounted"); // a real file system of 64 KiB; else an injected one
    QTest::addColumn<qint64>("room");  // injected: the bytes that fit

    QTest::newRow("full in part 1") << false << qint64(5000);
    QTest::newRow("full in part 3") << false << qint64(25000);
    QTest::newRow("full at part 3's start") << false << qint64(20000);
    QTest::newRow("64 KiB file system") << true << qint64(0);
}

// A part that the disk could not take whole is removed; the parts before it
// stay as a whole split makes them.
void TestSplitSafety::fullDisk()
{
    QFETCH(bool, mounted);
    QFETCH(qint64, room);

    const QString input = path(QStringLiteral("in.txt"));
    QVERIFY(writeFile(input, numberedLines(mounted ? 20000 : 3000)));
    XCfgTextSplit settings = way3(1000, false);
    settings.File = input;
    settings.Path = path(QStringLiteral("whole"));
    QCOMPARE(runSplit(settings).code, 0);
    const QMap<QString, QByteArray> whole = filesIn(settings.Path);

    settings.Path = path(QStringLiteral("full"));
    QVERIFY(QDir().mkpath(settings.Path));
    std::function<void(TextSplitTask &)> setUp;
    if (mounted) {
        if (::geteuid() != 0
            || !runCommand(QStringLiteral("mount"), { "-t", "tmpfs", "-o", "size=64k", "tmpfs", settings.Path }))
            QSKIP("no small file system can be mounted here");
        m_mounted = settings.Path;
    } else {
        auto left = std::make_shared<qint64>(room);
        setUp = [left](TextSplitTask &task) {
            task.setPartOutputs([left](const QString &part) { return std::make_unique<FillingDisk>(part, left); });
        };
    }

    const SplitRun run = runSplit(settings, {}, 0, 100, SplitOptions(), setUp);
    QCOMPARE(run.code, -1);
    QCOMPARE(run.message, splittexts::cannotWritePart());
    const Ended ended = partsOf(run);
    QCOMPARE(ended.removed.size(), 1);
    QVERIFY(!QFileInfo::exists(ended.removed.first()));
    QVERIFY(ended.kept.size() < whole.size());
    if (!mounted)
        QCOMPARE(ended.kept.size(), int(room / 10000));
    QCOMPARE(filesIn(settings.Path), firstOf(whole, ended.kept.size()));

    // The record and the log name the part and why it went.
    const FileTaskSign &last = run.signs.at(run.signs.size() - 2);
    QCOMPARE(last.code, int(FileTask::RemovedCode));
    QCOMPARE(last.message, splittexts::cannotWritePart());
    QCOMPARE(last.reason, qt_error_string(ENOSPC));
    const QString removedLine = splittexts::logPartRemoved() + QStringLiteral(" \"%1\" 原因： \"%2\" ")
                                                                   .arg(ended.removed.first(), splittexts::cannotWritePart());
    QVERIFY2(run.log.contains(removedLine), qPrintable(run.log.join(QLatin1Char('\n'))));
}

void TestSplitSafety::failedSearch_data()
{
    QTest::addColumn<XCfgTextSplit>("settings");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("kept"); // the parts that stay, in order

    const QByteArray runaway = QByteArray(4000, 'a') + '!';
    QTest::newRow("part 1") << way5("(a+)+$", SeparatorInUpperPart) << runaway << QStringList();
    QTest::newRow("part 2") << way5("#|(a+)+$", SeparatorInUpperPart) << "x#" + runaway << QStringList{ "x#" };
    QTest::newRow("part 1, after its head text") << withHeadTail(way5("(a+)+$", SeparatorInUpperPart), "<", ">")
                                                 << runaway << QStringList();
}

// An expression that hits PCRE2's match limit ends the split, and the part it
// was cutting, begun or empty, goes.
void TestSplitSafety::failedSearch()
{
    QFETCH(XCfgTextSplit, settings);
    QFETCH(QByteArray, input);
    QFETCH(QStringList, kept);

    settings.File = path(QStringLiteral("in.txt"));
    settings.Path = path(QStringLiteral("out"));
    QVERIFY(writeFile(settings.File, input));
    const SplitRun run = runSplit(settings);
    QCOMPARE(run.code, -1);
    QCOMPARE(run.message, splittexts::runawayRegex());
    QCOMPARE(filesIn(settings.Path).values(), utf8Parts(kept));
    const Ended ended = partsOf(run);
    QCOMPARE(ended.removed.size(), 1);
    QCOMPARE(run.signs.at(run.signs.size() - 2).code, int(FileTask::RemovedCode));
}

void TestSplitSafety::changedInput_data()
{
    QTest::addColumn<XCfgTextSplit>("settings");
    QTest::addColumn<qint64>("newSize");

    const struct
    {
        const char *name;
        int way;
    } ways[] = { { "parts", SplitByPartNum },       { "size", SplitByPartSize },
                 { "lines", SplitByPartLine },      { "separator", SplitBySeparateString },
                 { "expression", SplitBySeparateRegex } };
    for (const auto &way : ways)
        QTest::addRow("%s, truncated", way.name) << wayOverChapters(way.way) << qint64(30000);
    QTest::newRow("lines, emptied") << wayOverChapters(SplitByPartLine) << qint64(0);
}

// An input cut short while the split reads it: the part that took its new end
// is no part of the text that was opened, and goes.
void TestSplitSafety::changedInput()
{
    QFETCH(XCfgTextSplit, settings);
    QFETCH(qint64, newSize);

    settings.File = path(QStringLiteral("in.txt"));
    QVERIFY(writeFile(settings.File, chapteredText()));
    settings.Path = path(QStringLiteral("whole"));
    QCOMPARE(runSplit(settings, {}, 256, 0).code, 0);
    const QMap<QString, QByteArray> whole = filesIn(settings.Path);

    // Changed at the second read of part 2: no timing decides where.
    settings.Path = path(QStringLiteral("changed"));
    int started = 0;
    int reads = 0;
    const SplitRun run = runSplit(
        settings,
        [&](TextSplitTask *, const FileTaskSign &info) {
            if (info.kind == FileTaskSign::ItemStarted)
                ++started;
            if (info.kind != FileTaskSign::TaskProgress || started != 2 || ++reads != 2)
                return;
            QVERIFY(QFile::resize(settings.File, newSize));
        },
        256, 0);
    QVERIFY(reads >= 2);
    QCOMPARE(run.code, -1);
    QCOMPARE(run.message, splittexts::sourceChanged());
    const Ended ended = partsOf(run);
    QCOMPARE(ended.removed.size(), 1);
    QVERIFY(!QFileInfo::exists(ended.removed.first()));
    QCOMPARE(filesIn(settings.Path), firstOf(whole, ended.kept.size()));
}

void TestSplitSafety::twoSplitsAtOnce_data()
{
    QTest::addColumn<bool>("throughLink"); // the second names the folder through a symbolic link

    QTest::newRow("same folder") << false;
    QTest::newRow("same folder through a link") << true;
}

// A second split into a folder that a split is writing into is refused and
// writes nothing; the first goes on as if alone.
void TestSplitSafety::twoSplitsAtOnce()
{
    QFETCH(bool, throughLink);

    XCfgTextSplit first = way3(1000, false);
    first.File = path(QStringLiteral("in.txt"));
    QVERIFY(writeFile(first.File, numberedLines()));
    first.Path = path(QStringLiteral("whole"));
    QCOMPARE(runSplit(first).code, 0);
    const QMap<QString, QByteArray> whole = filesIn(first.Path);

    first.Path = path(QStringLiteral("out"));
    // Another input of the same name: without the lock both write in.01.txt ...
    XCfgTextSplit second = way3(10, false);
    QVERIFY(QDir().mkpath(path(QStringLiteral("other"))));
    second.File = path(QStringLiteral("other/in.txt"));
    QVERIFY(writeFile(second.File, numberedLines(50)));
    second.Path = first.Path;
    if (throughLink) {
        second.Path = path(QStringLiteral("outlink"));
        QVERIFY(::symlink(QFile::encodeName(first.Path).constData(), QFile::encodeName(second.Path).constData()) == 0);
    }

    int secondCode = 0;
    QString secondMessage;
    QMap<QString, QByteArray> during;
    const SplitRun run = runSplit(first, [&](TextSplitTask *, const FileTaskSign &info) {
        if (info.kind != FileTaskSign::ItemStarted || !info.target.endsWith(QLatin1String("in.02.txt")))
            return;
        TextSplitEngine engine;
        engine.settings = second;
        secondCode = engine.prepare();
        if (secondCode == 0)
            secondCode = engine.splitByPartLine();
        secondMessage = engine.resultMessage();
        engine.finish();
        during = filesIn(first.Path);
    });
    QCOMPARE(secondCode, -1);
    QCOMPARE(secondMessage, splittexts::outputFolderBusy());
    QCOMPARE(during.keys(), QStringList({ "in.01.txt", "in.02.txt" }));
    QCOMPARE(run.code, 0);
    QCOMPARE(filesIn(first.Path), whole);
    // Held no longer: the folder holds the parts only.
    QCOMPARE(QDir(first.Path).entryList(QDir::Files | QDir::Hidden).size(), whole.size());
}

// A preview writes nothing, so it neither takes the lock nor is kept out by it.
void TestSplitSafety::previewTakesNoLock()
{
    const QString out = path(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    QLockFile held(QDir(out).filePath(OutputFolder::lockName()));
    QVERIFY(held.tryLock(0));

    XCfgTextSplit settings = way3(1000, false);
    settings.File = path(QStringLiteral("in.txt"));
    settings.Path = out;
    QVERIFY(writeFile(settings.File, numberedLines()));
    SplitOptions options;
    options.measureOnly = true;
    const SplitRun preview = runSplit(settings, {}, 0, 100, options);
    QCOMPARE(preview.code, 0);
    QCOMPARE(partsOf(preview).kept.size(), 3);
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{ OutputFolder::lockName() });

    const SplitRun split = runSplit(settings);
    QCOMPARE(split.code, -1);
    QCOMPARE(split.message, splittexts::outputFolderBusy());
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{ OutputFolder::lockName() });
}

// A lock left by a split whose process is gone does not keep the folder.
void TestSplitSafety::staleLockTakenOver()
{
    const QString out = path(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    const QString lockPath = QDir(out).filePath(OutputFolder::lockName());
    // A child that takes the folder and dies holding it.
    const int status = runWithFileSizeLimit(1L << 30, [&] {
        auto *held = new QLockFile(lockPath);
        return held->tryLock(0) ? 0 : 1;
    });
    QCOMPARE(status, 0);
    QVERIFY(QFileInfo::exists(lockPath));

    XCfgTextSplit settings = way3(1000, false);
    settings.File = path(QStringLiteral("in.txt"));
    settings.Path = out;
    QVERIFY(writeFile(settings.File, numberedLines()));
    const SplitRun run = runSplit(settings);
    QCOMPARE(run.code, 0);
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

QTEST_GUILESS_MAIN(TestSplitSafety)
#include "tst_splitsafety.moc"
