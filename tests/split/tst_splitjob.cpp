// The split job: its ways, records, log, names, failures and stops.
#include "splitfixtures.h"
#include "splitrun.h"
#include "childprocess.h"
#include "everydayprose.h"
#include "oddfiles.h"
#include "wholetextsplit.h"

#include "settings/splitchoices.h"
#include "split/chapterheading.h"
#include "split/splitoptions.h"
#include "split/splitpaths.h"
#include "split/splittexts.h"
#include "split/decodedwindow.h"
#include "split/textsplitengine.h"
#include "split/textsplittask.h"
#include "tasks/filesizesignal.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <algorithm>

// Checks the split job from outside: a test writes an input file, fills in the settings, runs the
// job and compares the parts, the records and sometimes the log. Expected parts come either as
// literals in the data rows or from wholeTextSplit(), which splits the same input as a whole and
// serves as the oracle where encodings, headers or packing make literals unwieldy. A slot ending
// in _data supplies the rows for the slot of the same name, and the column names must match the
// QFETCH names exactly.
class TestSplitJob : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and again before every data row, so no row
    // sees files left behind by another one.
    void init();
    void ways_data();
    void ways();
    void recordsAndLog();
    void partNames();
    void overwritesAndCreatesDir();
    void failures_data();
    void failures();
    void partCreationFailsLater();
    void writeFailure();
    void stopBetweenParts();
    void stopWithinAPass_data();
    void stopWithinAPass();
    void windowReadFails();
    void inputChanged_data();
    void inputChanged();
    void stopDuringSearch();
    void previewMatchesSplit_data();
    void previewMatchesSplit();
    void repeatHeader_data();
    void repeatHeader();
    void csvRecords_data();
    void csvRecords();
    void titles_data();
    void titles();
    void namesFromMatch_data();
    void namesFromMatch();
    void outputEncoding_data();
    void outputEncoding();
    void naming_data();
    void naming();
    void templateNeverNamesInput();
    void elideEmpty_data();
    void elideEmpty();
    void savedChapterExpression();

private:
    // Owns the folder of the current row. The folder and what is in it go when the pointer is
    // reset or the test object is destroyed.
    QScopedPointer<QTemporaryDir> m_dir;
    // Path of the usual input, in.txt. It is only a path until a test writes the file, which the
    // row for a missing source relies on.
    QString m_input;
    // Path of the usual output folder. It is deliberately not created by init(), so tests can
    // check that a job makes it, that a preview leaves it absent, and that a failed job takes it
    // away again.
    QString m_out;
};

void TestSplitJob::init()
{
    // The new folder is made before the old one is deleted, so the two never share a path.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_input = m_dir->filePath(QStringLiteral("in.txt"));
    m_out = m_dir->filePath(QStringLiteral("out"));
}


// Literal expectations for the five ways of splitting. Joining the parts of a row gives the input
// back, except where the separator or match is dropped (place 2) or head and tail texts are added.
void TestSplitJob::ways_data()
{
    QTest::addColumn<XCfgTextSplit>("settings");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<QByteArray>>("parts");

    // Encodes both the text and the expected parts as UTF-8, so the comparison is on bytes. A row
    // in another encoding has to call newRow() itself, as the lone surrogate row does.
    auto row = [](const char *name, const XCfgTextSplit &s, const QString &text, const QStringList &parts) {
        QTest::newRow(name) << s << text.toUtf8() << utf8Parts(parts);
    };

    // Ways 1 and 2.
    row("10 in 4", way1(4, false), "abcdefghij", { "abc", "def", "ghi", "j" });
    // The part length is the character count divided by the number of parts, rounded up. 9 in 4
    // gives 3 characters a part, and three parts use up the text, so a fourth is not made. 10 in 4
    // also gives 3, which leaves 1 for the fourth.
    row("9 in 4", way1(4, false), "abcdefghi", { "abc", "def", "ghi" });
    // Rounded up, 3 divided by 5 is 1 character a part. The text runs out after three parts, and
    // no empty parts are written to reach five.
    row("3 in 5", way1(5, false), "abc", { "a", "b", "c" });
    // 15 characters in 2 parts put the cut at 8, inside "bbbb". With the extension to the line end
    // it moves to 10, so the second part gets the 5 characters left over.
    row("count extends to line end", way1(2, true), "aaaa\nbbbb\ncccc\n", { "aaaa\nbbbb\n", "cccc\n" });
    // Size 7 falls two characters into the second line and moves on to 10, just behind its LF. The
    // size is therefore a minimum here, not a limit.
    row("size extends to line end", way2("7", true), "aaaa\nbbbb\ncccc\n", { "aaaa\nbbbb\n", "cccc\n" });
    // Position 5 is already a line start. Looking for the next line end from there would wrongly
    // pull "bbbb" into the first part.
    row("cut after LF adds nothing", way2("5", true), "aaaa\nbbbb\n", { "aaaa\n", "bbbb\n" });
    // Position 4 lies between CR and LF. Only the LF is added, because the line has in effect
    // ended already and the pair must stay together.
    row("cut inside CRLF adds LF", way2("4", true), "aaa\r\nbbb", { "aaa\r\n", "bbb" });
    // A lone CR ends a line too. Since the character after it is no LF, the cut at 3 stays where
    // it is.
    row("cut after CR adds nothing", way2("3", true), "ab\rcd\ref", { "ab\r", "cd\r", "ef" });
    // Position 4 is one character behind the line start, the nearest case to a cut that needs no
    // extension. It still takes the whole line, up to 8.
    row("cut one into a line takes the line", way2("4", true), "ab\ncdef\ngh", { "ab\ncdef\n", "gh" });
    // No line break follows the cut, so the extension runs to the end of the text and there is no
    // second part.
    row("one into the last line takes the rest", way2("4", true), "ab\ncdefgh", { "ab\ncdefgh" });
    // 7 characters in 2 parts give a length of 4, again one character into the last line. The job
    // then yields one part although two were asked for.
    row("count cut one into a line", way1(2, true), "ab\ncdef", { "ab\ncdef" });
    // With units of 1024, 2 GB is 2147483648, one more than a signed 32-bit integer can hold. The
    // size must be computed and compared in 64 bits.
    row("size 2 GB", way2("2 GB", false), "abc\ndef", { "abc\ndef" });
    // A KB is 1024 here: 5 KB is 5120 characters, which leaves 880 of the 6000. The next two rows
    // show that the unit's case, the space before it and the final B make no difference.
    row("size 5 KB", way2("5 KB", false), QString(6000, 'x'), { QString(5120, 'x'), QString(880, 'x') });
    row("size 5 kb", way2("5 kb", false), QString(6000, 'x'), { QString(5120, 'x'), QString(880, 'x') });
    row("size 5K", way2("5K", false), QString(6000, 'x'), { QString(5120, 'x'), QString(880, 'x') });
    row("size 100 B", way2("100 B", false), QString(150, 'x'), { QString(100, 'x'), QString(50, 'x') });
    // Each of these characters takes more than one byte in UTF-8, so a size counted in bytes could
    // not give two whole characters a part.
    row("size counts characters", way2("2", false), kChineseLead.left(4), { kChineseLead.left(2), kChineseLead.mid(2, 2) });
    // A cut between the halves of a pair moves on by one: the part takes the character.
    row("cut between surrogates", way2(QString::number(kChineseLead.size() + 1), false),
        kChineseLead + QStringLiteral("😀b"), { kChineseLead + QStringLiteral("😀"), QStringLiteral("b") });

    // Way 3.
    row("2 lines", way3(2, false), "a\r\nb\nc\rd", { "a\r\nb\n", "c\rd" });
    // Every LF ends a line, so the two empty lines become parts of their own.
    row("empty lines counted", way3(1, false), "a\n\n\nb\nc", { "a\n", "\n", "\n", "b\n", "c" });
    // Ignored empty lines do not count towards the number of lines, but their text is kept: they
    // stay with the line before them, and the part is closed only when the next line with text
    // begins.
    row("empty lines ignored", way3(1, true), "a\n\n\nb\nc", { "a\n\n\n", "b\n", "c" });
    // Empty lines at the very start have no line before them to join. They form a part of their
    // own instead of being put in front of "x".
    row("leading empty lines", way3(1, true), "\n\nx\n", { "\n\n", "x\n" });

    // Way 4.
    row("a|b|c place 0", way4("|", 0), "a|b|c", { "a|", "b|", "c" });
    // Place 0 leaves the separator at the end of the part above, place 1 puts it at the start of
    // the part below, and place 2 drops it.
    row("a|b|c place 1", way4("|", 1), "a|b|c", { "a", "|b", "|c" });
    row("a|b|c place 2", way4("|", 2), "a|b|c", { "a", "b", "c" });
    row("|a place 0", way4("|", 0), "|a", { "|", "a" });
    // A separator at the very start leaves nothing above it, and that empty part is still written.
    // With place 0 the same separator is the text of the first part.
    row("|a place 1", way4("|", 1), "|a", { "", "|a" });
    row("|a place 2", way4("|", 2), "|a", { "", "a" });
    // With place 0 the last separator closes the second part and nothing follows, so no empty
    // third part is made.
    row("a|b| place 0", way4("|", 0), "a|b|", { "a|", "b|" });
    row("a|b| place 1", way4("|", 1), "a|b|", { "a", "|b", "|" });
    // With the separator dropped, the text behind the last one is a part even when it is empty.
    // Three parts from two separators is the rule for place 2, at the start and in the middle as
    // well.
    row("a|b| place 2", way4("|", 2), "a|b|", { "a", "b", "" });
    row("a||b place 0", way4("|", 0), "a||b", { "a|", "|", "b" });
    row("a||b place 1", way4("|", 1), "a||b", { "a", "|", "|b" });
    // Two separators in a row enclose an empty part. It is written unless empty parts are elided,
    // which elideEmpty() covers.
    row("a||b place 2", way4("|", 2), "a||b", { "a", "", "b" });
    row("case matters", way4("ABC", 0), "xabcx", { "xabcx" });
    row("long separator", way4("<hr>", 1), "a<hr>b<hr>c", { "a", "<hr>b", "<hr>c" });
    // Head and tail go around the whole part, so a separator kept in the lower part comes after
    // the head text.
    row("head and tail", withHeadTail(way4("|", 1), "BEGIN", "END"), "a|b",
        { "BEGINaEND", "BEGIN|bEND" });
    row("head and tail with line breaks", withHeadTail(way1(2, false), "头\n", "\n尾"), "abcd",
        { "头\nab\n尾", "头\ncd\n尾" });

    // Way 5.
    const QString novel = QStringLiteral("前言第1章甲第2章乙");
    row("chapters place 1", way5("第[0-9]+章", 1), novel, { "前言", "第1章甲", "第2章乙" });
    row("chapters place 0", way5("第[0-9]+章", 0), novel, { "前言第1章", "甲第2章", "乙" });
    row("chapters place 2", way5("第[0-9]+章", 2), novel, { "前言", "甲", "乙" });
    // A lookahead matches without taking text, so there is nothing to put above or below the cut.
    // Place 0 and place 1 then give the same parts.
    row("lookahead place 0", way5("(?=第[0-9]+章)", 0), novel, { "前言", "第1章甲", "第2章乙" });
    row("lookahead place 1", way5("(?=第[0-9]+章)", 1), novel, { "前言", "第1章甲", "第2章乙" });
    // This expression matches the empty text at each position. Such a match at the start or at the
    // end of the input makes no cut, otherwise empty parts would surround "a" and "c", and the
    // search must still move on after each match.
    row("empty matches everywhere", way5("x*", 0), "abc", { "a", "b", "c" });
    // The class for digits covers full-width digits too, which needs the Unicode properties option
    // of the expression.
    row("full-width digits", way5("第\\d+章", 1), "甲第１２章乙", { "甲", "第１２章乙" });
    // The caret matches at the start of the text alone, not after a line break. The match at
    // position 0 takes text, so an empty first part precedes it, unlike with an empty match.
    row("caret only at start", way5("^x", 1), "x1\nx2", { "", "x1\nx2" });
    // By default the dollar sign in this expression syntax also matches before a final line break.
    // Here it must not, so the text stays in one piece.
    row("dollar not before final LF", way5("x$", 1), "ax\nbx\n", { "ax\nbx\n" });
    row("dollar only at end", way5("x$", 1), "ax\nbx", { "ax\nb", "x" });
    // The dot matches a line break as well: "a\nb" is one match and is dropped.
    row("dot takes line breaks", way5("a.b", 2), "1a\nb2", { "1", "2" });
    // The longest match wins: "a1b2b" is taken as one, not "a1b". This holds only if the search
    // waits for more text before it accepts a match that could still grow.
    row("greedy", way5("a.*b", 2), "xa1b2b3", { "x", "3" });
    row("case sensitive", way5("ABC", 0), "xabcx", { "xabcx" });
    // The second match, "Y", is valid only because of the "X" before it, and that "X" lies behind
    // the first cut's start. Text already searched must therefore stay visible to a lookbehind.
    row("lookbehind sees before the cut", way5("(?<=X)Y|X", 1), "0XY1", { "0", "X", "Y1" });
    row("head with place 1", withHeadTail(way5("\\|", 1), "H", "T"), "a|b", { "HaT", "H|bT" });

    // A lone surrogate in a UTF-16 input: never matched, written back as it was.
    const QString lone = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b.c");
    // The pattern accepts anything but "a", so the lone surrogate would be a cut if it could
    // match. It stays with the "a" before it, and the next cut comes at "b".
    QTest::newRow("lone surrogate") << way5("[^a]", 1) << utf16le(lone)
                                    << QList<QByteArray> { QTextCodec::codecForName("UTF-16LE")->fromUnicode(lone.left(2)),
                                                           QTextCodec::codecForName("UTF-16LE")->fromUnicode(QStringLiteral("b")),
                                                           QTextCodec::codecForName("UTF-16LE")->fromUnicode(QStringLiteral(".")),
                                                           QTextCodec::codecForName("UTF-16LE")->fromUnicode(QStringLiteral("c")) };
}

