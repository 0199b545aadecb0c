/*
 * Checks how the settings object XCfg lives, copies, remembers and goes to and from its JSON file.
 * Each test gets a fresh instance from init() and gives it up in cleanup(), so what one test sets
 * can't reach the next. Tests that need a file make it in a temporary directory of their own.
 * Saving is held both to a stored file, byte for byte, and to what load() reads back; load() is
 * also run over a table of good and damaged inputs.
 */
#include "childprocess.h"
#include "settings/xcfg.h"
#include "tasks/filesizesignal.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each row of load() as well, so a row that expects the defaults
    // isn't met by values from the row before.
    void init() { XCfg::init(1); }
    // singletonLifecycle() has already released the instance when this runs, so release() has to
    // bear a call with nothing to release.
    void cleanup() { XCfg::release(); }

    void singletonLifecycle();
    void defaults();
    void splitCopyKeepsHistories();
    void history();
    void saveMatchesGoldenFile();
    void saveLoadRoundTrip();
    void load_data();
    void load();
    void failedSaveKeepsOldFile();

private:
    static QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes);
};

// The name is fixed because failedSaveKeepsOldFile() looks for it in the directory afterwards.
// QVERIFY returns without a value and so can't be used here; qFatal ends the whole run instead.
// The file is closed on return, before the caller reads it.
QString TestSettings::writeFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("textsplit.cfg"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture");
    return path;
}

void TestSettings::singletonLifecycle()
{
    XCfg *first = XCfg::instance();
    QVERIFY(first);
    first->form = QStringLiteral("kept");
    // With 0 an existing instance is kept, contents included.
    QCOMPARE(XCfg::init(0), first);
    QCOMPARE(XCfg::instance()->form, QStringLiteral("kept"));
    // With 1 the state starts over. The emptied form shows it; the address would not, as a new
    // object may get the old one's.
    XCfg *fresh = XCfg::init(1);
    QVERIFY(fresh->form.isEmpty());
    QVERIFY(XCfg::release());
    QVERIFY(!XCfg::instance());
    QVERIFY(!XCfg::release());
}

// The failing rows of load_data() repeat some of these values (SplitWay 1, PartNum 1,
// PartExpandLineEnd true), so a changed default has to be changed there too.
void TestSettings::defaults()
{
    const XCfg *cfg = XCfg::instance();
    QVERIFY(cfg->form.isEmpty());
    QCOMPARE(cfg->split.SplitWay, 1);
    QCOMPARE(cfg->split.PartNum, 1);
    QCOMPARE(cfg->split.PartLine, 1);
    QVERIFY(cfg->split.PartExpandLineEnd);
    QVERIFY(cfg->split.IgnoreEmptyLine);
    QCOMPARE(cfg->split.SeparateStringPlace, 0);
    QVERIFY(!cfg->split.PartHeadAddText && !cfg->split.PartTailAddText);
    QVERIFY(cfg->split.PartSize.isEmpty() && cfg->split.SepStrHis.isEmpty());
    QVERIFY(!cfg->join.FileHeadAddText && cfg->join.EntireFile.isEmpty());
}

// Assignment carries the options over but leaves the target its own histories, filled or empty; a
// copy-constructed record starts with empty ones.
void TestSettings::splitCopyKeepsHistories()
{
    XCfgTextSplit source;
    source.File = QStringLiteral("a.txt");
    source.SplitWay = 5;
    source.PartHeadText = QStringLiteral("head");
    source.SepStrHis = QStringList{QStringLiteral("from source")};
    source.SepRegexHis = QStringList{QStringLiteral("re")};

    XCfgTextSplit target;
    target.SepStrHis = QStringList{QStringLiteral("own")};
    target = source;
    QCOMPARE(target.File, source.File);
    QCOMPARE(target.SplitWay, 5);
    QCOMPARE(target.PartHeadText, QStringLiteral("head"));
    QCOMPARE(target.SepStrHis, QStringList{QStringLiteral("own")});
    QVERIFY(target.SepRegexHis.isEmpty());

    const XCfgTextSplit constructed(source);
    QVERIFY(constructed.SepStrHis.isEmpty());
    QCOMPARE(constructed.File, source.File);
}

