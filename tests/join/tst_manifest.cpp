// A split's manifest: written by the split as its parts go out, checked by
// sha256sum and by the join, and the way back to the input's own bytes.
#include "joinrecords.h"

#include "join/jointexts.h"
#include "join/splitmanifest.h"
#include "join/textjointask.h"
#include "settings/splitchoices.h"
#include "split/manifestformat.h"
#include "split/textsplittask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

namespace {
// Each line carries its number twice and ends in CRLF, so a lost, repeated or swapped line shows
// in a comparison, and so does a changed line end. Chinese and ASCII are mixed, which makes the
// bytes differ between UTF-8, GB18030 and UTF-16.
QString proseLines(int lines)
{
    QString text;
    for (int i = 1; i <= lines; ++i)
        text += QStringLiteral("第%1行：他走进山里，看见一条小河从石头中间流过，河水清澈见底。Line %1.\r\n").arg(i);
    return text;
}

// The codec must be known to Qt: a missing one stops a debug build at the assert, before the null
// pointer is used.
QByteArray encoded(const char *codec, const QString &text)
{
    QTextCodec *c = QTextCodec::codecForName(codec);
    Q_ASSERT(c);
    return c->fromUnicode(text);
}

// The inputs the restore must give back: a mark or none, a legacy encoding.
QByteArray utf8WithMark() { return "\xEF\xBB\xBF" + proseLines(60).toUtf8(); }
// There is no mark here, so a split that is not told the encoding has to find it from the bytes.
QByteArray gb18030() { return encoded("GB18030", proseLines(60)); }
// FF FE is the little-endian mark. It stands outside the text, so a join into UTF-8 is expected to
// give the same text as for the other inputs.
QByteArray utf16WithMark() { return "\xFF\xFE" + encoded("UTF-16LE", proseLines(60)); }

// A file that cannot be opened reads as a marker text rather than as empty, so a comparison fails
// with a visible reason and a missing file is not taken for an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<cannot read>");
}

// An existing file is replaced. Its folder has to exist already. Failure ends the whole run
// through qFatal, because a QVERIFY in a helper would return from the helper and let the test go
// on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}
}

// The tests share one path: split() writes an input and cuts it into parts/, readSplitManifest()
// reads what the split recorded, and join() feeds that to a join or a restore. State passes
// between these steps through files in the temporary folder, so a test may alter a part or the
// manifest in between.
class TestManifest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around each data row, not just around each function, so
    // no row sees the parts or manifest of the one before.
    void init();
    void cleanup();

    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row;
    // the two names must change together.
    void sha256sumChecksTheParts_data();
    void sha256sumChecksTheParts();
    void recordsTheInput_data();
    void recordsTheInput();
    void manifestNeverReplacesTheInput();
    void noManifestWithoutWholeSplit_data();
    void noManifestWithoutWholeSplit();
    void joinRefusesPartsThatDiffer_data();
    void joinRefusesPartsThatDiffer();
    void partsReadWithTheRecordedEncoding();
    void restoreGivesTheInputBack_data();
    void restoreGivesTheInputBack();
    void restoreRefuses_data();
    void restoreRefuses();

private:
    // Valid between init() and cleanup(), while m_dir is set. An empty name gives the folder
    // itself.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Splits `input` (written as `name`) into `parts`/ with a manifest: the job's code.
    int split(const QString &name, const QByteArray &input, const std::function<void(TextSplitTask &)> &setUp = {});
    // The manifest is named by the input's stem without its extension: the split of in.txt leaves
    // parts/in.sha256.
    QString manifestOf(const QString &stem) const { return path(QStringLiteral("parts/") + stem + ".sha256"); }
    // A join of the manifest's parts (unless the task has inputs) into `output`: the job's records.
    QStringList join(const SplitManifest &manifest, const QString &output, bool restore,
                     TextJoinTask *task = nullptr);

    // Owns the folder on disk: resetting the pointer deletes it with everything the test wrote.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestManifest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestManifest::cleanup()
{
    m_dir.reset();
}