// Runs one row in a fresh folder and compares the parts byte for byte. The settings row holds no
// paths, so they are filled in here.
void TestSplitJob::ways()
{
    QFETCH(XCfgTextSplit, settings);
    QFETCH(QByteArray, input);
    QFETCH(QList<QByteArray>, parts);

    QVERIFY(writeFile(m_input, input));
    settings.File = m_input;
    settings.Path = m_out;
    const SplitRun run = runSplit(settings);
    QCOMPARE(run.code, 0);
    QCOMPARE(run.message, QString());
    QCOMPARE(run.parts, parts);
    // Counting the files as well catches a surplus file that the records do not mention.
    QCOMPARE(QDir(m_out).entryList(QDir::Files).size(), parts.size());
}

// Settings saved by the previous release hold its chapter expression: they
// split by today's headings, so a sentence that begins like one is no cut.
void TestSplitJob::savedChapterExpression()
{
    const QString text = QStringLiteral("书名\n第1章 甲\n第三节课是数学课。\n乙\n第2章 丙\n");
    QVERIFY(writeFile(m_input, text.toUtf8()));
    // The old expression is passed as saved settings would hold it. With the separator in the
    // lower part a heading opens its part, so the text before the first heading becomes a part
    // too.
    XCfgTextSplit settings = way5(chapterheading::previousExpression(), SeparatorInLowerPart);
    settings.File = m_input;
    settings.Path = m_out;
    const SplitRun run = runSplit(settings);
    QCOMPARE(run.code, 0);
    // The third line begins with the characters of a section heading but continues as a sentence.
    // It stays inside the first chapter, which leaves three parts.
    QCOMPARE(run.parts, (QList<QByteArray>{ "书名\n", "第1章 甲\n第三节课是数学课。\n乙\n", "第2章 丙\n" }));
}

// Records and log lines of a normal run, in order.
void TestSplitJob::recordsAndLog()
{
    QVERIFY(writeFile(m_input, "a|b|c"));
    XCfgTextSplit settings = way4("|", 0);
    settings.File = m_input;
    settings.Path = m_out;
    const SplitRun run = runSplit(settings);

    // The encoding is logged with the round that decided it.
    QStringList expectedLog { QStringLiteral("源文件编码： ASCII（检测器，按 UTF-8 解码） \"%1\" ").arg(m_input),
                              QStringLiteral("开始【按分割字符串】分割文件： \"%1\" ").arg(m_input) };
    // The list is built next to the expected log: one record for the task's start, two for each
    // part, one for its finish.
    QList<FileTaskSign::Kind> expectedKinds { FileTaskSign::TaskStarted };
    for (int n = 1; n <= 3; ++n) {
        // The fixed zero in the name is right for parts 1 to 9 only.
        const QString part = m_out + QStringLiteral("/in.0%1.txt").arg(n);
        expectedLog << QStringLiteral("开始块文件分割： \"%1\" ").arg(part)
                    << QStringLiteral("完成块文件分割： \"%1\" ").arg(part);
        expectedKinds << FileTaskSign::ItemStarted << FileTaskSign::ItemFinished;
        // TaskStarted is at index 0, so part n starts at 2n - 1 and finishes at 2n. For part 2
        // that is 3 and 4.
        QCOMPARE(run.signs.at(2 * n - 1).target, part);
        QCOMPARE(run.signs.at(2 * n).target, part);
        QCOMPARE(run.signs.at(2 * n).source, m_input);
    }
    expectedKinds << FileTaskSign::TaskFinished;
    QList<FileTaskSign::Kind> kinds;
    for (const FileTaskSign &info : run.signs) {
        kinds << info.kind;
        QCOMPARE(info.code, 0);
    }
    QCOMPARE(kinds, expectedKinds);
    // The whole list is compared, so an additional line or a different order fails the test as
    // well.
    QCOMPARE(run.log, expectedLog);
}

// Names of parts when the input has no extension. The dot in its folder's name must not be taken
// for one, as it would be if the full path were searched for the last dot.
void TestSplitJob::partNames()
{
    const QString dir = m_dir->filePath(QStringLiteral("vol.2"));
    QVERIFY(QDir().mkpath(dir));
    const QString input = dir + QStringLiteral("/notes");
    // 101 characters in 101 parts give one character each, just enough parts for the number to
    // outgrow its two digits.
    QVERIFY(writeFile(input, QByteArray(101, 'x')));
    XCfgTextSplit settings = way1(101, false);
    settings.File = input;
    // Trailing slashes on the output folder are accepted and do not change where the parts go.
    settings.Path = m_out + QStringLiteral("//");
    const SplitRun run = runSplit(settings);
    QCOMPARE(run.code, 0);
    QCOMPARE(run.parts.size(), 101);
    QVERIFY(QFile::exists(m_out + QStringLiteral("/notes.01")));
    QVERIFY(QFile::exists(m_out + QStringLiteral("/notes.99")));
    // Numbers are padded to two digits and then grow: 99 is followed by 100, and the earlier names
    // are not padded to match.
    QVERIFY(QFile::exists(m_out + QStringLiteral("/notes.100")));
    QVERIFY(QFile::exists(m_out + QStringLiteral("/notes.101")));
    // A second dotless input into the same folder keeps the first one's parts.
    const QString other = dir + QStringLiteral("/LICENSE");
    QVERIFY(writeFile(other, "y"));
    settings.File = other;
    // One character asked for in 101 parts yields a single part.
    QCOMPARE(runSplit(settings).parts, QList<QByteArray>{ "y" });
    // The input's full name is part of the part's name, so two inputs without extension do not
    // share names.
    QCOMPARE(readFile(m_out + QStringLiteral("/notes.01")), QByteArray("x"));
    QCOMPARE(readFile(m_out + QStringLiteral("/LICENSE.01")), QByteArray("y"));
}

// A missing output folder is made with its parents; a second run overwrites.
void TestSplitJob::overwritesAndCreatesDir()
{
    // Three folders are missing here: the output folder and the two below it.
    const QString out = m_out + QStringLiteral("/a/b");
    XCfgTextSplit settings = way4("|", 2);
    settings.File = m_input;
    settings.Path = out;
    QVERIFY(writeFile(m_input, "long first|part"));
    QCOMPARE(runSplit(settings).parts, utf8Parts({ "long first", "part" }));
    QVERIFY(writeFile(m_input, "x|y"));
    QCOMPARE(runSplit(settings).parts, utf8Parts({ "x", "y" }));
    // "x" is shorter than the "long first" written before. Had the old file not been truncated,
    // its remaining bytes would follow.
    QCOMPARE(readFile(out + QStringLiteral("/in.01.txt")), QByteArray("x"));
}