// Entries keep the order of their first use: b, a, b, B gives b, a, B. A repeat neither moves nor
// doubles an entry, case counts, and an empty string is not stored.
void TestSettings::history()
{
    XCfgTextSplit s;
    s.addSepStrHis(QString());
    QVERIFY(s.SepStrHis.isEmpty());
    s.addSepStrHis(QStringLiteral("b"));
    s.addSepStrHis(QStringLiteral("a"));
    s.addSepStrHis(QStringLiteral("b"));
    s.addSepStrHis(QStringLiteral("B"));
    QCOMPARE(s.SepStrHis, (QStringList{"b", "a", "B"}));
    s.addSepRegexHis(QStringLiteral("第[0-9]+章"));
    s.addSepRegexHis(QStringLiteral("第[0-9]+章"));
    QCOMPARE(s.SepRegexHis, QStringList{QStringLiteral("第[0-9]+章")});
}

// Raw bytes are compared, so a change in key order, spacing or escaping fails here even if the
// file would still load the same.
void TestSettings::saveMatchesGoldenFile()
{
    XCfg *cfg = XCfg::instance();
    cfg->form = QStringLiteral("TextJoinForm");
    cfg->split.File = QStringLiteral("data/小说.txt");
    cfg->split.Path = QStringLiteral("out");
    cfg->split.SplitWay = 5;
    cfg->split.PartNum = 4;
    cfg->split.PartSize = QStringLiteral("700 KB");
    cfg->split.SeparateRegex = QStringLiteral("第[0-9]+章\\s");
    cfg->split.PartHeadAddText = true;
    // Line feed, tab, quote and backslash must all be escaped inside a JSON string.
    cfg->split.PartHeadText = QStringLiteral("第一行\n\t\"引号\" \\ 结束");
    cfg->split.SepRegexHis = QStringList{QStringLiteral("第[0-9]+章\\s")};
    cfg->split.SepStrHis = QStringList{QStringLiteral("|"), QStringLiteral("----")};
    cfg->join.EntireFile = QStringLiteral("joined.txt");
    cfg->join.FileTailAddText = true;
    cfg->join.FileTailText = QStringLiteral("完");

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("textsplit.cfg"));
    QCOMPARE(cfg->save(path), 0);

    QFile actual(path);
    QVERIFY(actual.open(QIODevice::ReadOnly));
    QFile golden(QStringLiteral(TEST_DATA_DIR "/golden.cfg"));
    QVERIFY(golden.open(QIODevice::ReadOnly));
    QCOMPARE(actual.readAll(), golden.readAll());
}

void TestSettings::saveLoadRoundTrip()
{
    XCfg *cfg = XCfg::instance();
    cfg->split.PartTailText = QStringLiteral("尾\r\n\b\f'\"\\/");
    // Set directly, since addSepStrHis() would drop the empty string; a list that holds one must
    // still come back whole.
    cfg->split.SepStrHis = QStringList{QString(), QStringLiteral("x")};
    // The space ends the hex escape: without it the "c" of "control" would be read as another hex
    // digit.
    cfg->join.PartHeadText = QStringLiteral("\x01 control");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("textsplit.cfg"));
    QCOMPARE(cfg->save(path), 0);

    // A fresh instance, so the values compared below can come only from the file.
    XCfg *loaded = XCfg::init(1);
    QCOMPARE(loaded->load(path), 0);
    QCOMPARE(loaded->split.PartTailText, QStringLiteral("尾\r\n\b\f'\"\\/"));
    QCOMPARE(loaded->split.SepStrHis, (QStringList{QString(), QStringLiteral("x")}));
    QCOMPARE(loaded->join.PartHeadText, QStringLiteral("\x01 control"));
    // A missing key would load as 0, so 1 shows that save() writes untouched fields too.
    QCOMPARE(loaded->split.SplitWay, 1);
}