// By default the input is cut every 7 lines, so the 60-line texts give 9 parts: eight of 7 lines
// and a last one of 4. The job runs on this thread, and its code is final when run() returns.
int TestManifest::split(const QString &name, const QByteArray &input, const std::function<void(TextSplitTask &)> &setUp)
{
    writeAll(path(name), input);
    TextSplitTask task;
    task.settings.File = path(name);
    task.settings.Path = path(QStringLiteral("parts"));
    task.settings.SplitWay = SplitByPartLine;
    task.settings.PartLine = 7;
    task.options.manifest = true;
    // Small pieces put the parts' edges inside the reads and passes.
    task.setChunkBytes(512);
    // The hook comes after the defaults so that a test can override them, and before run() so that
    // it can also connect to the job's signals.
    if (setUp)
        setUp(task);
    task.run();
    return task.code;
}

// A caller that needs its own inputs or texts passes a prepared task; output, manifest and restore
// are set here in either case.
QStringList TestManifest::join(const SplitManifest &manifest, const QString &output, bool restore,
                               TextJoinTask *given)
{
    TextJoinTask own;
    TextJoinTask &task = given ? *given : own;
    task.settings.EntireFile = output;
    task.manifest = manifest;
    task.options.restore = restore;
    // Inputs already in the task are kept, which is how restoreRefuses() hands over parts in the
    // wrong order. Otherwise the parts go in as the manifest lists them.
    if (task.items.isEmpty())
        addInputs(task, manifest.partPaths());
    return runJoin(task);
}

// The real sha256sum, in the manifest's folder, passes every part, names with
// its escapes included.
void TestManifest::sha256sumChecksTheParts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("stem");
    QTest::addColumn<int>("way");

    // 20000 lines of 16 fixed characters plus 1 to 5 digits make 408890 bytes, about 100 KB for
    // each of the four parts and far more than one 512-byte piece.
    QByteArray ascii;
    for (int i = 0; i < 20000; ++i)
        ascii += "request " + QByteArray::number(i) + " served\n";
    QTest::newRow("GB18030") << "novel.txt" << gb18030() << "novel" << int(SplitByPartLine);
    QTest::newRow("UTF-16 with a mark") << "wide.txt" << utf16WithMark() << "wide" << int(SplitByPartLine);
    // The stem column holds the name the manifest is looked for under: the line feed is expected
    // to become an underscore, giving a_b.sha256.
    QTest::newRow("line feed in the name") << "a\nb.log" << proseLines(30).toUtf8() << "a_b" << int(SplitByPartLine);
    QTest::newRow("no extension") << "README" << proseLines(30).toUtf8() << "README" << int(SplitByPartLine);
    // Where the system would copy the input's bytes into the parts unseen.
    QTest::newRow("ASCII by part count") << "log.txt" << ascii << "log" << int(SplitByPartNum);
}

void TestManifest::sha256sumChecksTheParts()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, input);
    QFETCH(QString, stem);
    QFETCH(int, way);

    // PartNum is set for every row but is meant for the one cut by part count; the others keep the
    // 7 lines from split().
    QCOMPARE(split(name, input,
                   [&](TextSplitTask &task) {
                       task.settings.SplitWay = way;
                       task.settings.PartNum = 4;
                   }),
             0);
    const QString manifest = manifestOf(stem);
    QVERIFY(QFileInfo::exists(manifest));
    // The folder holds the parts and the manifest, hence one less than the number of files.
    const int parts = QDir(path(QStringLiteral("parts"))).entryList(QDir::Files).size() - 1;
    // With a single part, the check would say nothing about where one part's hash ends and the
    // next begins.
    QVERIFY(parts > 1);

    QProcess sha256sum;
    // sha256sum looks up relative names from its working directory, so it has to start in the
    // folder of the parts.
    sha256sum.setWorkingDirectory(path(QStringLiteral("parts")));
    sha256sum.start(QStringLiteral("sha256sum"), { QStringLiteral("-c"), QFileInfo(manifest).fileName() });
    // This also fails when sha256sum is not installed, since a process that did not start cannot
    // finish.
    QVERIFY(sha256sum.waitForFinished());
    const QByteArray said = sha256sum.readAllStandardOutput() + sha256sum.readAllStandardError();
    QVERIFY2(sha256sum.exitStatus() == QProcess::NormalExit && sha256sum.exitCode() == 0, said.constData());
    // An exit code of 0 covers the listed files alone. Counting the OK lines shows that no part
    // was left out of the manifest.
    QCOMPARE(said.count(": OK\n"), parts);
}