// One row for each way a job can fail. The setup column names a preparation that failures()
// carries out, an empty one meaning that the input is simply written. The failure column is the
// exact message expected.
void TestSplitJob::failures_data()
{
    QTest::addColumn<XCfgTextSplit>("settings");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("failure");

    // Contains a separator, a line break and the letter "b", so a row fails because of the one
    // thing it changes and not because of the text.
    const QByteArray text("a|b\nc");
    // The output folder is to be made below a regular file, which no file system allows, whatever
    // the user's rights are.
    QTest::newRow("output folder") << way4("|", 0) << text << "path under a file" << splittexts::cannotCreateDir();
    QTest::newRow("no output folder") << way4("|", 0) << text << "empty path" << splittexts::cannotCreateDir();
    QTest::newRow("source missing") << way4("|", 0) << text << "no input" << splittexts::cannotOpenSource();
    QTest::newRow("source empty") << way4("|", 0) << QByteArray() << "" << splittexts::sourceEmpty();
    QTest::newRow("undetected") << way4("|", 0) << QByteArray("\x81") << "" << splittexts::cannotDecode();
    // A byte-order mark alone holds no text, as an empty file holds none.
    QTest::newRow("only a UTF-8 mark") << way4("|", 0) << QByteArray("\xEF\xBB\xBF") << "" << splittexts::sourceEmpty();
    QTest::newRow("only a UTF-16LE mark") << way4("|", 0) << QByteArray("\xFF\xFE") << "" << splittexts::sourceEmpty();
    QTest::newRow("only a UTF-16BE mark") << way4("|", 0) << QByteArray("\xFE\xFF") << "" << splittexts::sourceEmpty();
    // The length is given because a byte array made from a plain literal ends at the first zero
    // byte. Without it this would be the UTF-16LE mark of the row above, whose two bytes also
    // begin this one.
    QTest::newRow("only a UTF-32LE mark") << way4("|", 0) << QByteArray("\xFF\xFE\0\0", 4) << ""
                                          << splittexts::sourceEmpty();
    // The mark starts with zero bytes, so without the length the input would be empty and the row
    // would test an empty file.
    QTest::newRow("only a UTF-32BE mark") << way4("|", 0) << QByteArray("\0\0\xFE\xFF", 4) << ""
                                          << splittexts::sourceEmpty();
    QTest::newRow("part not created") << way4("|", 0) << text << "part 1 is a folder" << splittexts::cannotCreatePart();
    QTest::newRow("size abc") << way2("abc", false) << text << "" << splittexts::badPartSize();
    QTest::newRow("size 0") << way2("0 KB", false) << text << "" << splittexts::badPartSize();
    // 9999999999 times 1073741824 is about 1.07e19, beyond the 9.22e18 a signed 64-bit integer
    // holds. The product must be refused, not wrapped into some other size.
    QTest::newRow("size overflows") << way2("9999999999 GB", false) << text << "" << splittexts::badPartSize();
    QTest::newRow("lines 0") << way3(0, true) << text << "" << splittexts::badPartLine();
    QTest::newRow("empty separator") << way4("", 0) << text << "" << splittexts::emptySeparator();
    // The places are 0, 1 and 2. This row tests the first value above them, the next row the first
    // one below.
    QTest::newRow("separator place 3") << way4("|", 3) << text << "" << splittexts::badSeparatorPlace();
    QTest::newRow("expression place -1") << way5("b", -1) << text << "" << splittexts::badSeparatorPlace();
    QTest::newRow("empty expression") << way5("", 0) << text << "" << splittexts::emptyRegex();
    QTest::newRow("invalid expression") << way5("(", 0) << text << "" << splittexts::badRegex();
    // Adds a row for each kind the helper offers on this platform. The kind doubles as the setup,
    // which is how failures() recognises it.
    for (const QString &kind : oddFileKinds())
        QTest::addRow("source is a %s", qPrintable(kind)) << way4("|", 0) << text << kind << splittexts::notRegularSource();
    // The nested repetition can divide a run of "a" in exponentially many ways, and the "!" at the
    // end makes each of them fail. The search can only end by a limit.
    QTest::newRow("runaway expression") << way5("(a+)+$", 0) << QByteArray(4000, 'a') + '!' << ""
                                        << splittexts::runawayRegex();
    // Every start position alone stays under any one search's limit; the job's
    // budget ends it all the same.
    QByteArray runs;
    // A run of 30 "a" can be divided into ones and twos in 1346269 ways, and the "b" behind it
    // defeats them all. One such position is affordable, but there are 1000 runs with 30 starts
    // each, so only a limit on the sum stops the job.
    for (int i = 0; i < 1000; ++i)
        runs += QByteArray(30, 'a') + 'b';
    QTest::newRow("runaway over many positions") << way5("(a|aa)+$", 0) << runs << "" << splittexts::runawayRegex();
}

// Prepares the situation the row names, runs the job and checks four things: code and message, the
// log line, that nothing is left on disk, and the exact records, which depend on how far the job
// had come.
void TestSplitJob::failures()
{
    QFETCH(XCfgTextSplit, settings);
    QFETCH(QByteArray, input);
    QFETCH(QString, setup);
    QFETCH(QString, failure);

    settings.File = m_input;
    // Two levels that do not exist yet: a failure before the first part takes both away.
    const QString outDir = m_out + QStringLiteral("/a/b");
    settings.Path = outDir;
    // The file is left out just for the row about a missing source. The rows with an odd file
    // write it too, but then point the settings elsewhere.
    if (setup != QLatin1String("no input"))
        QVERIFY(writeFile(m_input, input));
    if (setup == QLatin1String("path under a file")) {
        settings.Path = m_input + QStringLiteral("/out");
    } else if (setup == QLatin1String("empty path")) {
        settings.Path.clear();
    } else if (setup == QLatin1String("part 1 is a folder")) {
        // A folder with the name of part 1 blocks the creation of that file. The test thereby
        // creates the output folders itself, which matters for the clean-up check below.
        QVERIFY(QDir().mkpath(outDir + QStringLiteral("/in.01.txt")));
    } else if (oddFileKinds().contains(setup)) {
        // A FIFO nobody writes to: opening it would block the job for ever.
        settings.File = makeOddFile(setup, m_dir->path(), QStringLiteral("odd"));
        // An empty path would make the job fail for another reason, and the row would no longer
        // test the kind it names.
        QVERIFY(!settings.File.isEmpty());
    }

    const SplitRun run = runSplit(settings);
    QCOMPARE(run.code, -1);
    QCOMPARE(run.message, failure);
    // The failure's line goes on to name the file and the reason.
    const QString logged = QLatin1Char('"') + failure + QStringLiteral("\" ");
    // Other lines may come before the failure, such as the one about the encoding, so the line is
    // searched for and not expected at a fixed index.
    QVERIFY2(std::any_of(run.log.cbegin(), run.log.cend(), [&](const QString &line) { return line.startsWith(logged); }),
             qPrintable(run.log.join('\n')));
    // A runaway search removes the part it was cutting: no part stays.
    const bool partOpened = failure == splittexts::runawayRegex();
    // Holds for an output folder that does not exist as well: its listing is empty.
    QCOMPARE(QDir(outDir).entryList(QDir::Files).size(), 0);
    if (partOpened)
        QVERIFY(run.parts.isEmpty());
    // No part was kept: the output folders this job made are gone again.
    if (setup != QLatin1String("part 1 is a folder"))
        QVERIFY(!QFileInfo::exists(m_out));

    // The expected number of records follows from how far the job came: two when it ended before
    // any part, three when the part could not be created, four when an open part was taken away.
    if (failure == splittexts::cannotCreatePart()) {
        // Only the ItemFinished of the part, carrying the failure.
        QCOMPARE(run.signs.size(), 3);
        // No ItemStarted precedes it, because the file was never opened. A reader of the records
        // must accept a finish without a start.
        QCOMPARE(run.signs.at(1).kind, FileTaskSign::ItemFinished);
        QCOMPARE(run.signs.at(1).code, -1);
        QCOMPARE(run.signs.at(1).message, failure);
    } else if (partOpened) {
        // The part that was open is closed with the failure, and removed.
        QCOMPARE(run.signs.size(), 4);
        // RemovedCode tells a part that was begun and deleted from one that could not be created,
        // which has -1.
        QCOMPARE(run.signs.at(2).code, int(FileTask::RemovedCode));
        QCOMPARE(run.signs.at(2).message, failure);
    } else {
        QCOMPARE(run.signs.size(), 2);
    }
    if (failure == splittexts::badRegex()) {
        // For a faulty expression the last log line gives the details. "(" is one character long,
        // and the error is found at position 1, its end, where the closing bracket is missing.
        const QString detail = run.log.last();
        QVERIFY2(detail.startsWith(QStringLiteral("正则表达式： \"(\" 错误： \"")), qPrintable(detail));
        QVERIFY2(detail.endsWith(QStringLiteral("位置： 1 ")), qPrintable(detail));
    }
}

// Parts before the one that cannot be created stay complete.
void TestSplitJob::partCreationFailsLater()
{
    QVERIFY(writeFile(m_input, "a|b|c"));
    // Blocks part 2 with a folder of its name, so part 1 succeeds and the failure comes in the
    // middle of the job.
    QVERIFY(QDir().mkpath(m_out + QStringLiteral("/in.02.txt")));
    XCfgTextSplit settings = way4("|", 0);
    settings.File = m_input;
    settings.Path = m_out;
    const SplitRun run = runSplit(settings);
    QCOMPARE(run.code, -1);
    QCOMPARE(run.message, splittexts::cannotCreatePart());
    QCOMPARE(readFile(m_out + QStringLiteral("/in.01.txt")), QByteArray("a|"));
    // After the failure the job does not go on to the next part, although that one could have been
    // created.
    QVERIFY(!QFile::exists(m_out + QStringLiteral("/in.03.txt")));
}

// A part that cannot be written completely fails the job, in a child whose files
// may not grow beyond 100 bytes.
void TestSplitJob::writeFailure()
{
    // Part 1 has 50 bytes and the separator, 51 in all, and fits the limit of 100. Part 2 has 151
    // and does not. Part 3 would fit again, so its absence shows that the job ended and did not
    // run out of space.
    const QByteArray text = QByteArray(50, 'a') + '|' + QByteArray(150, 'b') + '|' + QByteArray(50, 'c');
    QVERIFY(writeFile(m_input, text));
    XCfgTextSplit settings = way4("|", 0);
    settings.File = m_input;
    settings.Path = m_out;
    QVERIFY(QDir().mkpath(m_out));

    // The function runs in the child process, and its result becomes the status checked below. Qt
    // Test's macros would report into the child's copy of the test, so each check has a number of
    // its own that tells the parent which one failed.
    const int status = runWithFileSizeLimit(100, [&] {
        // As the program and the command-line tool do at start-up.
        ignoreFileSizeSignal();
        // No pool in the child: the job runs on its only thread.
        TextSplitTask task;
        task.settings = settings;
        QList<FileTaskSign> signs;
        // Without a receiver object the function is called directly in the thread that emits, so
        // the list is complete when run() returns.
        QObject::connect(&task, &FileTask::sign_task, [&](const FileTaskSign &info) {
            if (info.kind != FileTaskSign::TaskProgress)
                signs << info;
        });
        task.run();
        // Six records: the task's start, start and finish of parts 1 and 2, and the task's finish.
        // Any other count is returned with 10 added, which keeps it apart from the codes 2 to 4.
        if (signs.size() != 6)
            return 10 + int(signs.size());
        if (signs.at(2).code != 0 || signs.at(4).code != FileTask::RemovedCode)
            return 2;
        if (signs.at(4).message != splittexts::cannotWritePart())
            return 3;
        if (signs.at(5).code != -1 || signs.at(5).message != splittexts::cannotWritePart())
            return 4;
        return 0;
    });
    QCOMPARE(status, 0);
    // The 50 letters and the separator, which place 0 leaves in the upper part.
    QCOMPARE(readFile(m_out + QStringLiteral("/in.01.txt")), text.left(51));
    // The part the limit cut short is removed.
    QVERIFY(!QFile::exists(m_out + QStringLiteral("/in.02.txt")));
    QVERIFY(!QFile::exists(m_out + QStringLiteral("/in.03.txt")));
}