void TestSettings::load_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("splitWay");
    QTest::addColumn<int>("partNum");
    QTest::addColumn<bool>("expandLineEnd");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("sepStrHis");

    const QStringList none;
    // Rows that fail keep every default.
    QTest::newRow("no file") << false << QByteArray() << -1 << QString() << 1 << 1 << true << QString() << none;
    QTest::newRow("empty file") << true << QByteArray() << -1 << QString() << 1 << 1 << true << QString() << none;
    // The form is complete in the text, yet must not be taken over when the rest fails to parse.
    QTest::newRow("truncated") << true << QByteArray("{\"form\": \"TextJoinForm\", \"textsplit\": {")
                               << -1 << QString() << 1 << 1 << true << QString() << none;
    QTest::newRow("trailing garbage") << true << QByteArray("{\"form\": \"TextJoinForm\"} x")
                                      << -1 << QString() << 1 << 1 << true << QString() << none;
    QTest::newRow("not utf-8") << true << QByteArray("{\"form\": \"\xff\xfe\"}")
                               << -1 << QString() << 1 << 1 << true << QString() << none;
    // Must end in -1, not in a stack overflow from one level of recursion per bracket.
    QTest::newRow("deeply nested") << true << QByteArray(100000, '[')
                                   << -1 << QString() << 1 << 1 << true << QString() << none;
    // Rows that parse: a missing key gives the empty value, not the default.
    QTest::newRow("empty object") << true << QByteArray("{}") << 0 << QString() << 0 << 0 << false << QString() << none;
    QTest::newRow("array root") << true << QByteArray("[1, 2]") << 0 << QString() << 0 << 0 << false << QString() << none;
    QTest::newRow("integral double")
        << true << QByteArray("{\"form\":\"TextJoinForm\",\"textsplit\":{\"SplitWay\":2.0,\"PartNum\":7,\"PartExpandLineEnd\":true}}")
        << 0 << QStringLiteral("TextJoinForm") << 2 << 7 << true << QString() << none;
    // Neither number fits an int: 2.5 has a fraction and 1e12 is above 2147483647. Both give 0,
    // without rounding or clamping.
    QTest::newRow("fraction") << true << QByteArray("{\"textsplit\":{\"SplitWay\":2.5,\"PartNum\":1e12}}")
                              << 0 << QString() << 0 << 0 << false << QString() << none;
    // Nothing is converted between types: "2" is not 2, true is not 1, and 1 is not true.
    QTest::newRow("wrong types")
        << true << QByteArray("{\"form\":5,\"textsplit\":{\"SplitWay\":\"2\",\"PartNum\":true,\"PartExpandLineEnd\":1,\"File\":[]}}")
        << 0 << QString() << 0 << 0 << false << QString() << none;
    QTest::newRow("non-object record") << true << QByteArray("{\"textsplit\": [1], \"textjoin\": \"x\"}")
                                       << 0 << QString() << 0 << 0 << false << QString() << none;
    // The number becomes an empty string and keeps its place in the list.
    QTest::newRow("history with a number")
        << true << QByteArray("{\"textsplit\":{\"SepStrHis\":[3, \"a\"]}}")
        << 0 << QString() << 0 << 0 << false << QString() << QStringList{QString(), QStringLiteral("a")};
    // The expected path has backslashes on Windows and is unchanged elsewhere.
    QTest::newRow("forward-slash path")
        << true << QByteArray("{\"textsplit\":{\"File\":\"D:/data/a.txt\"}}")
        << 0 << QString() << 0 << 0 << false << QDir::toNativeSeparators(QStringLiteral("D:/data/a.txt")) << none;
}

void TestSettings::load()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = fileExists ? writeFile(dir, content) : dir.filePath(QStringLiteral("missing.cfg"));

    XCfg *cfg = XCfg::instance();
    // The instance still has its defaults here, so after a -1 the checks below show that nothing
    // was partly applied.
    QTEST(cfg->load(path), "result");
    QTEST(cfg->form, "form");
    QTEST(cfg->split.SplitWay, "splitWay");
    QTEST(cfg->split.PartNum, "partNum");
    QTEST(cfg->split.PartExpandLineEnd, "expandLineEnd");
    QTEST(cfg->split.File, "file");
    QTEST(cfg->split.SepStrHis, "sepStrHis");
}

void TestSettings::failedSaveKeepsOldFile()
{
    QTemporaryDir dir;
    const QByteArray old("{\"form\": \"TextSplitForm\"}");
    const QString path = writeFile(dir, old);

    XCfg *cfg = XCfg::instance();
    // 4096 characters take the output well past the 512 bytes allowed below.
    cfg->split.PartHeadText = QString(4096, QLatin1Char('x'));
    // Room for the start of the file only: the write fails part-way.
    const int status = runWithFileSizeLimit(512, [&] {
        // By default the signal for passing the size limit ends the process; ignored, the write
        // returns an error that save() can report.
        ignoreFileSizeSignal();
        // 0 stands for the wanted outcome, a save that reports failure.
        return cfg->save(path) == -1 ? 0 : 1;
    });
    QCOMPARE(status, 0);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
    // No half-written temporary file may stay beside the old one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("textsplit.cfg")});
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