// What the manifest says of the input, read back: its name, size, hash,
// encoding, mark and whether the parts are its bytes.
void TestManifest::recordsTheInput_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("how"); // what the split does besides cutting
    QTest::addColumn<QString>("encoding");
    // Differs from the input's encoding when the split converts the text, as in the last row.
    QTest::addColumn<QString>("partEncoding");
    QTest::addColumn<QByteArray>("mark");
    QTest::addColumn<bool>("exact");

    QTest::newRow("UTF-8 with a mark") << utf8WithMark() << QString() << "UTF-8" << "UTF-8"
                                       << QByteArray("\xEF\xBB\xBF") << true;
    QTest::newRow("GB18030") << gb18030() << QString() << "GB18030" << "GB18030" << QByteArray() << true;
    // The byte order is part of the recorded encoding, and the mark is recorded apart from it.
    QTest::newRow("UTF-16 with a mark") << utf16WithMark() << QString() << "UTF-16LE" << "UTF-16LE"
                                        << QByteArray("\xFF\xFE") << true;
    // The parts stop being the input's bytes when text is added, a separator is left out or the
    // encoding changes. A separator that moves into the lower part loses nothing, so that row
    // stays exact.
    QTest::newRow("head text") << gb18030() << "head" << "GB18030" << "GB18030" << QByteArray() << false;
    QTest::newRow("separator dropped") << gb18030() << "drop" << "GB18030" << "GB18030" << QByteArray() << false;
    QTest::newRow("separator kept") << gb18030() << "keep" << "GB18030" << "GB18030" << QByteArray() << true;
    QTest::newRow("parts in UTF-8") << gb18030() << "utf8" << "GB18030" << "UTF-8" << QByteArray() << false;
}

void TestManifest::recordsTheInput()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, how);
    QFETCH(QString, encoding);
    QFETCH(QString, partEncoding);
    QFETCH(QByteArray, mark);
    QFETCH(bool, exact);

    QCOMPARE(split(QStringLiteral("in.txt"), input,
                   [&](TextSplitTask &task) {
                       // The head text is set in every row; this switch decides whether it is
                       // used.
                       task.settings.PartHeadAddText = how == QLatin1String("head");
                       task.settings.PartHeadText = QStringLiteral("【续】\n");
                       if (how == QLatin1String("drop") || how == QLatin1String("keep")) {
                           // The separator occurs once in each of the 60 lines, so these rows cut
                           // in the middle of lines, unlike the cut by lines.
                           task.settings.SplitWay = SplitBySeparateString;
                           task.settings.SeparateString = QStringLiteral("河水");
                           task.settings.SeparateStringPlace =
                               how == QLatin1String("drop") ? SeparatorDropped : SeparatorInLowerPart;
                       }
                       if (how == QLatin1String("utf8"))
                           task.options.outputEncoding = QStringLiteral("UTF-8");
                   }),
             0);
    const Valued<SplitManifest> read = readSplitManifest(manifestOf(QStringLiteral("in")));
    QVERIFY2(read.ok(), qPrintable(read.outcome().message()));
    const SplitManifest &manifest = read.value();
    QCOMPARE(manifest.inputName, QStringLiteral("in.txt"));
    // Size and hash are those of the raw file, its mark included, not of the decoded text.
    QCOMPARE(manifest.inputSize, input.size());
    QCOMPARE(manifest.inputSha256, QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex());
    QCOMPARE(manifest.encoding, encoding);
    QCOMPARE(manifest.partEncoding, partEncoding);
    QCOMPARE(manifest.byteOrderMark, mark);
    QCOMPARE(manifest.exact, exact);
    // The pattern leaves out in.sha256. Sorting by name gives the order of the text as long as the
    // part numbers have the same width, as 01 to 09 do.
    const QStringList parts = QDir(path(QStringLiteral("parts"))).entryList({ QStringLiteral("in.*.txt") },
                                                                             QDir::Files, QDir::Name);
    // Compared before the loop, which indexes the manifest's parts by the files found.
    QCOMPARE(manifest.partPaths().size(), parts.size());
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QCOMPARE(manifest.parts.at(i).path, path(QStringLiteral("parts/") + parts.at(i)));
        // Hashed again from the file on disk, so the recorded hash has to match what was really
        // written.
        QCOMPARE(manifest.parts.at(i).sha256,
                 QCryptographicHash::hash(readAll(manifest.parts.at(i).path), QCryptographicHash::Sha256).toHex());
    }
}