// A stop asked for while part 3 is written: part 3 is completed, part 4 never made.
void TestSplitJob::stopBetweenParts()
{
    QVERIFY(writeFile(m_input, "a|b|c|d|e"));
    // The tail text is the proof of a complete part: a part cut off by the stop would lack its
    // ">".
    XCfgTextSplit settings = withHeadTail(way4("|", 1), "<", ">");
    settings.File = m_input;
    settings.Path = m_out;
    const SplitRun run = runSplit(settings, [](TextSplitTask *task, const FileTaskSign &info) {
        // The stop is asked for when part 3 has been opened but before its finish is reported, so
        // the job has to notice it between two parts.
        if (info.kind == FileTaskSign::ItemStarted && info.target.endsWith(QLatin1String("in.03.txt")))
            task->requestStop();
    });
    // A stop is no failure: the code stays 0, and the parts already written are kept.
    QCOMPARE(run.code, 0);
    QCOMPARE(run.parts, utf8Parts({ "<a>", "<|b>", "<|c>" }));
    QCOMPARE(QDir(m_out).entryList(QDir::Files).size(), 3);
}

// Each row asks for the stop in a different loop over the input. The settings are chosen so that
// the loop could not end early by itself on the text built in stopWithinAPass().
void TestSplitJob::stopWithinAPass_data()
{
    QTest::addColumn<XCfgTextSplit>("settings");
    QTest::addColumn<bool>("inPart");   // count progress records from part 1's start
    QTest::addColumn<int>("stopAt");    // the progress record that asks to stop
    QTest::addColumn<int>("parts");     // started

    // Prepare reads the first chunk: from the third record on, way 1 counts.
    QTest::newRow("counting pass") << way1(2, false) << false << 3 << 0;
    // 1 MB is more than the whole text, so without the stop the first part would take everything.
    QTest::newRow("first part by size") << way2(QStringLiteral("1 MB"), false) << true << 1 << 1;
    // Position 100 lies in the long first line. Its end is more than 32000 characters away, and
    // the search for it takes many reads.
    QTest::newRow("first part by size, line end") << way2(QStringLiteral("100"), true) << true << 1 << 1;
    // The text has far fewer lines than a million, so counting them would go on to the end.
    QTest::newRow("first part by lines") << way3(1000000, false) << true << 1 << 1;
    QTest::newRow("separator search") << way4(QStringLiteral("|"), 0) << true << 1 << 1;
    // The "x" at the start begins a match that cannot be completed, as there is no "y". The window
    // has to grow with each read, which is the loop tested here.
    QTest::newRow("expression window growth") << way5(QStringLiteral("x[^y]*y"), 0) << true << 1 << 1;
}

// A stop asked for in the middle of a pass over the input ends the pass at the
// next read: no record of a further read, no further part, and the part being
// written, cut short, is removed.
void TestSplitJob::stopWithinAPass()
{
    QFETCH(XCfgTextSplit, settings);
    QFETCH(bool, inPart);
    QFETCH(int, stopAt);
    QFETCH(int, parts);

    // 64 KiB on one long line and short lines after it, without "y" or "|", read
    // 256 bytes at a time.
    QByteArray text = "x" + QByteArray(32768, 'a') + "\n";
    // The first line takes 32770 bytes, and lines of 10 bytes follow until at least 65536 are
    // reached, 65540 in the end. Read in steps of 256 that is more than 250 reads.
    while (text.size() < 65536)
        text += "abcdefghi\n";
    QVERIFY(writeFile(m_input, text));
    settings.File = m_input;
    settings.Path = m_out;

    // The counting pass comes before any part, so its records count from the beginning. The other
    // rows wait for part 1 to start.
    bool counting = !inPart;
    int seen = 0;
    qint64 stoppedAt = -1;
    const SplitRun run = runSplit(
        settings,
        [&](TextSplitTask *task, const FileTaskSign &info) {
            if (info.kind == FileTaskSign::ItemStarted)
                counting = true;
            // The order matters: seen is raised only by progress records while counting is on, and
            // the comparison with == makes the stop request happen once.
            if (info.kind == FileTaskSign::TaskProgress && counting && ++seen == stopAt) {
                stoppedAt = info.bytesDone;
                task->requestStop();
            }
        },
        256, 0);

    // Shows that the stop was really asked for. Otherwise the checks that follow could pass
    // without having tested anything.
    QVERIFY(stoppedAt > 0);
    // The record that asked for the stop is the last one, so no further read was reported after
    // it.
    QCOMPARE(run.progress.constLast().bytesDone, stoppedAt);
    // The stop came before the end of the input, so the pass was in fact cut short.
    QVERIFY(stoppedAt < run.progress.constLast().bytesTotal);
    const auto started = std::count_if(run.signs.cbegin(), run.signs.cend(), [](const FileTaskSign &info) {
        return info.kind == FileTaskSign::ItemStarted;
    });
    QCOMPARE(int(started), parts);
    QVERIFY(run.parts.isEmpty());
    QCOMPARE(QDir(m_out).entryList(QDir::Files).size(), 0);
    // Even a stopped job closes its records, and a listener may rely on this one to know that the
    // job has ended.
    QCOMPARE(run.signs.constLast().kind, FileTaskSign::TaskFinished);
    QCOMPARE(run.code, 0);
}

namespace {
// Gives its bytes up to failAt, then fails every read.
class FailingDevice : public QIODevice
{
public:
    FailingDevice(const QByteArray &bytes, qint64 failAt) : m_bytes(bytes), m_failAt(failAt) {}

protected:
    qint64 readData(char *data, qint64 most) override
    {
        // -1 is how a QIODevice reports an error. A result of 0 would not make the failure
        // recognisable as one.
        if (m_at >= m_failAt)
            return -1;
        // A read that reaches past the failing point gives the bytes before it and does not fail
        // yet. With failAt 2500 and reads of 1000 the results are 1000, 1000, 500 and then -1.
        const qint64 n = qMin(most, qMin<qint64>(m_failAt, m_bytes.size()) - m_at);
        memcpy(data, m_bytes.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    // The base class requires this function. The device is opened for reading only.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_failAt;
    // Number of bytes given out so far, which is also the position of the next read.
    qint64 m_at = 0;
};
}

// A read that fails ends the text where it failed, as failed.
void TestSplitJob::windowReadFails()
{
    const QByteArray text = QByteArray("abc\n").repeated(1000);
    FailingDevice input(text, 2500);
    // Unbuffered is needed for the count below: with its own buffer QIODevice would ask readData()
    // for larger blocks than the 1000 bytes the window wants.
    QVERIFY(input.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    DecodedWindow window;
    // A codec for multibyte text is used, although the input is ASCII. Its bytes then decode to
    // the same characters, so the text can be compared as Latin-1 at the end.
    window.start(&input, QTextCodec::codecForName("GB18030"), 1000, true);
    int pieces = 0;
    while (window.more())
        ++pieces;
    // The pieces are 1000, 1000 and 500 bytes. The read that fails adds none.
    QCOMPARE(pieces, 3);
    QVERIFY(window.atInputEnd());
    // Being at the end is not enough for a caller to know that the text is complete: this flag
    // tells a failed read from a real end.
    QVERIFY(window.failed());
    // The text read before the failure stays available in full.
    QCOMPARE(window.view(0, window.end()).toLatin1(), text.left(2500));
}

// An input written to between the counting pass and the split, or during the
// split, fails the job; the parts written stay.
void TestSplitJob::inputChanged_data()
{
    // Every change is tried with reads of the real size and with reads of 8 bytes, since the
    // amount read ahead decides which part first meets the changed text. For the same reason the
    // number of parts is bounded and not fixed.
    QTest::addColumn<XCfgTextSplit>("settings");
    QTest::addColumn<qsizetype>("chunk");
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("partsAtMost");
    const QList<qsizetype> chunks { kWindow, qsizetype(8) };
    for (const qsizetype chunk : chunks) {
        const QByteArray at = chunk == kWindow ? " real" : " tiny";
        QTest::newRow("count then append" + at) << way1(2, false) << chunk << "append" << 2;
        QTest::newRow("count then truncate" + at) << way1(2, false) << chunk << "truncate" << 1;
        QTest::newRow("size then append" + at) << way2("1000000", false) << chunk << "append" << 7;
        QTest::newRow("expression then rewrite" + at) << way5("QQQ", 0) << chunk << "rewrite" << 1;
    }
}

void TestSplitJob::inputChanged()
{
    QFETCH(XCfgTextSplit, settings);
    QFETCH(qsizetype, chunk);
    QFETCH(QString, change);
    QFETCH(int, partsAtMost);
    // Three windows' worth at the real size, a few at the tiny one.
    const QByteArray text = chunk == kWindow ? QByteArray("line of text\n").repeated(3 * int(kWindow) / 13)
                                             : QByteArray("line\n").repeated(8);
    QVERIFY(writeFile(m_input, text));
    settings.File = m_input;
    settings.Path = m_out;
    // Part 1 starts after the counting pass, so the change falls between the two passes over the
    // input. Other records leave the file alone.
    const SplitRun run = runChunked(settings, chunk, [&](TextSplitTask *, const FileTaskSign &info) {
        if (info.kind != FileTaskSign::ItemStarted || !info.target.endsWith(QLatin1String("in.01.txt")))
            return;
        QFile file(m_input);
        if (change == QLatin1String("append")) {
            QVERIFY(file.open(QIODevice::Append));
            // Appending the same text again doubles the size but leaves the bytes already counted
            // as they were, so only a comparison of the file's state can reveal it.
            file.write(text);
        } else if (change == QLatin1String("truncate")) {
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Cutting the file to nothing makes later reads end early, before the counted length
            // is reached.
            file.resize(0);
        } else {
            // The same size, a later time.
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.write(QByteArray(text.size(), 'z'));
            file.close();
            // The file is closed and opened again because writing the buffered bytes after the
            // time was set would give it a new time. Setting the time needs an open file.
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Five seconds are enough to differ even where the file system keeps times in whole
            // seconds.
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
        }
    });
    QCOMPARE(run.code, -1);
    QCOMPARE(run.message, splittexts::sourceChanged());
    QVERIFY(!run.parts.isEmpty());
    // The bound shows that the job stops soon after the change and does not go on with the
    // remaining text.
    QVERIFY2(run.parts.size() <= partsAtMost, qPrintable(QString::number(run.parts.size())));
    // A part that took text of the changed input is removed; the parts before it stay.
    qsizetype kept = 0;
    for (const FileTaskSign &info : run.signs) {
        if (info.kind == FileTaskSign::ItemFinished) {
            // The record and the disk must agree in both directions: code 0 means the file is
            // there, any other code means it is not.
            QCOMPARE(QFileInfo::exists(info.target), info.code == 0);
            kept += info.code == 0 ? 1 : 0;
        }
    }
    QCOMPARE(QDir(m_out).entryList(QDir::Files).size(), kept);
}

// A stop asked for while an expression backtracks ends the search and the job
// as a stop, not as a failure after the whole budget; the part it was cutting
// is removed.
void TestSplitJob::stopDuringSearch()
{
    // The same text and expression as in the runaway row of failures_data(). Without the stop this
    // search ends as a failure.
    QVERIFY(writeFile(m_input, QByteArray(4000, 'a') + '!'));
    XCfgTextSplit settings = way5("(a+)+$", 0);
    settings.File = m_input;
    settings.Path = m_out;
    const SplitRun run = runSplit(settings, [](TextSplitTask *task, const FileTaskSign &info) {
        // The request comes when the part has been opened, before its first cut has been found, so
        // it has to be noticed from within the search.
        if (info.kind == FileTaskSign::ItemStarted)
            task->requestStop();
    });
    QCOMPARE(run.code, 0);
    // The empty message is what tells the stop from the end of the search budget, which would
    // leave its own text here.
    QCOMPARE(run.message, QString());
    QCOMPARE(run.parts.size(), 0);
    QCOMPARE(QDir(m_out).entryList(QDir::Files).size(), 0);
}

namespace {
// The finish records in their order, so index i belongs to part i + 1. Records of parts that
// failed or were removed are included, and a caller that cares has to look at their code.
QList<FileTaskSign> finishedItems(const SplitRun &run)
{
    QList<FileTaskSign> items;
    for (const FileTaskSign &info : run.signs) {
        if (info.kind == FileTaskSign::ItemFinished)
            items << info;
    }
    return items;
}

// A text with chapters, a line longer than a preview shows, CR LF and empty lines.
QString chapters(const QString &lead)
{
    return lead + QStringLiteral("第1章 起\n") + QString(70, QLatin1Char('x')) + QStringLiteral("\n\n第2章 承\r\n短\n\n")
        + QStringLiteral("第3章 転\n") + QString(20, QLatin1Char('y')) + QStringLiteral("\n");
}
}

// The preview measures what the split writes, part for part, in every way:
// names, sizes in bytes and characters, first lines; and it writes nothing.
void TestSplitJob::previewMatchesSplit_data()
{
    QTest::addColumn<XCfgTextSplit>("settings");
    QTest::addColumn<QByteArray>("codec"); // of the parts
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<qsizetype>("chunk");
    QTest::addColumn<int>("perPart"); // chapters packed
    QTest::addColumn<QString>("packSize");

    // One way of splitting with its packing: perPart counts chapters, packSize gives a size. Of
    // the rows below, the last two use one of them each.
    struct Way
    {
        const char *name;
        XCfgTextSplit settings;
        int perPart;
        QString packSize;
    };
    const QList<Way> ways {
        { "parts", way1(5, false), 0, QString() },
        { "size", way2("25", false), 0, QString() },
        { "lines", way3(2, true), 0, QString() },
        { "separator lower", way4("\n\n", 1), 0, QString() },
        { "separator dropped", way4("\n\n", 2), 0, QString() },
        { "regex upper", way5("第[0-9]+章", 0), 0, QString() },
        { "regex lower, head and tail", withHeadTail(way5("第[0-9]+章", 1), "頭\n", "\n尾"), 0, QString() },
        { "chapters, one a part after the front matter", way5(chapterheading::expression(), 1), 1, QString() },
        { "separator upper, packed up to 40", way4("\n", 0), 0, QStringLiteral("40") },
    };
    // Nine ways with five inputs each give 45 rows. The inputs differ in encoding and read size,
    // while the text has the same structure.
    for (const auto &[name, settings, perPart, packSize] : ways) {
        const QByteArray tag(name);
        QTest::newRow(tag + " UTF-8") << settings << QByteArray("UTF-8") << chapters(kChineseLead).toUtf8()
                                      << qsizetype(0) << perPart << packSize;
        // Reads of 5 bytes end inside characters that take 3 bytes, so the decoder must carry the
        // rest over to the next read.
        QTest::newRow(tag + " UTF-8 tiny reads") << settings << QByteArray("UTF-8")
                                                 << chapters(kChineseLead).toUtf8() << qsizetype(5) << perPart << packSize;
        QTest::newRow(tag + " GB18030") << settings << QByteArray("GB18030")
                                        << QTextCodec::codecForName("GB18030")->fromUnicode(chapters(kChineseLead))
                                        << qsizetype(7) << perPart << packSize;
        QTest::newRow(tag + " UTF-16LE") << settings << QByteArray("UTF-16LE") << utf16le(chapters(kChineseLead))
                                         << qsizetype(6) << perPart << packSize;
        // In this encoding, escape sequences switch between character sets and stay in force until
        // the next one. A part cut from the middle must therefore carry its own, and its size is
        // not the sum of its characters' sizes. The lead text is Japanese so that the encoding can
        // represent it.
        QTest::newRow(tag + " ISO-2022-JP") << settings << QByteArray("ISO-2022-JP")
                                            << QTextCodec::codecForName("ISO-2022-JP")->fromUnicode(chapters(kJapaneseSample))
                                            << qsizetype(0) << perPart << packSize;
    }
}

void TestSplitJob::previewMatchesSplit()
{
    QFETCH(XCfgTextSplit, settings);
    QFETCH(QByteArray, codec);
    QFETCH(QByteArray, input);
    QFETCH(qsizetype, chunk);
    QFETCH(int, perPart);
    QFETCH(QString, packSize);
    QTextCodec *partCodec = QTextCodec::codecForName(codec);
    QVERIFY(partCodec);
    QVERIFY(writeFile(m_input, input));
    settings.File = m_input;
    settings.Path = m_out;

    SplitOptions options;
    options.chaptersPerPart = perPart;
    options.packSize = packSize;
    SplitOptions preview = options;
    preview.measureOnly = true;
    // The preview has to run first. After a real run the folder would exist, and the next check
    // could not show that the preview wrote nothing.
    const SplitRun measured = runChunked(settings, chunk, {}, preview);
    QCOMPARE(measured.code, 0);
    QVERIFY2(!QFileInfo::exists(m_out), "a preview creates nothing");
    const SplitRun written = runChunked(settings, chunk, {}, options);
    QCOMPARE(written.code, 0);

    const QList<FileTaskSign> rows = finishedItems(measured);
    const QList<FileTaskSign> files = finishedItems(written);
    // With fewer than three parts, differences between first, middle and last parts would go
    // unnoticed.
    QVERIFY(files.size() >= 3);
    // The chapter audit's notes, the same about the same parts.
    const auto notes = [](const SplitRun &run) {
        QStringList found;
        for (const FileTaskSign &info : run.signs) {
            if (info.kind == FileTaskSign::ItemNote)
                found << QString::number(info.itemNumber) + QLatin1Char(' ') + info.warning;
        }
        return found;
    };
    QCOMPARE(notes(measured), notes(written));
    QCOMPARE(rows.size(), files.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const PartFigures &row = rows.at(i).figures;
        const QString what = QStringLiteral("part %1").arg(i + 1);
        // The figures belong to the preview. A real run leaves them unset.
        QVERIFY2(!files.at(i).figures.isSet(), qPrintable(what));
        QCOMPARE(rows.at(i).target, files.at(i).target);
        const QByteArray bytes = written.parts.at(i);
        QCOMPARE(row.bytes, qint64(bytes.size()));
        // Each part is decoded by itself, which works only if it is complete and valid in its
        // encoding. The characters counted are QString units and include the head and tail texts.
        QString text = partCodec->toUnicode(bytes);
        QCOMPARE(row.chars, qint64(text.size()));
        // The first line of the part's own text, after the head text.
        if (settings.PartHeadAddText) {
            QVERIFY2(text.startsWith(settings.PartHeadText), qPrintable(what));
            text.remove(0, settings.PartHeadText.size());
        }
        if (settings.PartTailAddText)
            text.chop(settings.PartTailText.size());
        static const QRegularExpression lineEnd(QStringLiteral("[\r\n]"));
        // Ends at the first CR or LF. If there is none, the search gives -1 and the whole text is
        // the line.
        const QString line = text.left(text.indexOf(lineEnd) < 0 ? text.size() : text.indexOf(lineEnd));
        // A line that is too long is cut to the limit and gets an ellipsis, which is not counted
        // in the limit. A line of exactly that length is shown as it is.
        const QString shown = line.size() > PartFigures::FirstLineUnits
            ? line.left(PartFigures::FirstLineUnits) + QChar(0x2026)
            : line;
        QCOMPARE(row.shownLine(), shown);
    }
}

// The input's first lines again after the head text of every later part, as
// bytes of the input; the ways count from after them.
// CSV records are never cut, in any way; a quote left open fails the part that
// reaches the text's end, and the parts before it stay, listed as written.
void TestSplitJob::csvRecords_data()
{
    QTest::addColumn<XCfgTextSplit>("settings");
    QTest::addColumn<int>("header");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<QByteArray>>("parts"); // written; empty: as the oracle's, at least two
    QTest::addColumn<QString>("failure");

    // Three records on four lines of text: the second contains a line break within quotes.
    const QByteArray breaks = "id,note\n1,\"a\nb\"\n2,c\n";
    // One line a part means one record a part, so the break after "a" is no place to cut.
    QTest::newRow("lines, quoted line break") << way3(1, false) << 0 << "," << breaks
                                              << QList<QByteArray> { "id,note\n", "1,\"a\nb\"\n", "2,c\n" } << QString();
    // A doubled quote inside a quoted field stands for a quote and does not end the field. The
    // first record therefore runs on over the line break, and two records make up part 1.
    QTest::newRow("lines, CR LF and doubled quotes") << way3(2, false) << 0 << ","
                                                     << QByteArray("1,\"say \"\"hi\"\"\r\n\"\r\n2,x\r\n3,y\r\n")
                                                     << QList<QByteArray> { "1,\"say \"\"hi\"\"\r\n\"\r\n2,x\r\n", "3,y\r\n" }
                                                     << QString();
    // Size 3 falls inside the quoted field. The cut moves to the end of the record at 10, although
    // the settings do not ask for whole lines.
    QTest::newRow("size ends at the record's end") << way2("3", false) << 0 << "," << QByteArray("\"ab\ncd\",e\nf,g\n")
                                                   << QList<QByteArray> { "\"ab\ncd\",e\n", "f,g\n" } << QString();
    // 14 characters in 2 parts put the cut at 7, within the quotes. It moves to 12, where the
    // record ends.
    QTest::newRow("count ends at the record's end") << way1(2, false) << 0 << "," << QByteArray("a,\"1\n2\n3\n4\"\nb\n")
                                                    << QList<QByteArray> { "a,\"1\n2\n3\n4\"\n", "b\n" } << QString();
    // One record on two lines. The header count of the next row is in records, so 1 covers both
    // lines.
    const QByteArray header = "\"id\",\"long\nname\"\r\n";
    QTest::newRow("header with a line break") << way3(1, false) << 1 << "," << header + "1,a\r\n2,b\r\n"
                                              << QList<QByteArray> { header + "1,a\r\n", header + "2,b\r\n" } << QString();
    // The separator is a line break, and of the four in the text the one within quotes makes no
    // cut.
    QTest::newRow("separator in a quoted field") << way4("\n", SeparatorInUpperPart) << 0 << ","
                                                 << QByteArray("a\n\"b\nc\"\nd\n")
                                                 << QList<QByteArray> { "a\n", "\"b\nc\"\n", "d\n" } << QString();
    // "#" stands at the start of a line three times. The second time it is within a quoted field,
    // so only the other two open a part.
    QTest::newRow("expression in a quoted field") << way5("(?m)^#", SeparatorInLowerPart) << 0 << ","
                                                  << QByteArray("h\n#1\n\"\n#x\"\n#2\n")
                                                  << QList<QByteArray> { "h\n", "#1\n\"\n#x\"\n", "#2\n" } << QString();
    QTest::newRow("tab delimiter") << way3(1, false) << 0 << "\t" << QByteArray("a\t\"b\nc\"\nd\n")
                                   << QList<QByteArray> { "a\t\"b\nc\"\n", "d\n" } << QString();
    // No literal parts are given: the expectation comes from the oracle, and at least two parts
    // are required.
    QTest::newRow("UTF-16LE") << way3(1, false) << 1 << ","
                              << utf16le(QStringLiteral("编号,\"名\n称\"\r\n1,\"中\r\n文\"\r\n2,字\r\n"))
                              << QList<QByteArray>() << QString();
    // The quote opens in the third record and is still open at the end. The two parts before it
    // stay, the third is removed.
    QTest::newRow("open quote at the end, by lines") << way3(1, false) << 0 << "," << QByteArray("a\nb\n\"c\nd\n")
                                                     << QList<QByteArray> { "a\n", "b\n" } << splittexts::openQuote(3);
    // The doubled quote at the end is an escaped one, so the field is never closed.
    QTest::newRow("open quote at the end, by size") << way2("1", false) << 0 << "," << QByteArray("a\n\"b\"\"\n")
                                                    << QList<QByteArray> { "a\n" } << splittexts::openQuote(2);
    // 8 characters in 3 parts give a length of 3, which fits "a\r\n" and "b\r\n" exactly. The open
    // quote is left for the third part.
    QTest::newRow("open quote at the end, by count") << way1(3, false) << 0 << "," << QByteArray("a\r\nb\r\n\"c")
                                                     << QList<QByteArray> { "a\r\n", "b\r\n" } << splittexts::openQuote(3);
}

// Works in two steps: the literal parts check the oracle, then the oracle checks the job with two
// read sizes. A mistake in the oracle thus shows up in the rows that have literals.
void TestSplitJob::csvRecords()
{
    QFETCH(XCfgTextSplit, settings);
    QFETCH(int, header);
    QFETCH(QString, delimiter);
    QFETCH(QByteArray, input);
    QFETCH(QList<QByteArray>, parts);
    QFETCH(QString, failure);
    QVERIFY(writeFile(m_input, input));
    settings.File = m_input;
    settings.Path = m_out;
    SplitOptions options;
    options.csvRecords = true;
    options.csvDelimiter = delimiter.at(0);
    options.repeatHeaderLines = header;
    const WholeTextSplit expected = wholeTextSplit(input, settings, options);
    QCOMPARE(expected.message, failure);
    QCOMPARE(expected.lastRemoved, !failure.isEmpty());
    // The oracle lists the part that fails as its last one. The parts to be found on disk are
    // those before it.
    const QList<QByteArray> written = expected.parts.first(expected.parts.size() - (expected.lastRemoved ? 1 : 0));
    if (!parts.isEmpty())
        QCOMPARE(written, parts);
    else
        QVERIFY(written.size() >= 2);
    // With reads of 3 bytes, doubled quotes and CR LF pairs are divided between reads, so the
    // quote state has to survive from one to the next.
    for (const qsizetype chunk : { qsizetype(0), qsizetype(3) }) {
        // Files left by the first round would make the check for removed parts fail or hide a part
        // that was not written.
        QDir(m_out).removeRecursively();
        const SplitRun run = runChunked(settings, chunk, {}, options);
        QCOMPARE(run.message, failure);
        QCOMPARE(run.code, failure.isEmpty() ? 0 : -1);
        QCOMPARE(run.parts, expected.parts);
        // Every part is listed: those written whole as such, the failed one as
        // failed, and taken away.
        const QList<FileTaskSign> items = finishedItems(run);
        QCOMPARE(items.size(), expected.parts.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            QCOMPARE(items.at(i).code, i < written.size() ? 0 : int(FileTask::RemovedCode));
            QCOMPARE(QFileInfo::exists(items.at(i).target), i < written.size());
        }
    }
}

void TestSplitJob::repeatHeader_data()
{
    QTest::addColumn<XCfgTextSplit>("settings");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<QByteArray>>("parts");
    QTest::addColumn<QStringList>("firstLines"); // of the preview; empty: not checked

    // A CSV header with quoted fields, doubled quotes and CR LF.
    const QByteArray header = "\"id\",\"name \"\"quoted\"\"\",\"note\"\r\n";
    // A header and five records of 7 characters each, which makes the cuts in the rows below easy
    // to follow.
    const QByteArray csv = header + "1,a,x\r\n2,b,y\r\n3,c,z\r\n4,d,w\r\n5,e,v\r\n";
    QTest::newRow("lines") << way3(2, false) << 1 << csv
                           << QList<QByteArray> { header + "1,a,x\r\n2,b,y\r\n", header + "3,c,z\r\n4,d,w\r\n",
                                                  header + "5,e,v\r\n" }
                           << QStringList { "1,a,x", "3,c,z", "5,e,v" };
    // The header is left out of the count: the 35 characters behind it in 2 parts give 18, inside
    // the third record, and the cut moves to 21. With the header included it would fall elsewhere.
    QTest::newRow("parts share the rest") << way1(2, true) << 1 << csv
                                          << QList<QByteArray> { header + "1,a,x\r\n2,b,y\r\n3,c,z\r\n",
                                                                 header + "4,d,w\r\n5,e,v\r\n" } << QStringList();
    // 14 is exactly two records. A size that included the header would leave room for none.
    QTest::newRow("size counts after the header") << way2("14", false) << 1 << csv
                                                  << QList<QByteArray> { header + "1,a,x\r\n2,b,y\r\n",
                                                                         header + "3,c,z\r\n4,d,w\r\n",
                                                                         header + "5,e,v\r\n" } << QStringList();
    // The order within a part is head text, header, own text, tail text, for the first part as for
    // later ones.
    QTest::newRow("head text first") << withHeadTail(way3(3, false), "H\n", "T") << 1 << csv
                                     << QList<QByteArray> { "H\n" + header + "1,a,x\r\n2,b,y\r\n3,c,z\r\nT",
                                                            "H\n" + header + "4,d,w\r\n5,e,v\r\nT" } << QStringList();
    // The comma in "a,b" belongs to the header and is skipped. The two others divide the rest into
    // three parts, and the header goes before each of them.
    QTest::newRow("separator in the header is no cut") << way4(",", 2) << 1 << QByteArray("a,b\nc,d,e")
                                                       << QList<QByteArray> { "a,b\nc", "a,b\nd", "a,b\ne" } << QStringList();
    // Two line breaks stand before "#a": one ends the repeated header, the other is the match
    // itself, kept in the lower part.
    QTest::newRow("regex, header of two lines") << way5("\\n(?=#)", 1) << 2 << QByteArray("h1\nh2\nx\n#a\n#b")
                                                << QList<QByteArray> { "h1\nh2\nx", "h1\nh2\n\n#a", "h1\nh2\n\n#b" } << QStringList();
    // Three header lines are asked for and the text has two, so all of it is header. The text is
    // still written once, as the only part.
    QTest::newRow("text shorter than the header") << way3(1, false) << 3 << QByteArray("a\nb")
                                                  << QList<QByteArray> { "a\nb" } << QStringList();
    const QString chinese = QStringLiteral("编号,名称\r\n") + kChineseLead + QStringLiteral("第二行\r\n第三行\r\n");
    QTest::newRow("UTF-16LE") << way3(1, false) << 1 << utf16le(chinese) << QList<QByteArray>() << QStringList();
    QTest::newRow("GB18030") << way3(2, false) << 1 << QTextCodec::codecForName("GB18030")->fromUnicode(chinese)
                             << QList<QByteArray>() << QStringList();
    // The repeated header must be valid at the start of each part, whatever character set was in
    // force where the text was cut.
    QTest::newRow("ISO-2022-JP") << way3(1, false) << 1
                                 << QTextCodec::codecForName("ISO-2022-JP")->fromUnicode(
                                        QStringLiteral("番号,名前\n") + kJapaneseSample)
                                 << QList<QByteArray>() << QStringList();
}

void TestSplitJob::repeatHeader()
{
    QFETCH(XCfgTextSplit, settings);
    QFETCH(int, lines);
    QFETCH(QByteArray, input);
    QFETCH(QList<QByteArray>, parts);
    QFETCH(QStringList, firstLines);
    QVERIFY(writeFile(m_input, input));
    settings.File = m_input;
    settings.Path = m_out;
    SplitOptions options;
    options.repeatHeaderLines = lines;
    const WholeTextSplit expected = wholeTextSplit(input, settings, options);
    QCOMPARE(expected.code, 0);
    // Rows without literals have to give at least two parts, since with one the header would not
    // be repeated at all.
    if (!parts.isEmpty())
        QCOMPARE(expected.parts, parts);
    else
        QVERIFY(expected.parts.size() >= 2);
    for (const qsizetype chunk : { qsizetype(0), qsizetype(3) }) {
        const SplitRun run = runChunked(settings, chunk, {}, options);
        QCOMPARE(run.code, 0);
        QCOMPARE(run.parts, expected.parts);
        // The preview measures the parts with their header.
        SplitOptions preview = options;
        preview.measureOnly = true;
        // The preview runs into the folder the real run has just filled. Its figures come from
        // measuring, so the existing files make no difference.
        const QList<FileTaskSign> rows = finishedItems(runChunked(settings, chunk, {}, preview));
        QCOMPARE(rows.size(), expected.parts.size());
        QStringList shown;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // The size includes the header, as it is in the file, while the line shown below
            // leaves it out.
            QCOMPARE(rows.at(i).figures.bytes, qint64(expected.parts.at(i).size()));
            shown << rows.at(i).figures.shownLine();
        }
        // The first line is the part's own, never the header.
        if (!firstLines.isEmpty())
            QCOMPARE(shown, firstLines);
    }
}

void TestSplitJob::titles_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::newRow("chapter") << QStringLiteral("第3章 重逢") << QStringLiteral("第3章 重逢");
    // Nine characters that file systems forbid or treat specially each become one underscore, so
    // the length does not change.
    QTest::newRow("forbidden characters") << QStringLiteral("a\\b/c:d*e?f\"g<h>i|j") << QStringLiteral("a_b_c_d_e_f_g_h_i_j");
    // The literal is divided after \x01 because the following "c" would otherwise be read as
    // another hexadecimal digit.
    QTest::newRow("control characters") << QStringLiteral("a\tb\x01" "c\x7F") << QStringLiteral("a_b_c_");
    // Spaces and dots go at both ends, in any mixture and including the full-width space.
    QTest::newRow("dots and spaces at the ends") << QStringLiteral(" .第1章. 　") << QStringLiteral("第1章");
    QTest::newRow("cut at 80") << QString(100, QChar(0x7AE0)) << QString(80, QChar(0x7AE0));
    // The character behind the 79 letters takes two units, 80 and 81. A cut at 80 would leave half
    // of it, so the title ends at 79.
    QTest::newRow("never half a pair") << QString(79, QLatin1Char('a')) + QStringLiteral("😀b")
                                       << QString(79, QLatin1Char('a'));
    // A text of nothing but dots and spaces gives an empty title, which the name then leaves out
    // together with its dot.
    QTest::newRow("nothing left") << QStringLiteral(" ... ") << QString();
}

void TestSplitJob::titles()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QCOMPARE(partTitle(text), title);
    // A name that can take a title has at least three digits. The folder of the input is not part
    // of the result.
    QCOMPARE(partFileName(QStringLiteral("/d/novel.txt"), 3, title),
             title.isEmpty() ? QStringLiteral("novel.003.txt") : QStringLiteral("novel.003.%1.txt").arg(title));
    // A number longer than three digits is written in full, and without an extension nothing
    // follows the title.
    QCOMPARE(partFileName(QStringLiteral("notes"), 1234, title),
             title.isEmpty() ? QStringLiteral("notes.1234") : QStringLiteral("notes.1234.%1").arg(title));
}