// An input named as its own manifest, split into its own folder, is left alone.
void TestManifest::manifestNeverReplacesTheInput()
{
    // The input itself goes into this folder, and writeAll() does not create folders.
    QVERIFY(QDir(path(QString())).mkdir(QStringLiteral("parts")));
    const QByteArray input = proseLines(30).toUtf8();
    // The stem of in.sha256 is "in", so the manifest's path would be the input's own path; the
    // split has to fail instead.
    QCOMPARE(split(QStringLiteral("parts/in.sha256"), input), -1);
    QCOMPARE(readAll(manifestOf(QStringLiteral("in"))), input);
    // The input is the sole file left, so the refused split leaves no parts behind either.
    QCOMPARE(QDir(path(QStringLiteral("parts"))).entryList(QDir::Files), QStringList{ "in.sha256" });
}

// A manifest is written only after a whole split: a stop or a failure would
// make it lie about the input, and a dry run writes nothing at all.
void TestManifest::noManifestWithoutWholeSplit_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("partsWritten");

    QTest::newRow("stopped after the first part") << "stop" << true;
    QTest::newRow("failed after the first part") << "fail" << true;
    QTest::newRow("dry run") << "dry" << false;
}

void TestManifest::noManifestWithoutWholeSplit()
{
    QFETCH(QString, how);
    QFETCH(bool, partsWritten);

    QByteArray input = gb18030();
    // Read as CSV records, the last line opens a quote that is not closed before the end. The
    // error therefore comes late, after earlier parts have been written.
    if (how == QLatin1String("fail"))
        input += "\"an open quote\r\n";
    const int code = split(QStringLiteral("in.txt"), input, [&](TextSplitTask &task) {
        task.options.measureOnly = how == QLatin1String("dry");
        task.options.csvRecords = how == QLatin1String("fail");
        if (how == QLatin1String("stop")) {
            // The job runs on this thread, so the slot is called directly inside run(), and the
            // stop is asked for while parts remain to be written.
            QObject::connect(&task, &FileTask::sign_task, &task, [&task](const FileTaskSign &info) {
                if (info.kind == FileTaskSign::ItemFinished)
                    task.requestStop();
            });
        }
    });
    // A stopped split also returns 0, so the code does not tell it from a whole one; the missing
    // manifest does.
    QCOMPARE(code, how == QLatin1String("fail") ? -1 : 0);
    // Shows that the stop or failure came after a part was written, and that the dry run wrote
    // none.
    QCOMPARE(QFileInfo::exists(path(QStringLiteral("parts/in.01.txt"))), partsWritten);
    QVERIFY(!QFileInfo::exists(manifestOf(QStringLiteral("in"))));
}

// A missing, changed or extra part fails the join before anything is
// written, and is named; a file of another stem is no extra part.
void TestManifest::joinRefusesPartsThatDiffer_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("part");
    QTest::addColumn<bool>("refused");

    QTest::newRow("changed") << "change" << "in.02.txt" << true;
    QTest::newRow("missing") << "remove" << "in.03.txt" << true;
    // The split gives 9 parts, so number 19 does not follow on from the last; it must be found by
    // its name's pattern and not as the next number.
    QTest::newRow("extra") << "add" << "in.19.txt" << true;
    QTest::newRow("extra of another stem") << "add" << "other.09.txt" << false;
    // Same stem and number as the real last part, in.09.txt; just the ending sets it apart.
    QTest::newRow("extra of another ending") << "add" << "in.09.csv" << false;
}