// Parts of ways 4 and 5 named after the text that opens them; the preview names
// them alike; the other ways keep their plain names.
void TestSplitJob::namesFromMatch_data()
{
    QTest::addColumn<XCfgTextSplit>("settings");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    const QString novel = QStringLiteral("前言\n第1章 起\n甲\n第2章 承\n乙\n");
    // The title is the whole heading line, not just the matched characters. The first part has no
    // match before it and takes its own first line.
    QTest::newRow("match, lower") << way5("第[0-9]+章", 1) << novel
                                  << QStringList { "in.001.前言.txt", "in.002.第1章 起.txt", "in.003.第2章 承.txt" };
    // The match kept in the lower part begins with two line breaks, so the title comes from the
    // first line that has text.
    QTest::newRow("match across lines, lower") << way5("\\n\\n(?=第)", 1) << QStringLiteral("序\n\n第1章 甲\n\n第2章 乙")
                                               << QStringList { "in.001.序.txt", "in.002.第1章 甲.txt", "in.003.第2章 乙.txt" };
    // With the match in the upper part, a part does not begin with it, and its first line serves
    // as the title.
    QTest::newRow("regex, upper: first line") << way5("\\n(?=第)", 0) << novel
                                              << QStringList { "in.001.前言.txt", "in.002.第1章 起.txt",
                                                               "in.003.第2章 承.txt" };
    // Leading empty lines and spaces are skipped. Two parts may have the same title, since the
    // number keeps their names apart, and the empty last part has a name without one.
    QTest::newRow("separator dropped, same titles") << way4("--\n", 2) << QStringLiteral("\n\n  a?b\n--\na?b\n--\n")
                                                    << QStringList { "in.001.a_b.txt", "in.002.a_b.txt", "in.003.txt" };
    // Lines are counted, not matched, so the option has no effect: the names stay plain and have
    // two digits again.
    QTest::newRow("other ways keep their names") << way3(3, false) << novel
                                                 << QStringList { "in.01.txt", "in.02.txt" };
}