void TestManifest::joinRefusesPartsThatDiffer()
{
    QFETCH(QString, change);
    QFETCH(QString, part);
    QFETCH(bool, refused);

    QCOMPARE(split(QStringLiteral("in.txt"), gb18030()), 0);
    const QString partPath = path(QStringLiteral("parts/") + part);
    if (change == QLatin1String("change")) {
        QByteArray bytes = readAll(partPath);
        // One byte is replaced and the size stays the same, so the hash is what gives the change
        // away.
        bytes[bytes.size() / 2] = 'x';
        writeAll(partPath, bytes);
    } else if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(partPath));
    } else {
        writeAll(partPath, "an old part\n");
    }
    // The manifest still reads well after the change: comparing it with the files is the join's
    // work.
    const Valued<SplitManifest> manifest = readSplitManifest(manifestOf(QStringLiteral("in")));
    QVERIFY(manifest.ok());
    const QString output = path(QStringLiteral("joined.txt"));
    const QStringList records = join(manifest.value(), output, false);
    if (!refused) {
        QCOMPARE(records.constLast(), QStringLiteral("end 0 "));
        // The text holds the 60 lines and nothing more, so the stray file was not joined in.
        QCOMPARE(readAll(output), proseLines(60).toUtf8());
        return;
    }
    const QString problem = change == QLatin1String("change") ? jointexts::partChanged(partPath)
                            : change == QLatin1String("remove") ? jointexts::partMissing(partPath)
                                                                : jointexts::partExtra(partPath);
    const QString named = jointexts::partsMismatch({ problem });
    // The whole list is compared. With no S or F record between start and end, the job stopped
    // before it began on a part.
    QCOMPARE(records, (QStringList{ "start", "end -1 " + named }));
    QVERIFY(!QFileInfo::exists(output));
}

// Parts too short to be detected alone, and named so that nothing tells they
// are one split's: the manifest's encoding reads them.
void TestManifest::partsReadWithTheRecordedEncoding()
{
    // In GB18030 these four lines take 11, 9, 9 and 9 bytes, and each becomes a part of its own.
    const QString text = QStringLiteral("你好，朋友\n世界很大\n中文文本\n测试一下\n");
    QCOMPARE(split(QStringLiteral("short.txt"), encoded("GB18030", text),
                   [](TextSplitTask &task) {
                       // The number comes first in the name, unlike the "stem.01.ext" form that
                       // groups parts by name. The encoding is given to the split so that the test
                       // does not depend on detecting 38 bytes.
                       task.settings.PartLine = 1;
                       task.options.nameTemplate = QStringLiteral("{n}-{stem}.{ext}");
                       task.inputEncoding = QStringLiteral("GB18030");
                   }),
             0);
    const Valued<SplitManifest> manifest = readSplitManifest(manifestOf(QStringLiteral("short")));
    QVERIFY(manifest.ok());
    QCOMPARE(manifest.value().parts.size(), 4);
    const QString joined = path(QStringLiteral("joined.txt"));
    QCOMPARE(join(manifest.value(), joined, false).constLast(), QStringLiteral("end 0 "));
    QCOMPARE(QString::fromUtf8(readAll(joined)), text);
}

// The input given back byte for byte, its mark and encoding, and the join
// into UTF-8 of the same parts read with the recorded encoding.
void TestManifest::restoreGivesTheInputBack_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("way");

    QTest::newRow("UTF-8 with a mark, lines") << utf8WithMark() << int(SplitByPartLine);
    QTest::newRow("GB18030, lines") << gb18030() << int(SplitByPartLine);
    QTest::newRow("GB18030, size") << gb18030() << int(SplitByPartSize);
    QTest::newRow("UTF-16 with a mark, lines") << utf16WithMark() << int(SplitByPartLine);
    QTest::newRow("UTF-16 with a mark, parts") << utf16WithMark() << int(SplitByPartNum);
    QTest::newRow("UTF-16 with a mark, separator") << utf16WithMark() << int(SplitBySeparateString);
}