void TestSplitJob::namesFromMatch()
{
    QFETCH(XCfgTextSplit, settings);
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QVERIFY(writeFile(m_input, text.toUtf8()));
    settings.File = m_input;
    settings.Path = m_out;
    SplitOptions options;
    options.nameFromMatch = true;
    SplitOptions preview = options;
    preview.measureOnly = true;
    for (const qsizetype chunk : { qsizetype(0), qsizetype(2) }) {
        // The folder has to be empty for the listing below, which compares all the names in it.
        QDir(m_out).removeRecursively();
        QStringList previewed;
        for (const FileTaskSign &row : finishedItems(runChunked(settings, chunk, {}, preview)))
            previewed << QFileInfo(row.target).fileName();
        QCOMPARE(previewed, names);
        const SplitRun run = runChunked(settings, chunk, {}, options);
        QCOMPARE(run.code, 0);
        // Sorting by name gives the order of the parts because the numbers have leading zeros.
        QCOMPARE(QDir(m_out).entryList(QDir::Files, QDir::Name), names);
        // The names change, the parts do not.
        QCOMPARE(run.parts, wholeTextSplit(text.toUtf8(), settings).parts);
    }
}

// Parts in another encoding: each part's text, head, tail and repeated header
// included, encoded in it, after a mark where one is asked for and it has one.
void TestSplitJob::outputEncoding_data()
{
    QTest::addColumn<XCfgTextSplit>("settings");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<bool>("bom");
    QTest::addColumn<QByteArray>("mark"); // what every part starts with

    const QString chinese = QStringLiteral("编号,名称\r\n") + kChineseLead
        + QStringLiteral("第二行\r\n第三行\r\n第四行 \U0001F600\r\n");
    const QByteArray gb18030 = QTextCodec::codecForName("GB18030")->fromUnicode(chinese);
    // No mark is asked for, so the bytes checked are the first character of the head text in
    // UTF-8. A mark written by mistake would stand before them.
    QTest::newRow("GB18030 to UTF-8, head, tail and header")
        << withHeadTail(way3(1, false), QStringLiteral("页首\n"), QStringLiteral("页尾")) << gb18030 << "UTF-8"
        << false << QByteArray("\xe9\xa1\xb5", 3);
    // The encoding's name is accepted in lower case as well.
    QTest::newRow("GB18030 to UTF-8 with a mark") << way5(QStringLiteral("\\n(?=第)"), SeparatorInLowerPart)
                                                  << gb18030 << "utf-8" << true << QByteArray("\xef\xbb\xbf");
    // With an empty value every part passes the check on its start. The comparison with the oracle
    // is what tests this row.
    QTest::newRow("UTF-16LE to UTF-8") << way2(QStringLiteral("9"), true) << utf16le(chinese) << "UTF-8" << false
                                       << QByteArray();
    QTest::newRow("UTF-8 to UTF-16BE with a mark") << way3(1, false) << chinese.toUtf8() << "UTF-16BE" << true
                                                   << QByteArray("\xfe\xff", 2);
    // A mark is asked for, but the job has none for this encoding. It is left out without an
    // error.
    QTest::newRow("UTF-8 to GB18030: no mark to give") << way3(1, false) << chinese.toUtf8() << "GB18030" << true
                                                       << QByteArray();
}