void TestManifest::restoreGivesTheInputBack()
{
    QFETCH(QByteArray, input);
    QFETCH(int, way);

    // The settings for all the ways are filled in at once, and SplitWay picks the one that counts.
    QCOMPARE(split(QStringLiteral("in.txt"), input,
                   [&](TextSplitTask &task) {
                       task.settings.SplitWay = way;
                       task.settings.PartNum = 5;
                       task.settings.PartSize = QStringLiteral("700");
                       task.settings.SeparateString = QStringLiteral("河水");
                   }),
             0);
    const Valued<SplitManifest> manifest = readSplitManifest(manifestOf(QStringLiteral("in")));
    QVERIFY(manifest.ok());
    // A restore is refused for parts that are not exact, so this has to hold before the join is
    // worth trying.
    QVERIFY(manifest.value().exact);
    // At least three parts, so that one of them has a neighbour on both sides.
    QVERIFY(manifest.value().parts.size() > 2);

    const QString restored = path(QStringLiteral("restored.bin"));
    const QStringList records = join(manifest.value(), restored, true);
    QCOMPARE(records.constLast(), QStringLiteral("end 0 "));
    // One start, one end, and a start and finish for each part: 20 records for the 9 parts of a
    // cut by lines. runJoin() leaves progress out.
    QCOMPARE(records.size(), 2 + 2 * manifest.value().parts.size());
    QCOMPARE(readAll(restored), input);

    const QString joined = path(QStringLiteral("joined.txt"));
    QCOMPARE(join(manifest.value(), joined, false).constLast(), QStringLiteral("end 0 "));
    // The same result is expected in every row, since the three inputs hold the same text; the
    // mark does not come through as text.
    QCOMPARE(readAll(joined), proseLines(60).toUtf8());
}

// No way back where the parts are not the input's bytes, where the manifest
// does not match them, or where the join would add to them; nothing written.
void TestManifest::restoreRefuses_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("failure");

    QTest::newRow("head text") << "head" << jointexts::notExact();
    QTest::newRow("recorded hash edited") << "hash" << jointexts::restoreMismatch();
    QTest::newRow("a tail text for every part") << "texts" << jointexts::restoreWithTexts();
    // The parts themselves are unchanged here; just the order of the first two differs from the
    // manifest's.
    QTest::newRow("parts out of order") << "order" << jointexts::restoreNeedsManifest();
}

void TestManifest::restoreRefuses()
{
    QFETCH(QString, how);
    QFETCH(QString, failure);

    QCOMPARE(split(QStringLiteral("in.txt"), gb18030(),
                   [&](TextSplitTask &task) {
                       task.settings.PartHeadAddText = how == QLatin1String("head");
                       task.settings.PartHeadText = QStringLiteral("【续】\n");
                   }),
             0);
    const QString manifestPath = manifestOf(QStringLiteral("in"));
    if (how == QLatin1String("hash")) {
        QByteArray text = readAll(manifestPath);
        // The label is 16 characters long, so this is the index of the first hex digit of the
        // input's hash.
        const qsizetype at = text.indexOf("# input-sha256: ") + 16;
        // Another hex digit keeps the hash well formed, so the manifest still reads and the parts
        // still match. The difference can come out only when the hash of the whole restored input
        // is compared.
        text[at] = text.at(at) == '0' ? '1' : '0';
        writeAll(manifestPath, text);
    }
    const Valued<SplitManifest> manifest = readSplitManifest(manifestPath);
    QVERIFY(manifest.ok());
    // An earlier file of the output's name stays as it was.
    const QString restored = path(QStringLiteral("restored.bin"));
    writeAll(restored, "earlier");
    // Built here rather than in join(), because the inputs and the tail text have to be set before
    // the job runs.
    TextJoinTask task;
    if (how == QLatin1String("order")) {
        QStringList swapped = manifest.value().partPaths();
        swapped.swapItemsAt(0, 1);
        addInputs(task, swapped);
    }
    task.settings.PartTailAddText = how == QLatin1String("texts");
    task.settings.PartTailText = QStringLiteral("\n");
    const QStringList records = join(manifest.value(), restored, true, &task);
    QCOMPARE(records.constLast(), "end -1 " + failure);
    // The edited hash can be found wrong only once the last byte has been hashed, and even then
    // the earlier file must still be in place.
    QCOMPARE(readAll(restored), QByteArray("earlier"));
}

// Gives the tests a QCoreApplication without a GUI, so they run with no display.
QTEST_GUILESS_MAIN(TestManifest)
#include "tst_manifest.moc"