void TestSplitJob::outputEncoding()
{
    QFETCH(XCfgTextSplit, settings);
    QFETCH(QByteArray, input);
    QFETCH(QString, encoding);
    QFETCH(bool, bom);
    QFETCH(QByteArray, mark);
    QVERIFY(writeFile(m_input, input));
    settings.File = m_input;
    settings.Path = m_out;
    SplitOptions options;
    // The repeated header is part of the text to convert, so it must appear in the new encoding
    // and behind the mark.
    options.repeatHeaderLines = 1;
    options.outputEncoding = encoding;
    options.byteOrderMark = bom;
    const WholeTextSplit expected = wholeTextSplit(input, settings, options);
    QCOMPARE(expected.code, 0);
    QVERIFY(expected.parts.size() >= 3);
    SplitOptions preview = options;
    preview.measureOnly = true;
    for (const qsizetype chunk : { qsizetype(0), qsizetype(3) }) {
        const SplitRun run = runChunked(settings, chunk, {}, options);
        QCOMPARE(run.code, 0);
        QCOMPARE(run.parts, expected.parts);
        for (const QByteArray &part : run.parts) {
            QVERIFY(part.startsWith(mark));
            // The mark stands once at the very start. Converting head, header and text separately
            // could put one before each.
            QVERIFY(mark.isEmpty() || !part.mid(mark.size()).startsWith(mark));
        }
        const QList<FileTaskSign> rows = finishedItems(runChunked(settings, chunk, {}, preview));
        // The preview measures the parts in the output encoding, mark included, not as they were
        // in the input.
        QCOMPARE(rows.size(), run.parts.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            QCOMPARE(rows.at(i).figures.bytes, qint64(run.parts.at(i).size()));
    }
}

// Part names by the least digits of their number and by a template; the
// preview names them alike, and the parts hold what they hold without them.
void TestSplitJob::naming_data()
{
    // Names depend on three options together: the least number of digits, the template and the
    // titles. 0 digits and an empty template stand for the defaults.
    QTest::addColumn<XCfgTextSplit>("settings");
    QTest::addColumn<QString>("input"); // the input's file name
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("titles");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    const QString abc = QStringLiteral("a|b|c");
    const QString novel = QStringLiteral("前言\n第1章 起\n甲\n第2章 承\n乙\n");
    // Names with one digit that grow to two, for the row that has more than nine parts.
    QStringList eleven;
    for (int n = 1; n <= 11; ++n)
        eleven << QStringLiteral("in.%1.txt").arg(n);
    QTest::newRow("default") << way4("|", 2) << "in.txt" << 0 << QString() << false << abc
                             << QStringList { "in.01.txt", "in.02.txt", "in.03.txt" };
    QTest::newRow("four digits") << way4("|", 2) << "in.txt" << 4 << QString() << false << abc
                                 << QStringList { "in.0001.txt", "in.0002.txt", "in.0003.txt" };
    QTest::newRow("one digit, past nine parts") << way3(1, false) << "in.txt" << 1 << QString() << false
                                                << QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11") << eleven;
    // The digits asked for replace the three that names with titles otherwise have.
    QTest::newRow("digits with titles") << way5("第[0-9]+章", 1) << "in.txt" << 2 << QString() << true << novel
                                        << QStringList { "in.01.前言.txt", "in.02.第1章 起.txt", "in.03.第2章 承.txt" };
    // The number in a template follows the same rule as elsewhere: at least two digits by default.
    QTest::newRow("template") << way4("|", 2) << "in.txt" << 0 << "{stem}-{n}.{ext}" << false << abc
                              << QStringList { "in-01.txt", "in-02.txt", "in-03.txt" };
    // The input has no extension, so the dot before it in the template goes as well, and no name
    // ends in a dot.
    QTest::newRow("template, no extension") << way4("|", 2) << "notes" << 3 << "{n}_{stem}.{ext}" << false << abc
                                            << QStringList { "001_notes", "002_notes", "003_notes" };
    // The titles option also applies its three digits to the number in a template.
    QTest::newRow("template with titles") << way5("第[0-9]+章", 1) << "in.txt" << 0 << "{n} {title}.{ext}" << true
                                          << novel << QStringList { "001 前言.txt", "002 第1章 起.txt", "003 第2章 承.txt" };
    // Without the titles option the placeholder is empty, and one of the two dots around it
    // disappears with it.
    QTest::newRow("title empty without titles") << way4("|", 2) << "in.txt" << 0 << "{stem}.{n}.{title}.{ext}" << false
                                                << abc << QStringList { "in.01.txt", "in.02.txt", "in.03.txt" };
    // The template's own text is cleaned like a title, one underscore for each character, while
    // the placeholders are recognised first.
    QTest::newRow("characters no file system accepts") << way4("|", 2) << "in.txt" << 0 << "a:b*<{n}>|.{ext}" << false
                                                       << abc << QStringList { "a_b__01__.txt", "a_b__02__.txt", "a_b__03__.txt" };
    // Past 255 bytes the title goes first, then the input's name is shortened.
    const QString longStem(250, QLatin1Char('n'));
    // The input's name has 254 bytes and is valid itself. ".001.txt" takes 8 of the 255 bytes,
    // which leaves 247 for the stem once the title has been given up. The text has no separator,
    // so there is one part.
    QTest::newRow("255 bytes") << way4("|", 2) << longStem + ".txt" << 0 << "{stem}.{n}.{title}.{ext}" << true
                               << QStringLiteral("第1章 起") << QStringList { QString(247, QLatin1Char('n')) + ".001.txt" };
}

void TestSplitJob::naming()
{
    QFETCH(XCfgTextSplit, settings);
    QFETCH(QString, input);
    QFETCH(int, digits);
    QFETCH(QString, pattern);
    QFETCH(bool, titles);
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    // The rows choose the input's name, so the usual path is not used here.
    settings.File = m_dir->filePath(input);
    settings.Path = m_out;
    QVERIFY(writeFile(settings.File, text.toUtf8()));
    SplitOptions options;
    options.partDigits = digits;
    options.nameTemplate = pattern;
    options.nameFromMatch = titles;
    SplitOptions preview = options;
    preview.measureOnly = true;
    QStringList previewed;
    for (const FileTaskSign &row : finishedItems(runChunked(settings, 0, {}, preview)))
        previewed << QFileInfo(row.target).fileName();
    QCOMPARE(previewed, names);
    const SplitRun run = runChunked(settings, 0, {}, options);
    QCOMPARE(run.code, 0);
    QStringList written;
    // The names are taken from the records, which are in the order of the parts. A sorted listing
    // would put in.10.txt before in.2.txt.
    for (const FileTaskSign &row : finishedItems(run))
        written << QFileInfo(row.target).fileName();
    QCOMPARE(written, names);
    QCOMPARE(QDir(m_out).entryList(QDir::Files).size(), names.size());
    // The oracle runs without the naming options, which shows that they have no influence on the
    // content.
    QCOMPARE(run.parts, wholeTextSplit(text.toUtf8(), settings).parts);
}

// A template can name the input itself: that part fails and the input stays.
void TestSplitJob::templateNeverNamesInput()
{
    XCfgTextSplit settings = way4("|", 2);
    settings.File = m_dir->filePath(QStringLiteral("p01.txt"));
    // The parts go into the input's own folder. There the template gives p01.txt for part 1, which
    // is the input.
    settings.Path = m_dir->path();
    QVERIFY(writeFile(settings.File, "a|b"));
    SplitOptions options;
    options.nameTemplate = QStringLiteral("p{n}.{ext}");
    const SplitRun run = runChunked(settings, 0, {}, options);
    QCOMPARE(run.code, -1);
    QCOMPARE(run.message, splittexts::partIsSource());
    // Opening the part for writing would have emptied the input before the rest was read, so the
    // comparison has to come before the file is opened.
    QCOMPARE(readFile(settings.File), QByteArray("a|b"));
    // The failure ends the job, although the second name would have been free.
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("p02.txt"))));
}

// No part whose own text would be empty, that is, that holds nothing besides
// the header and, where they are dropped, the separators or matches around it:
// before the first match, between two in a row, after the last, and packed
// parts alike. A kept separator is its part's text. The parts written are
// numbered without gaps, the records and the preview list only them.
void TestSplitJob::elideEmpty_data()
{
    QTest::addColumn<XCfgTextSplit>("settings");
    QTest::addColumn<int>("headerLines");
    QTest::addColumn<QString>("packSize");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("parts");
    const QString chapters = QStringLiteral("第1章第2章甲第3章");
    const QString off;
    // The text begins with a match, so the part above it would be empty and is left out. The
    // headings alone count as text because they are kept.
    QTest::newRow("starts with a match, lower") << way5("第[0-9]+章", 1) << 0 << off << chapters
                                                << QStringList { "第1章", "第2章甲", "第3章" };
    // The matches are dropped, and between them only one piece of text remains.
    QTest::newRow("starts with a match, dropped") << way5("第[0-9]+章", 2) << 0 << off << chapters << QStringList { "甲" };
    // A kept match is its part's text: the parts still join back to the input.
    QTest::newRow("upper: a match alone") << way5("第[0-9]+章", 0) << 0 << off << chapters
                                          << QStringList { "第1章", "第2章", "甲第3章" };
    // The separators enclose five pieces, and three of them are empty: before the first, between
    // the two in the middle and after the last.
    QTest::newRow("adjacent separators, dropped") << way4("|", 2) << 0 << off << QStringLiteral("|a||b|")
                                                  << QStringList { "a", "b" };
    // Kept in the upper part, each separator closes a part with at least itself in it. Only the
    // empty rest after the last one is left out.
    QTest::newRow("adjacent separators, upper") << way4("|", 0) << 0 << off << QStringLiteral("|a||b|")
                                                << QStringList { "|", "a|", "|", "b|" };
    QTest::newRow("adjacent separators, lower") << way4("|", 1) << 0 << off << QStringLiteral("|a||b|")
                                                << QStringList { "|a", "|", "|b", "|" };
    // Head and tail do not count as the part's own text. Otherwise no part could be empty here and
    // five would be written.
    QTest::newRow("head and tail with no text") << withHeadTail(way4("|", 2), "H", "T") << 0 << off
                                                << QStringLiteral("||a||") << QStringList { "HaT" };
    // The match stands directly behind the header, so the first part would hold the header alone.
    // The header still goes before the two parts that remain.
    QTest::newRow("header, first part empty") << way5("\n(?=#)", 2) << 1 << off << QStringLiteral("h\n\n#a\n\n#b")
                                              << QStringList { "h\n#a\n", "h\n#b" };
    // Nothing is left to write. The job then ends with code 0 and no parts, not as a failure.
    QTest::newRow("nothing but separators") << way4("|", 2) << 0 << off << QStringLiteral("|||") << QStringList();
    // Packed, the separators between empty units are all a part would hold.
    QTest::newRow("packed, dropped") << way4("#", 2) << 0 << QStringLiteral("1") << QStringLiteral("#a###b#")
                                     << QStringList { "a", "b" };
    // A unit larger than the packing size is not divided: "a#" has two characters against a size
    // of 1 and forms a part by itself.
    QTest::newRow("packed, upper") << way4("#", 0) << 0 << QStringLiteral("1") << QStringLiteral("#a###b#")
                                   << QStringList { "#", "a#", "#", "#", "b#" };
    // The units are "#a", "#", "#", "#b" and "#". Packed up to 2, the two single ones share a
    // part, and the last stays alone because nothing follows.
    QTest::newRow("packed matches, lower") << way5("#", 1) << 0 << QStringLiteral("2") << QStringLiteral("#a###b#")
                                           << QStringList { "#a", "##", "#b", "#" };
}

void TestSplitJob::elideEmpty()
{
    QFETCH(XCfgTextSplit, settings);
    QFETCH(int, headerLines);
    QFETCH(QString, packSize);
    QFETCH(QString, text);
    QFETCH(QStringList, parts);
    const QByteArray input = text.toUtf8();
    QVERIFY(writeFile(m_input, input));
    settings.File = m_input;
    settings.Path = m_out;
    SplitOptions options;
    options.elideEmpty = true;
    options.repeatHeaderLines = headerLines;
    options.packSize = packSize;
    // Checks the oracle against the literals, so that a disagreement with the job can be told from
    // one with the expectation.
    QCOMPARE(wholeTextSplit(input, settings, options).parts, utf8Parts(parts));
    QStringList names;
    for (qsizetype n = 1; n <= parts.size(); ++n)
        names << joinPath(m_out, partFileName(m_input, n));
    SplitOptions preview = options;
    preview.measureOnly = true;
    for (const qsizetype chunk : { qsizetype(0), qsizetype(2) }) {
        QDir(m_out).removeRecursively();
        QStringList previewed;
        for (const FileTaskSign &row : finishedItems(runChunked(settings, chunk, {}, preview)))
            previewed << row.target;
        QCOMPARE(previewed, names);
        const SplitRun run = runChunked(settings, chunk, {}, options);
        QCOMPARE(run.code, 0);
        QCOMPARE(run.parts, utf8Parts(parts));
        QStringList written;
        for (const FileTaskSign &row : run.signs) {
            // The start records are checked here, the preview's finish records above. Together
            // they show that an elided part is not announced in either.
            if (row.kind == FileTaskSign::ItemStarted)
                written << row.target;
        }
        QCOMPARE(written, names);
        QCOMPARE(QDir(m_out).entryList(QDir::Files).size(), parts.size());
    }
}

// Starts the tests with a core application, so they need no display. The generated file included
// after it is required because the class with Q_OBJECT is defined in this source and not in a
// header.
QTEST_GUILESS_MAIN(TestSplitJob)
#include "tst_splitjob.moc"
