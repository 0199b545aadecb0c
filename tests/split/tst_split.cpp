#include "splitrun.h"
#include "childprocess.h"
#include "everydayprose.h"
#include "oddfiles.h"
#include "randombytes.h"
#include "wholetextsplit.h"

#include "settings/splitchoices.h"
#include "split/splitoptions.h"
#include "split/splitpaths.h"
#include "split/splittexts.h"
#include "split/decodedwindow.h"
#include "split/piecereader.h"
#include "split/splitways.h"
#include "split/textsplitengine.h"
#include "split/textsplittask.h"
#include "tasks/filesizesignal.h"
#include "textio/chunkdecoder.h"
#include "textio/textcharset.h"
#include "textio/codeclookup.h"
#include "textio/textdecode.h"
#include "textio/unicodeform.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <algorithm>

Q_DECLARE_METATYPE(XCfgTextSplit)

namespace {

QList<QByteArray> utf8Parts(const QStringList &parts)
{
    QList<QByteArray> bytes;
    for (const QString &part : parts)
        bytes.append(part.toUtf8());
    return bytes;
}

XCfgTextSplit way1(int parts, bool extend)
{
    XCfgTextSplit s;
    s.SplitWay = SplitByPartNum;
    s.PartNum = parts;
    s.PartExpandLineEnd = extend;
    return s;
}

XCfgTextSplit way2(const QString &size, bool extend)
{
    XCfgTextSplit s;
    s.SplitWay = SplitByPartSize;
    s.PartSize = size;
    s.PartExpandLineEnd = extend;
    return s;
}

XCfgTextSplit way3(int lines, bool ignoreEmpty)
{
    XCfgTextSplit s;
    s.SplitWay = SplitByPartLine;
    s.PartLine = lines;
    s.IgnoreEmptyLine = ignoreEmpty;
    return s;
}

XCfgTextSplit way4(const QString &separator, int place)
{
    XCfgTextSplit s;
    s.SplitWay = SplitBySeparateString;
    s.SeparateString = separator;
    s.SeparateStringPlace = place;
    return s;
}

XCfgTextSplit way5(const QString &pattern, int place)
{
    XCfgTextSplit s;
    s.SplitWay = SplitBySeparateRegex;
    s.SeparateRegex = pattern;
    s.SeparateStringPlace = place;
    return s;
}

XCfgTextSplit withHeadTail(XCfgTextSplit s, const QString &head, const QString &tail)
{
    s.PartHeadAddText = true;
    s.PartHeadText = head;
    s.PartTailAddText = true;
    s.PartTailText = tail;
    return s;
}

QByteArray utf16le(const QString &text)
{
    return QByteArray("\xFF\xFE") + QTextCodec::codecForName("UTF-16LE")->fromUnicode(text);
}

// A UTF-8 lead-in that leaves the detector no doubt about the encoding.
const QString kChineseLead = QStringLiteral("这是一段用来测试文件分割的中文内容，每一块都应该完整无缺。\n");

// The engine's real read size.
constexpr qsizetype kWindow = ChunkDecoder::DefaultChunkBytes;

// How the differential tests have the input read: decoded on the job's thread
// (rows named as ever), one piece decoded ahead on a thread of its own, and
// many. The parts must be the same bytes on every path.
struct ReadPath
{
    const char *name;
    int readAhead;
};
const ReadPath kReadPaths[] = { { "", 0 }, { " one ahead", 1 }, { " many ahead", 8 } };

// The path helpers under test, each called with a row's two texts: the second
// is unused by the helpers of one path, and a part number for partFileName.
struct PathHelper
{
    QString (*call)(const QString &a, const QString &b);
};

const PathHelper kTrimChars { [](const QString &a, const QString &b) { return trimChars(a, b); } };
const PathHelper kFileNameOf { [](const QString &a, const QString &) { return fileNameOf(a); } };
const PathHelper kBaseNameOf { [](const QString &a, const QString &) { return baseNameOf(a); } };
const PathHelper kSuffixOf { [](const QString &a, const QString &) { return suffixOf(a); } };
const PathHelper kJoinPath { [](const QString &a, const QString &b) { return joinPath(a, b); } };
const PathHelper kPartFileName { [](const QString &a, const QString &b) { return partFileName(a, b.toLongLong()); } };
const PathHelper kPartPath { [](const QString &a, const QString &b) { return PartPaths(QStringLiteral("/out//"), a).path(b.toLongLong()); } };

} // namespace

Q_DECLARE_METATYPE(PathHelper)

class TestSplit : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void paths_data();
    void paths();
    void sizeText_data();
    void sizeText();
    void ceilDivision_data();
    void ceilDivision();
    void lineSearch_data();
    void lineSearch();
    void terminatorScan_data();
    void terminatorScan();
    void lineEndSkip_data();
    void lineEndSkip();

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
    void readerThreadEnds_data();
    void readerThreadEnds();
    void readerDroppedMidway();
    void windowReadFails_data();
    void windowReadFails();
    void randomInvariants();
    void familiesWriteBack_data();
    void familiesWriteBack();
    void bytesExact_data();
    void bytesExact();
    void shiftStateParts_data();
    void shiftStateParts();
    void streamMatchesWhole_data();
    void streamMatchesWhole();
    void windowEdges_data();
    void windowEdges();
    void longMatchReadOnce_data();
    void longMatchReadOnce();
    void inputChanged_data();
    void inputChanged();
    void stopDuringSearch();
    void previewMatchesSplit_data();
    void previewMatchesSplit();
    void repeatHeader_data();
    void repeatHeader();
    void titles_data();
    void titles();
    void namesFromMatch_data();
    void namesFromMatch();

private:
    QScopedPointer<QTemporaryDir> m_dir;
    QString m_input;
    QString m_out;
};

void TestSplit::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_input = m_dir->filePath(QStringLiteral("in.txt"));
    m_out = m_dir->filePath(QStringLiteral("out"));
}

void TestSplit::paths_data()
{
    QTest::addColumn<PathHelper>("helper");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("expected");

    QTest::newRow("trimChars") << kTrimChars << "/\\a/b\\/" << "/\\" << "a/b";
    QTest::newRow("trimChars none") << kTrimChars << "xay" << "b" << "xay";
    QTest::newRow("fileNameOf windows") << kFileNameOf << "C:\\data\\novel.txt" << "" << "novel.txt";
    QTest::newRow("fileNameOf unix") << kFileNameOf << "/data/novel.txt" << "" << "novel.txt";
    QTest::newRow("fileNameOf trailing") << kFileNameOf << "/data/dir/" << "" << "dir";
    QTest::newRow("fileNameOf bare") << kFileNameOf << "novel.txt" << "" << "novel.txt";
    QTest::newRow("baseNameOf") << kBaseNameOf << "archive.tar.gz" << "" << "archive.tar";
    QTest::newRow("baseNameOf no dot") << kBaseNameOf << "README" << "" << "";
    QTest::newRow("baseNameOf leading dot") << kBaseNameOf << ".profile" << "" << "";
    QTest::newRow("suffixOf") << kSuffixOf << "C:\\data\\novel.txt" << "" << "txt";
    QTest::newRow("suffixOf dotted folder") << kSuffixOf << "/vol.2/notes" << "" << "2/notes";
    QTest::newRow("suffixOf leading dot only") << kSuffixOf << ".profile" << "" << "";
    QTest::newRow("joinPath") << kJoinPath << "/out" << "a.01.txt" << "/out/a.01.txt";
    QTest::newRow("joinPath trailing slashes") << kJoinPath << "/out//" << "//a.01.txt" << "/out/a.01.txt";
    QTest::newRow("joinPath trailing backslash") << kJoinPath << "out\\" << "\\a.01.txt" << "out/a.01.txt";
    QTest::newRow("part 1") << kPartFileName << "/data/novel.txt" << "1" << "novel.01.txt";
    QTest::newRow("part 100") << kPartFileName << "/data/novel.txt" << "100" << "novel.100.txt";
    QTest::newRow("part tar.gz") << kPartFileName << "/data/archive.tar.gz" << "2" << "archive.tar.02.gz";
    QTest::newRow("part README") << kPartFileName << "/data/README" << "1" << "README.01";
    QTest::newRow("part README 100") << kPartFileName << "/data/README" << "100" << "README.100";
    QTest::newRow("part LICENSE, windows path") << kPartFileName << "C:\\data\\LICENSE" << "2" << "LICENSE.02";
    QTest::newRow("part .profile") << kPartFileName << "/home/u/.profile" << "1" << ".01.profile";
    QTest::newRow("part dotted folder") << kPartFileName << "/vol.2/notes" << "1" << "notes.01";
    QTest::newRow("part trailing dot") << kPartFileName << "/data/notes." << "1" << "notes.01.";
    QTest::newRow("part windows path") << kPartFileName << "C:\\data\\novel.txt" << "3" << "novel.03.txt";
    QTest::newRow("part path") << kPartPath << "/data/archive.tar.gz" << "7" << "/out/archive.tar.07.gz";
    QTest::newRow("part path, no dot") << kPartPath << "C:\\data\\LICENSE" << "100" << "/out/LICENSE.100";
}

void TestSplit::paths()
{
    QFETCH(PathHelper, helper);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, expected);
    QCOMPARE(helper.call(a, b), expected);
}

void TestSplit::sizeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("size");
    QTest::newRow("5 KB") << "5 KB" << qint64(5120);
    QTest::newRow("5 kb") << "5 kb" << qint64(5120);
    QTest::newRow("5K") << "5K" << qint64(5120);
    QTest::newRow("700 KB") << "700 KB" << qint64(716800);
    QTest::newRow("100 MB") << "100 MB" << qint64(104857600);
    QTest::newRow("2 GB") << "2 GB" << qint64(2147483648);
    QTest::newRow("3g") << "3g" << qint64(3221225472);
    QTest::newRow("100") << "100" << qint64(100);
    QTest::newRow("100 B") << "100 B" << qint64(100);
    QTest::newRow("trailing blanks") << "2 MB \t\r\n" << qint64(2097152);
    QTest::newRow("minus dropped") << "-5 KB" << qint64(5120);
    QTest::newRow("abc") << "abc" << qint64(0);
    QTest::newRow("0") << "0" << qint64(0);
    QTest::newRow("1.5 KB") << "1.5 KB" << qint64(0);
    QTest::newRow("1 000") << "1 000" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("single unit letter") << "K" << qint64(0);
    QTest::newRow("5 KiB") << "5 KiB" << qint64(5120);
    QTest::newRow("5kib") << "5kib" << qint64(5120);
    QTest::newRow("700 MiB") << "700 MiB" << qint64(734003200);
    QTest::newRow("2 GiB") << "2 GiB" << qint64(2147483648);
    QTest::newRow("2 GiB, trailing blanks") << "2 GiB \n" << qint64(2147483648);
    QTest::newRow("5 iB") << "5 iB" << qint64(5);
    QTest::newRow("largest GB") << "8589934591 GB" << qint64(9223372035781033984);
    QTest::newRow("GB past 64 bits") << "17179869185 GB" << qint64(0);
    QTest::newRow("GB just past 64 bits") << "8589934592 GB" << qint64(0);
    QTest::newRow("KiB past 64 bits") << "9007199254740992 KiB" << qint64(0);
    QTest::newRow("largest number") << "9223372036854775807" << qint64(9223372036854775807);
    QTest::newRow("number past 64 bits") << "9223372036854775808" << qint64(0);
}

void TestSplit::sizeText()
{
    QFETCH(QString, text);
    QFETCH(qint64, size);
    QCOMPARE(parseSizeText(text), size);
}

void TestSplit::ceilDivision_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("parts");
    QTest::addColumn<qint64>("result");
    QTest::newRow("10/4") << qint64(10) << 4 << qint64(3);
    QTest::newRow("9/4") << qint64(9) << 4 << qint64(3);
    QTest::newRow("3/5") << qint64(3) << 5 << qint64(1);
    QTest::newRow("0 total") << qint64(0) << 5 << qint64(1);
    QTest::newRow("0 parts") << qint64(10) << 0 << qint64(1);
    QTest::newRow("beyond 32 bits") << qint64(5000000000) << 2 << qint64(2500000000);
}

void TestSplit::ceilDivision()
{
    QFETCH(qint64, total);
    QFETCH(int, parts);
    QFETCH(qint64, result);
    QCOMPARE(ceilDiv(total, parts), result);
}

void TestSplit::lineSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("lineEnd");
    QTest::addColumn<int>("nextLineStart");
    QTest::newRow("LF") << "ab\ncd" << 0 << 2 << 3;
    QTest::newRow("CRLF") << "ab\r\ncd" << 0 << 3 << 4;
    QTest::newRow("CR") << "ab\rcd" << 0 << 2 << 3;
    QTest::newRow("run of mixed") << "a\r\n\n\rb" << 0 << 2 << 5;
    QTest::newRow("none") << "abc" << 0 << -1 << -1;
    QTest::newRow("terminator at end") << "ab\n" << 0 << 2 << -1;
    QTest::newRow("from terminator") << "a\nb" << 1 << 1 << 2;
    QTest::newRow("start at end") << "ab" << 2 << -1 << -1;
}

void TestSplit::lineSearch()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, lineEnd);
    QFETCH(int, nextLineStart);
    QCOMPARE(findLineEnd(text, start), qsizetype(lineEnd));
    QCOMPARE(findNextLineStart(text, start), qsizetype(nextLineStart));
}

// The wide scans find a terminator at every place of every block they read,
// in the text and in ASCII bytes alike, and nothing past the end.
void TestSplit::terminatorScan_data()
{
    QTest::addColumn<char>("terminator");
    QTest::newRow("LF") << '\n';
    QTest::newRow("CR") << '\r';
}

void TestSplit::terminatorScan()
{
    QFETCH(char, terminator);
    for (int length = 0; length <= 140; ++length) {
        // The byte after the end is a terminator that must not be found.
        QByteArray bytes(length + 1, 'a');
        bytes[length] = terminator;
        const QByteArrayView ascii = QByteArrayView(bytes).first(length);
        QString text = QString::fromLatin1(bytes);
        const QStringView units = QStringView(text).first(length);
        QCOMPARE(findTerminator(ascii), qsizetype(-1));
        QCOMPARE(findTerminator(units), qsizetype(-1));
        for (int at = 0; at < length; ++at) {
            bytes[at] = terminator;
            text[at] = QLatin1Char(terminator);
            if (findTerminator(ascii) != at || findTerminator(units) != at)
                QFAIL(qPrintable(QStringLiteral("length %1, at %2: bytes %3, text %4")
                                     .arg(length).arg(at).arg(findTerminator(ascii)).arg(findTerminator(units))));
            bytes[at] = 'a';
            text[at] = QLatin1Char('a');
        }
    }
}

// Counting line ends a block at a time and then searching on line by line
// ends every line where searching line by line from the start does: CR LF
// pairs and runs of terminators across the blocks' edges included.
void TestSplit::lineEndSkip_data()
{
    QTest::addColumn<bool>("ignoreEmpty");
    QTest::newRow("line ends") << false;
    QTest::newRow("line starts, empty lines ignored") << true;
}

void TestSplit::lineEndSkip()
{
    QFETCH(bool, ignoreEmpty);
    QRandomGenerator random(ignoreEmpty ? 17 : 71);
    const QList<QByteArray> pieces { "a", "bc", "\n", "\r", "\r\n", "\n\r", "\n\n", "\r\r", "defghijklmnop" };
    // From `from`, `lines` lines on, searched line by line.
    const auto byLines = [&](const QString &text, qsizetype from, qint64 lines) {
        for (; lines > 0; --lines) {
            const qsizetype next = ignoreEmpty ? findNextLineStart(text, from) : findLineEnd(text, from);
            if (next < 0)
                return text.size();
            from = ignoreEmpty ? next : next + 1;
        }
        return from;
    };
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes;
        while (bytes.size() < random.bounded(1, 400))
            bytes += pick(random, pieces);
        const QString text = QString::fromLatin1(bytes);
        for (qint64 lines : { 1, 2, 5, 16, 17, 20, 40, 100, 1000 }) {
            qint64 left = lines;
            const qsizetype passed = skipLineEnds(bytes, &left, ignoreEmpty);
            if (left < 1 || left > lines || passed > bytes.size() || byLines(text, passed, left) != byLines(text, 0, lines))
                QFAIL(qPrintable(QStringLiteral("%1 lines of %2: passed %3 with %4 left")
                                     .arg(lines).arg(QString::fromLatin1(bytes.toHex(' '))).arg(passed).arg(left)));
        }
    }
}

void TestSplit::ways_data()
{
    QTest::addColumn<XCfgTextSplit>("settings");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<QByteArray>>("parts");

    auto row = [](const char *name, const XCfgTextSplit &s, const QString &text, const QStringList &parts) {
        QTest::newRow(name) << s << text.toUtf8() << utf8Parts(parts);
    };

    // Ways 1 and 2.
    row("10 in 4", way1(4, false), "abcdefghij", { "abc", "def", "ghi", "j" });
    row("9 in 4", way1(4, false), "abcdefghi", { "abc", "def", "ghi" });
    row("3 in 5", way1(5, false), "abc", { "a", "b", "c" });
    row("count extends to line end", way1(2, true), "aaaa\nbbbb\ncccc\n", { "aaaa\nbbbb\n", "cccc\n" });
    row("size extends to line end", way2("7", true), "aaaa\nbbbb\ncccc\n", { "aaaa\nbbbb\n", "cccc\n" });
    row("cut after LF adds nothing", way2("5", true), "aaaa\nbbbb\n", { "aaaa\n", "bbbb\n" });
    row("cut inside CRLF adds LF", way2("4", true), "aaa\r\nbbb", { "aaa\r\n", "bbb" });
    row("cut after CR adds nothing", way2("3", true), "ab\rcd\ref", { "ab\r", "cd\r", "ef" });
    row("cut one into a line takes the line", way2("4", true), "ab\ncdef\ngh", { "ab\ncdef\n", "gh" });
    row("one into the last line takes the rest", way2("4", true), "ab\ncdefgh", { "ab\ncdefgh" });
    row("count cut one into a line", way1(2, true), "ab\ncdef", { "ab\ncdef" });
    row("size 2 GB", way2("2 GB", false), "abc\ndef", { "abc\ndef" });
    row("size 5 KB", way2("5 KB", false), QString(6000, 'x'), { QString(5120, 'x'), QString(880, 'x') });
    row("size 5 kb", way2("5 kb", false), QString(6000, 'x'), { QString(5120, 'x'), QString(880, 'x') });
    row("size 5K", way2("5K", false), QString(6000, 'x'), { QString(5120, 'x'), QString(880, 'x') });
    row("size 100 B", way2("100 B", false), QString(150, 'x'), { QString(100, 'x'), QString(50, 'x') });
    row("size counts characters", way2("2", false), kChineseLead.left(4), { kChineseLead.left(2), kChineseLead.mid(2, 2) });
    // A cut between the halves of a pair moves on by one: the part takes the character.
    row("cut between surrogates", way2(QString::number(kChineseLead.size() + 1), false),
        kChineseLead + QStringLiteral("😀b"), { kChineseLead + QStringLiteral("😀"), QStringLiteral("b") });

    // Way 3.
    row("2 lines", way3(2, false), "a\r\nb\nc\rd", { "a\r\nb\n", "c\rd" });
    row("empty lines counted", way3(1, false), "a\n\n\nb\nc", { "a\n", "\n", "\n", "b\n", "c" });
    row("empty lines ignored", way3(1, true), "a\n\n\nb\nc", { "a\n\n\n", "b\n", "c" });
    row("leading empty lines", way3(1, true), "\n\nx\n", { "\n\n", "x\n" });

    // Way 4.
    row("a|b|c place 0", way4("|", 0), "a|b|c", { "a|", "b|", "c" });
    row("a|b|c place 1", way4("|", 1), "a|b|c", { "a", "|b", "|c" });
    row("a|b|c place 2", way4("|", 2), "a|b|c", { "a", "b", "c" });
    row("|a place 0", way4("|", 0), "|a", { "|", "a" });
    row("|a place 1", way4("|", 1), "|a", { "", "|a" });
    row("|a place 2", way4("|", 2), "|a", { "", "a" });
    row("a|b| place 0", way4("|", 0), "a|b|", { "a|", "b|" });
    row("a|b| place 1", way4("|", 1), "a|b|", { "a", "|b", "|" });
    row("a|b| place 2", way4("|", 2), "a|b|", { "a", "b", "" });
    row("a||b place 0", way4("|", 0), "a||b", { "a|", "|", "b" });
    row("a||b place 1", way4("|", 1), "a||b", { "a", "|", "|b" });
    row("a||b place 2", way4("|", 2), "a||b", { "a", "", "b" });
    row("case matters", way4("ABC", 0), "xabcx", { "xabcx" });
    row("long separator", way4("<hr>", 1), "a<hr>b<hr>c", { "a", "<hr>b", "<hr>c" });
    row("head and tail", withHeadTail(way4("|", 1), "BEGIN", "END"), "a|b",
        { "BEGINaEND", "BEGIN|bEND" });
    row("head and tail with line breaks", withHeadTail(way1(2, false), "头\n", "\n尾"), "abcd",
        { "头\nab\n尾", "头\ncd\n尾" });

    // Way 5.
    const QString novel = QStringLiteral("前言第1章甲第2章乙");
    row("chapters place 1", way5("第[0-9]+章", 1), novel, { "前言", "第1章甲", "第2章乙" });
    row("chapters place 0", way5("第[0-9]+章", 0), novel, { "前言第1章", "甲第2章", "乙" });
    row("chapters place 2", way5("第[0-9]+章", 2), novel, { "前言", "甲", "乙" });
    row("lookahead place 0", way5("(?=第[0-9]+章)", 0), novel, { "前言", "第1章甲", "第2章乙" });
    row("lookahead place 1", way5("(?=第[0-9]+章)", 1), novel, { "前言", "第1章甲", "第2章乙" });
    row("empty matches everywhere", way5("x*", 0), "abc", { "a", "b", "c" });
    row("full-width digits", way5("第\\d+章", 1), "甲第１２章乙", { "甲", "第１２章乙" });
    row("caret only at start", way5("^x", 1), "x1\nx2", { "", "x1\nx2" });
    row("dollar not before final LF", way5("x$", 1), "ax\nbx\n", { "ax\nbx\n" });
    row("dollar only at end", way5("x$", 1), "ax\nbx", { "ax\nb", "x" });
    row("dot takes line breaks", way5("a.b", 2), "1a\nb2", { "1", "2" });
    row("greedy", way5("a.*b", 2), "xa1b2b3", { "x", "3" });
    row("case sensitive", way5("ABC", 0), "xabcx", { "xabcx" });
    row("lookbehind sees before the cut", way5("(?<=X)Y|X", 1), "0XY1", { "0", "X", "Y1" });
    row("head with place 1", withHeadTail(way5("\\|", 1), "H", "T"), "a|b", { "HaT", "H|bT" });

    // A lone surrogate in a UTF-16 input: never matched, written back as it was.
    const QString lone = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b.c");
    QTest::newRow("lone surrogate") << way5("[^a]", 1) << utf16le(lone)
                                    << QList<QByteArray> { QTextCodec::codecForName("UTF-16LE")->fromUnicode(lone.left(2)),
                                                           QTextCodec::codecForName("UTF-16LE")->fromUnicode(QStringLiteral("b")),
                                                           QTextCodec::codecForName("UTF-16LE")->fromUnicode(QStringLiteral(".")),
                                                           QTextCodec::codecForName("UTF-16LE")->fromUnicode(QStringLiteral("c")) };
}

void TestSplit::ways()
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
    QCOMPARE(QDir(m_out).entryList(QDir::Files).size(), parts.size());
}

// Records and log lines of a normal run, in order.
void TestSplit::recordsAndLog()
{
    QVERIFY(writeFile(m_input, "a|b|c"));
    XCfgTextSplit settings = way4("|", 0);
    settings.File = m_input;
    settings.Path = m_out;
    const SplitRun run = runSplit(settings);

    // The encoding is logged with the round that decided it.
    QStringList expectedLog { QStringLiteral("源文件编码： ASCII（检测器，按 UTF-8 解码） \"%1\" ").arg(m_input),
                              QStringLiteral("开始【按分割字符串】分割文件： \"%1\" ").arg(m_input) };
    QList<int> expectedKinds { FileTaskSign::TaskStarted };
    for (int n = 1; n <= 3; ++n) {
        const QString part = m_out + QStringLiteral("/in.0%1.txt").arg(n);
        expectedLog << QStringLiteral("开始块文件分割： \"%1\" ").arg(part)
                    << QStringLiteral("完成块文件分割： \"%1\" ").arg(part);
        expectedKinds << FileTaskSign::ItemStarted << FileTaskSign::ItemFinished;
        QCOMPARE(run.signs.at(2 * n - 1).target, part);
        QCOMPARE(run.signs.at(2 * n).target, part);
        QCOMPARE(run.signs.at(2 * n).source, m_input);
    }
    expectedKinds << FileTaskSign::TaskFinished;
    QList<int> kinds;
    for (const FileTaskSign &info : run.signs) {
        kinds << info.kind;
        QCOMPARE(info.code, 0);
    }
    QCOMPARE(kinds, expectedKinds);
    QCOMPARE(run.log, expectedLog);
}

void TestSplit::partNames()
{
    const QString dir = m_dir->filePath(QStringLiteral("vol.2"));
    QVERIFY(QDir().mkpath(dir));
    const QString input = dir + QStringLiteral("/notes");
    QVERIFY(writeFile(input, QByteArray(101, 'x')));
    XCfgTextSplit settings = way1(101, false);
    settings.File = input;
    settings.Path = m_out + QStringLiteral("//");
    const SplitRun run = runSplit(settings);
    QCOMPARE(run.code, 0);
    QCOMPARE(run.parts.size(), 101);
    QVERIFY(QFile::exists(m_out + QStringLiteral("/notes.01")));
    QVERIFY(QFile::exists(m_out + QStringLiteral("/notes.99")));
    QVERIFY(QFile::exists(m_out + QStringLiteral("/notes.100")));
    QVERIFY(QFile::exists(m_out + QStringLiteral("/notes.101")));
    // A second dotless input into the same folder keeps the first one's parts.
    const QString other = dir + QStringLiteral("/LICENSE");
    QVERIFY(writeFile(other, "y"));
    settings.File = other;
    QCOMPARE(runSplit(settings).parts, QList<QByteArray>{ "y" });
    QCOMPARE(readFile(m_out + QStringLiteral("/notes.01")), QByteArray("x"));
    QCOMPARE(readFile(m_out + QStringLiteral("/LICENSE.01")), QByteArray("y"));
}

// A missing output folder is made with its parents; a second run overwrites.
void TestSplit::overwritesAndCreatesDir()
{
    const QString out = m_out + QStringLiteral("/a/b");
    XCfgTextSplit settings = way4("|", 2);
    settings.File = m_input;
    settings.Path = out;
    QVERIFY(writeFile(m_input, "long first|part"));
    QCOMPARE(runSplit(settings).parts, utf8Parts({ "long first", "part" }));
    QVERIFY(writeFile(m_input, "x|y"));
    QCOMPARE(runSplit(settings).parts, utf8Parts({ "x", "y" }));
    QCOMPARE(readFile(out + QStringLiteral("/in.01.txt")), QByteArray("x"));
}

void TestSplit::failures_data()
{
    QTest::addColumn<XCfgTextSplit>("settings");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("failure");

    const QByteArray text("a|b\nc");
    QTest::newRow("output folder") << way4("|", 0) << text << "path under a file" << splittexts::cannotCreateDir();
    QTest::newRow("no output folder") << way4("|", 0) << text << "empty path" << splittexts::cannotCreateDir();
    QTest::newRow("source missing") << way4("|", 0) << text << "no input" << splittexts::cannotOpenSource();
    QTest::newRow("source empty") << way4("|", 0) << QByteArray() << "" << splittexts::sourceEmpty();
    QTest::newRow("undetected") << way4("|", 0) << QByteArray("\x81") << "" << splittexts::cannotDecode();
    QTest::newRow("nothing decoded") << way4("|", 0) << QByteArray("\xEF\xBB\xBF") << "" << splittexts::decodeFailed();
    QTest::newRow("part not created") << way4("|", 0) << text << "part 1 is a folder" << splittexts::cannotCreatePart();
    QTest::newRow("size abc") << way2("abc", false) << text << "" << splittexts::badPartSize();
    QTest::newRow("size 0") << way2("0 KB", false) << text << "" << splittexts::badPartSize();
    QTest::newRow("size overflows") << way2("9999999999 GB", false) << text << "" << splittexts::badPartSize();
    QTest::newRow("lines 0") << way3(0, true) << text << "" << splittexts::badPartLine();
    QTest::newRow("empty separator") << way4("", 0) << text << "" << splittexts::emptySeparator();
    QTest::newRow("separator place 3") << way4("|", 3) << text << "" << splittexts::badSeparatorPlace();
    QTest::newRow("expression place -1") << way5("b", -1) << text << "" << splittexts::badSeparatorPlace();
    QTest::newRow("empty expression") << way5("", 0) << text << "" << splittexts::emptyRegex();
    QTest::newRow("invalid expression") << way5("(", 0) << text << "" << splittexts::badRegex();
    for (const QString &kind : oddFileKinds())
        QTest::addRow("source is a %s", qPrintable(kind)) << way4("|", 0) << text << kind << splittexts::notRegularSource();
    QTest::newRow("runaway expression") << way5("(a+)+$", 0) << QByteArray(4000, 'a') + '!' << ""
                                        << splittexts::runawayRegex();
    // Every start position alone stays under any one search's limit; the job's
    // budget ends it all the same.
    QByteArray runs;
    for (int i = 0; i < 1000; ++i)
        runs += QByteArray(30, 'a') + 'b';
    QTest::newRow("runaway over many positions") << way5("(a|aa)+$", 0) << runs << "" << splittexts::runawayRegex();
}

void TestSplit::failures()
{
    QFETCH(XCfgTextSplit, settings);
    QFETCH(QByteArray, input);
    QFETCH(QString, setup);
    QFETCH(QString, failure);

    settings.File = m_input;
    // Two levels that do not exist yet: a failure before the first part takes both away.
    const QString outDir = m_out + QStringLiteral("/a/b");
    settings.Path = outDir;
    if (setup != QLatin1String("no input"))
        QVERIFY(writeFile(m_input, input));
    if (setup == QLatin1String("path under a file")) {
        settings.Path = m_input + QStringLiteral("/out");
    } else if (setup == QLatin1String("empty path")) {
        settings.Path.clear();
    } else if (setup == QLatin1String("part 1 is a folder")) {
        QVERIFY(QDir().mkpath(outDir + QStringLiteral("/in.01.txt")));
    } else if (oddFileKinds().contains(setup)) {
        // A FIFO nobody writes to: opening it would block the job for ever.
        settings.File = makeOddFile(setup, m_dir->path(), QStringLiteral("odd"));
        QVERIFY(!settings.File.isEmpty());
    }

    const SplitRun run = runSplit(settings);
    QCOMPARE(run.code, -1);
    QCOMPARE(run.message, failure);
    // The failure's line goes on to name the file and the reason.
    const QString logged = QLatin1Char('"') + failure + QStringLiteral("\" ");
    QVERIFY2(std::any_of(run.log.cbegin(), run.log.cend(), [&](const QString &line) { return line.startsWith(logged); }),
             qPrintable(run.log.join('\n')));
    // A runaway search leaves the part it was cutting, without body.
    const bool partOpened = failure == splittexts::runawayRegex();
    QCOMPARE(QDir(outDir).entryList(QDir::Files).size(), partOpened ? 1 : 0);
    if (partOpened)
        QCOMPARE(run.parts, QList<QByteArray> { QByteArray() });
    // No part was made: the output folders this job made are gone again.
    if (!partOpened && setup != QLatin1String("part 1 is a folder"))
        QVERIFY(!QFileInfo::exists(m_out));

    if (failure == splittexts::cannotCreatePart()) {
        // Only the ItemFinished of the part, carrying the failure.
        QCOMPARE(run.signs.size(), 3);
        QCOMPARE(run.signs.at(1).kind, int(FileTaskSign::ItemFinished));
        QCOMPARE(run.signs.at(1).code, -1);
        QCOMPARE(run.signs.at(1).message, failure);
    } else if (failure == splittexts::runawayRegex()) {
        // The part that was open is closed with the failure.
        QCOMPARE(run.signs.size(), 4);
        QCOMPARE(run.signs.at(2).code, -1);
        QCOMPARE(run.signs.at(2).message, failure);
    } else {
        QCOMPARE(run.signs.size(), 2);
    }
    if (failure == splittexts::badRegex()) {
        const QString detail = run.log.last();
        QVERIFY2(detail.startsWith(QStringLiteral("正则表达式： \"(\" 错误： \"")), qPrintable(detail));
        QVERIFY2(detail.endsWith(QStringLiteral("位置： 1 ")), qPrintable(detail));
    }
}

// Parts before the one that cannot be created stay complete.
void TestSplit::partCreationFailsLater()
{
    QVERIFY(writeFile(m_input, "a|b|c"));
    QVERIFY(QDir().mkpath(m_out + QStringLiteral("/in.02.txt")));
    XCfgTextSplit settings = way4("|", 0);
    settings.File = m_input;
    settings.Path = m_out;
    const SplitRun run = runSplit(settings);
    QCOMPARE(run.code, -1);
    QCOMPARE(run.message, splittexts::cannotCreatePart());
    QCOMPARE(readFile(m_out + QStringLiteral("/in.01.txt")), QByteArray("a|"));
    QVERIFY(!QFile::exists(m_out + QStringLiteral("/in.03.txt")));
}

// A part that cannot be written completely fails the job, in a child whose files
// may not grow beyond 100 bytes.
void TestSplit::writeFailure()
{
    const QByteArray text = QByteArray(50, 'a') + '|' + QByteArray(150, 'b') + '|' + QByteArray(50, 'c');
    QVERIFY(writeFile(m_input, text));
    XCfgTextSplit settings = way4("|", 0);
    settings.File = m_input;
    settings.Path = m_out;
    QVERIFY(QDir().mkpath(m_out));

    const int status = runWithFileSizeLimit(100, [&] {
        // As the program and the command-line tool do at start-up.
        ignoreFileSizeSignal();
        // No pool in the child: the job runs on its only thread.
        TextSplitTask task;
        task.settings = settings;
        QList<FileTaskSign> signs;
        QObject::connect(&task, &FileTask::sign_task, [&](const FileTaskSign &info) {
            if (info.kind != FileTaskSign::TaskProgress)
                signs << info;
        });
        task.run();
        if (signs.size() != 6)
            return 10 + int(signs.size());
        if (signs.at(2).code != 0 || signs.at(4).code != -1)
            return 2;
        if (signs.at(4).message != splittexts::cannotWritePart())
            return 3;
        if (signs.at(5).code != -1 || signs.at(5).message != splittexts::cannotWritePart())
            return 4;
        return 0;
    });
    QCOMPARE(status, 0);
    QCOMPARE(readFile(m_out + QStringLiteral("/in.01.txt")), text.left(51));
    QVERIFY(QFileInfo(m_out + QStringLiteral("/in.02.txt")).size() <= 100);
    QVERIFY(!QFile::exists(m_out + QStringLiteral("/in.03.txt")));
}

// A stop asked for while part 3 is written: part 3 is completed, part 4 never made.
void TestSplit::stopBetweenParts()
{
    QVERIFY(writeFile(m_input, "a|b|c|d|e"));
    XCfgTextSplit settings = withHeadTail(way4("|", 1), "<", ">");
    settings.File = m_input;
    settings.Path = m_out;
    const SplitRun run = runSplit(settings, [](TextSplitTask *task, const FileTaskSign &info) {
        if (info.kind == FileTaskSign::ItemStarted && info.target.endsWith(QLatin1String("in.03.txt")))
            task->requestStop();
    });
    QCOMPARE(run.code, 0);
    QCOMPARE(run.parts, utf8Parts({ "<a>", "<|b>", "<|c>" }));
    QCOMPARE(QDir(m_out).entryList(QDir::Files).size(), 3);
}

void TestSplit::stopWithinAPass_data()
{
    QTest::addColumn<int>("readAhead");
    QTest::addColumn<XCfgTextSplit>("settings");
    QTest::addColumn<bool>("inPart");   // count progress records from part 1's start
    QTest::addColumn<int>("stopAt");    // the progress record that asks to stop
    QTest::addColumn<int>("parts");     // started

    for (const ReadPath &path : kReadPaths) {
        auto row = [&](const char *name) -> QTestData & {
            return QTest::addRow("%s%s", name, path.name) << path.readAhead;
        };
        // Prepare reads the first chunk: from the third record on, way 1 counts.
        row("counting pass") << way1(2, false) << false << 3 << 0;
        row("first part by size") << way2(QStringLiteral("1 MB"), false) << true << 1 << 1;
        row("first part by size, line end") << way2(QStringLiteral("100"), true) << true << 1 << 1;
        row("first part by lines") << way3(1000000, false) << true << 1 << 1;
        row("separator search") << way4(QStringLiteral("|"), 0) << true << 1 << 1;
        row("expression window growth") << way5(QStringLiteral("x[^y]*y"), 0) << true << 1 << 1;
    }
}

// A stop asked for in the middle of a pass over the input ends the pass at the
// next read: no record of a further read, no further part, and the part being
// written, cut short, is removed.
void TestSplit::stopWithinAPass()
{
    QFETCH(int, readAhead);
    QFETCH(XCfgTextSplit, settings);
    QFETCH(bool, inPart);
    QFETCH(int, stopAt);
    QFETCH(int, parts);

    // 64 KiB on one long line and short lines after it, without "y" or "|", read
    // 256 bytes at a time.
    QByteArray text = "x" + QByteArray(32768, 'a') + "\n";
    while (text.size() < 65536)
        text += "abcdefghi\n";
    QVERIFY(writeFile(m_input, text));
    settings.File = m_input;
    settings.Path = m_out;

    bool counting = !inPart;
    int seen = 0;
    qint64 stoppedAt = -1;
    const SplitRun run = runSplit(
        settings,
        [&](TextSplitTask *task, const FileTaskSign &info) {
            if (info.kind == FileTaskSign::ItemStarted)
                counting = true;
            if (info.kind == FileTaskSign::TaskProgress && counting && ++seen == stopAt) {
                stoppedAt = info.bytesDone;
                task->requestStop();
            }
        },
        256, 0, readAhead);

    QVERIFY(stoppedAt > 0);
    QCOMPARE(run.progress.constLast().bytesDone, stoppedAt);
    QVERIFY(stoppedAt < run.progress.constLast().bytesTotal);
    const auto started = std::count_if(run.signs.cbegin(), run.signs.cend(), [](const FileTaskSign &info) {
        return info.kind == FileTaskSign::ItemStarted;
    });
    QCOMPARE(int(started), parts);
    QVERIFY(run.parts.isEmpty());
    QCOMPARE(QDir(m_out).entryList(QDir::Files).size(), 0);
    QCOMPARE(run.signs.constLast().kind, int(FileTaskSign::TaskFinished));
    QCOMPARE(run.code, 0);
}

void TestSplit::readerThreadEnds_data()
{
    QTest::addColumn<int>("readAhead");
    QTest::addColumn<int>("ending"); // 0 the input's end, 1 a stop, 2 a part that cannot be created
    for (const int ahead : { 1, 8 }) {
        QTest::addRow("to the end, %d ahead", ahead) << ahead << 0;
        QTest::addRow("stopped, %d ahead", ahead) << ahead << 1;
        QTest::addRow("failed, %d ahead", ahead) << ahead << 2;
    }
}

// The thread that reads ahead ends with the job, however the job ends, also
// while it waits for room to put a piece.
void TestSplit::readerThreadEnds()
{
    QFETCH(int, readAhead);
    QFETCH(int, ending);
    QByteArray text;
    while (text.size() < 1024 * 1024)
        text += "a line of text\n";
    QVERIFY(writeFile(m_input, text));
    if (ending == 2)
        QVERIFY(QDir().mkpath(m_out + QStringLiteral("/in.02.txt")));
    XCfgTextSplit settings = way3(1000, false);
    settings.File = m_input;
    settings.Path = m_out;
    int readersDuring = -1;
    int readersAtEnd = -1; // the job has returned, its engine is still there
    const SplitRun run = runSplit(
        settings,
        [&](TextSplitTask *task, const FileTaskSign &info) {
            if (info.kind == FileTaskSign::ItemStarted && readersDuring < 0) {
                readersDuring = PieceReader::running();
                if (ending == 1)
                    task->requestStop();
            }
            if (info.kind == FileTaskSign::TaskFinished)
                readersAtEnd = PieceReader::running();
        },
        4096, 100, readAhead);
    QCOMPARE(readersDuring, 1);
    QCOMPARE(readersAtEnd, 0);
    QCOMPARE(PieceReader::running(), 0);
    QCOMPARE(run.code, ending == 2 ? -1 : 0);
    if (ending == 0)
        QCOMPARE(run.parts.size(), (text.size() / 15 + 999) / 1000);
    else
        QVERIFY(!QFile::exists(m_out + QStringLiteral("/in.03.txt")));
}

// An engine dropped in the middle of a split, without finish(), ends its reader.
void TestSplit::readerDroppedMidway()
{
    QVERIFY(writeFile(m_input, QByteArray(1024 * 1024, 'x')));
    LogCapture quiet;
    {
        TextSplitEngine engine;
        engine.settings = way2(QStringLiteral("1000"), false);
        engine.settings.File = m_input;
        engine.settings.Path = m_out;
        engine.chunkBytes = 4096;
        engine.readAhead = 1;
        QCOMPARE(engine.prepare(), 0);
        QCOMPARE(PieceReader::running(), 1);
        QCOMPARE(engine.openPart(1), 0);
        QCOMPARE(engine.writeChars(10000, 1, false), 10000);
    }
    QCOMPARE(PieceReader::running(), 0);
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
        if (m_at >= m_failAt)
            return -1;
        const qint64 n = qMin(most, qMin<qint64>(m_failAt, m_bytes.size()) - m_at);
        memcpy(data, m_bytes.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_failAt;
    qint64 m_at = 0;
};
}

void TestSplit::windowReadFails_data()
{
    QTest::addColumn<int>("readAhead");
    for (const ReadPath &path : kReadPaths)
        QTest::addRow("read fails%s", path.name) << path.readAhead;
}

// A read that fails ends the text where it failed, as failed, on every path.
void TestSplit::windowReadFails()
{
    QFETCH(int, readAhead);
    const QByteArray text = QByteArray("abc\n").repeated(1000);
    FailingDevice input(text, 2500);
    QVERIFY(input.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    DecodedWindow window;
    window.start(&input, QTextCodec::codecForName("GB18030"), 1000, true, readAhead);
    int pieces = 0;
    while (window.more())
        ++pieces;
    QCOMPARE(pieces, 3);
    QVERIFY(window.atInputEnd());
    QVERIFY(window.failed());
    QCOMPARE(window.view(0, window.end()).toLatin1(), text.left(2500));
    window.stop();
    QCOMPARE(PieceReader::running(), 0);
}

// Random texts and settings of ways 1 to 4: the bodies put together give the text
// back, and every part obeys its way's measure.
void TestSplit::randomInvariants()
{
    QRandomGenerator random(20240611);
    const QStringList pieces { "a", "bc", "中", "文字", "\n", "\r\n", "\r", "\n\n\n", "\r\n\r\n", "|", "ab", "😀" };
    const QStringList separators { "|", "\n", "ab", "中" };
    QTextCodec *utf16 = QTextCodec::codecForName("UTF-16LE");

    for (int round = 0; round < 150; ++round) {
        const int way = 1 + int(random.bounded(4));
        const bool asUtf16 = random.bounded(2) == 0;
        QString text = asUtf16 ? QString() : kChineseLead;
        const int count = 1 + int(random.bounded(40));
        for (int i = 0; i < count; ++i)
            text += pieces.at(int(random.bounded(pieces.size())));

        XCfgTextSplit settings;
        settings.SplitWay = way;
        settings.PartNum = 1 + int(random.bounded(8));
        settings.PartSize = QString::number(1 + random.bounded(20));
        settings.PartLine = 1 + int(random.bounded(5));
        settings.PartExpandLineEnd = random.bounded(2) == 0;
        settings.IgnoreEmptyLine = random.bounded(2) == 0;
        settings.SeparateString = separators.at(int(random.bounded(separators.size())));
        settings.SeparateStringPlace = int(random.bounded(2));
        settings.PartHeadAddText = random.bounded(2) == 0;
        settings.PartHeadText = QStringLiteral("头\n");
        settings.PartTailAddText = random.bounded(2) == 0;
        settings.PartTailText = QStringLiteral("\n尾");
        settings.File = m_input;
        settings.Path = m_out + QString::number(round);

        const QByteArray input = asUtf16 ? utf16le(text) : text.toUtf8();
        QVERIFY(writeFile(m_input, input));
        const SplitRun run = runSplit(settings);
        const QString what = QStringLiteral("round %1 way %2 utf16 %3").arg(round).arg(way).arg(asUtf16);
        QVERIFY2(run.code == 0, qPrintable(what + run.message));

        const QByteArray head = settings.PartHeadAddText ? (asUtf16 ? utf16->fromUnicode(settings.PartHeadText) : settings.PartHeadText.toUtf8()) : QByteArray();
        const QByteArray tail = settings.PartTailAddText ? (asUtf16 ? utf16->fromUnicode(settings.PartTailText) : settings.PartTailText.toUtf8()) : QByteArray();
        QByteArray joined;
        QString joinedText;
        for (int i = 0; i < run.parts.size(); ++i) {
            const QByteArray &part = run.parts.at(i);
            QVERIFY2(part.startsWith(head) && part.endsWith(tail) && part.size() >= head.size() + tail.size(), qPrintable(what));
            const QByteArray bodyBytes = part.mid(head.size(), part.size() - head.size() - tail.size());
            joined += bodyBytes;
            const QString body = asUtf16 ? utf16->toUnicode(bodyBytes) : QString::fromUtf8(bodyBytes);
            joinedText += body;
            const bool last = i == run.parts.size() - 1;
            if (way <= SplitByPartLine)
                QVERIFY2(!body.isEmpty(), qPrintable(what));
            // No part holds half a character.
            QVERIFY2(!body.startsWith(QChar(0xDE00)) && !body.endsWith(QChar(0xD83D)), qPrintable(what));
            // One more when the cut fell inside a pair.
            if (way == SplitByPartSize && !settings.PartExpandLineEnd && !last)
                QVERIFY2(body.size() == settings.PartSize.toInt()
                             || (body.size() == settings.PartSize.toInt() + 1 && body.endsWith(QStringLiteral("😀"))),
                         qPrintable(what));
            if (way == SplitByPartLine && !settings.IgnoreEmptyLine && !last) {
                int lines = 0;
                for (qsizetype at = findLineEnd(body, 0); at >= 0; at = findLineEnd(body, at + 1))
                    ++lines;
                QVERIFY2(lines == settings.PartLine && findLineEnd(body, 0) >= 0, qPrintable(what));
                QVERIFY2(body.endsWith(QLatin1Char('\n')) || body.endsWith(QLatin1Char('\r')), qPrintable(what));
            }
        }
        if (way == SplitByPartNum)
            QVERIFY2(run.parts.size() <= settings.PartNum, qPrintable(what));
        QVERIFY2(joined == (asUtf16 ? input.mid(2) : input), qPrintable(what));
        QVERIFY2(joinedText == text, qPrintable(what));
    }
}

namespace {
const QString kJapaneseSample = QStringLiteral(
    "日本語のテキストです。これは分割のテストに使う文章で、漢字と仮名が混ざっています。東京都の天気は晴れでしょう。\n"
    "私たちは毎日新しいことを学びます。\n");
const QString kHantSample = QStringLiteral(
    "這是一段用來測試文件分割的中文內容，每一塊都應該完整無缺。我們的資料庫裡有許多繁體字。\n臺灣的天氣很好。\n");
const QString kCzechSample = QStringLiteral(
    "Příliš žluťoučký kůň úpěl ďábelské ódy. Čeština používá háčky a čárky. Děkuji vám za pomoc s překladem této věty.\n"
    "Žlutý kůň běžel po louce.\n");
const QString kVietnameseSample = QStringLiteral(
    "Tiếng Việt là ngôn ngữ chính thức của Việt Nam. Chúng tôi đang kiểm tra việc chia tệp văn bản thành nhiều phần.\n"
    "Xin chào các bạn, hôm nay trời đẹp quá.\n");

// The part files of one split, run with the given window size.
QList<QByteArray> splitParts(const XCfgTextSplit &settings, qsizetype chunk, int *code, int readAhead)
{
    QDir(settings.Path).removeRecursively();
    TextSplitTask task;
    task.settings = settings;
    task.setChunkBytes(chunk);
    task.setReadAhead(readAhead);
    task.run();
    *code = task.code;
    QList<QByteArray> parts;
    for (int n = 1;; ++n) {
        const QString path = joinPath(settings.Path, partFileName(settings.File, n));
        if (!QFileInfo::exists(path))
            break;
        parts << readFile(path);
    }
    return parts;
}
}

// An input of each encoding family, split a line per part, is written back in
// its own form, without any mark.
void TestSplit::familiesWriteBack_data()
{
    addEncodingFamilyRows();
}

void TestSplit::familiesWriteBack()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, written);
    QVERIFY(writeFile(m_input, bytes));
    XCfgTextSplit settings = splitSettings(m_input, m_out, SplitByPartLine);
    settings.PartLine = 1;
    const SplitRun run = runSplit(settings);
    QCOMPARE(run.code, 0);
    QCOMPARE(run.parts.size(), 3);
    QCOMPARE(run.parts.join(), written);
}

// Parts put together are the input's bytes after its mark, whatever the
// encoding and whatever bytes it holds: sequences that decoding and encoding
// again would change, invalid bytes, a foreign tail the detector never saw.
void TestSplit::bytesExact_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("detected");
    QTest::addColumn<int>("mark"); // bytes of a byte-order mark
    auto row = [](const char *name, const char *codec, const QString &text, const QByteArray &hostile,
                  const char *detected) {
        QByteArray bytes = codecForCharsetName(QString::fromLatin1(codec))->fromUnicode(text);
        const qsizetype at = bytes.indexOf('\n') + 1; // after the first line
        bytes.insert(at, hostile);
        bytes.append(hostile);
        QTest::newRow(name) << bytes << QString::fromLatin1(detected) << 0;
    };
    row("EUC-JP, JIS X 0212", "EUC-JP", kJapaneseSample, "\x8F\xB0\xA9\x8F\xA2\xC3", "EUC-JP");
    row("IBM852 AA", "IBM852", kCzechSample, "\xAA", "IBM852");
    row("Big5 duplicates", "Big5", kHantSample, "\xA2\xCC\xA2\xCE", "BIG5");
    row("CP932 extension", "Shift_JIS", kJapaneseSample, "\xED\x95", "SHIFT_JIS");
    row("Shift_JIS invalid", "Shift_JIS", kJapaneseSample, "\x81\x20\xFF\x82", "SHIFT_JIS");
    row("GB18030 invalid", "GB18030", kChineseLead + kChineseLead, "\x81\x30\xFF\x84\x31\xA4\x37\x80", "GB18030");
    row("UTF-8 invalid", "UTF-8", kChineseLead, "\xE4\xB8\xC0\x80\xED\xA0\x80\xF0\x9F", "UTF-8");
    row("EUC-TW", "EUC-TW", kHantSample, "\x8E\xA2\xA1\xA1\xFF", "EUC-TW");
    row("VISCII", "VISCII", kVietnameseSample, "\x02\x14", "VISCII");
    QByteArray utf16 = QByteArray("\xFF\xFE") + QTextCodec::codecForName("UTF-16LE")->fromUnicode(kChineseLead + QStringLiteral("😀𝄞"));
    utf16.insert(20, "\x00\xD8", 2); // a lone high surrogate
    QTest::newRow("UTF-16 with mark") << utf16 << QStringLiteral("UTF-16") << 2;
    // The detector reads the first mebibyte only: ASCII, so UTF-8.
    QByteArray ascii(2 * 1024 * 1024, 'a');
    for (qsizetype i = 99; i < ascii.size(); i += 100)
        ascii[i] = '\n';
    ascii += QTextCodec::codecForName("GBK")->fromUnicode(kChineseLead);
    QTest::newRow("GBK after 2 MiB ASCII") << ascii << QStringLiteral("ASCII") << 0;
}

void TestSplit::bytesExact()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, detected);
    QFETCH(int, mark);
    TextCharset found;
    QCOMPARE(found.detect(input, TextCharset::SampleBytes), 0);
    QCOMPARE(found.charset, detected);
    QVERIFY(writeFile(m_input, input));
    const bool large = input.size() > 1024 * 1024;
    const QList<XCfgTextSplit> ways { way1(3, false), way2(large ? "300000" : "7", false), way3(large ? 5000 : 1, false),
                                      way4("\n", 0), way4("\n", 1), way5("\\n", 1), way5("[、，。]", 0) };
    for (XCfgTextSplit settings : ways) {
        settings.File = m_input;
        settings.Path = m_out;
        for (const qsizetype chunk : { qsizetype(5), ChunkDecoder::DefaultChunkBytes }) {
            if (large && chunk < 1024)
                continue;
            for (const ReadPath &path : kReadPaths) {
                int code = -1;
                const QList<QByteArray> parts = splitParts(settings, chunk, &code, path.readAhead);
                const QString what = QStringLiteral("way %1 chunk %2 read ahead %3")
                                         .arg(settings.SplitWay).arg(chunk).arg(path.readAhead);
                QVERIFY2(code == 0 && !parts.isEmpty(), qPrintable(what));
                QVERIFY2(parts.join() == input.mid(mark), qPrintable(what));
            }
        }
    }
}

// A part of a shift-state encoding starts in the initial state without a
// needless shift, ends back in it, and decodes on its own to its text.
void TestSplit::shiftStateParts_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("shiftIn");  // back to the initial state
    QTest::addColumn<QByteArray>("shiftOut"); // away from it
    QTest::newRow("ISO-2022-JP") << QByteArray("ISO-2022-JP") << kJapaneseSample << QByteArray("\x1B(B")
                                 << QByteArray("\x1B$B");
    QTest::newRow("HZ") << QByteArray("HZ-GB-2312") << kChineseLead + "ab\n" + kChineseLead << QByteArray("~}")
                        << QByteArray("~{");
    QTest::newRow("ISO-2022-KR") << QByteArray("ISO-2022-KR")
                                 << QStringLiteral("안녕하세요. 오늘은 날씨가 좋습니다. 우리는 파일 분할을 시험합니다.\n"
                                                   "한국어 문장입니다. 감사합니다.\n")
                                 << QByteArray("\x0F") << QByteArray("\x0E");
}

void TestSplit::shiftStateParts()
{
    QFETCH(QByteArray, codec);
    QFETCH(QString, text);
    QFETCH(QByteArray, shiftIn);
    QFETCH(QByteArray, shiftOut);
    QTextCodec *found = QTextCodec::codecForName(codec);
    QVERIFY(found);
    QByteArray input = found->fromUnicode(text);
    if (!input.endsWith('\n'))
        input += shiftIn; // the library's encoder leaves the last shift open
    QVERIFY(writeFile(m_input, input));
    for (XCfgTextSplit settings : { way2("5", false), way2("13", false), way3(1, false), way4("\n", 1) }) {
        settings.File = m_input;
        settings.Path = m_out;
        for (const ReadPath &path : kReadPaths) {
            int code = -1;
            const QList<QByteArray> parts = splitParts(settings, 7, &code, path.readAhead);
            QCOMPARE(code, 0);
            QVERIFY(parts.size() > 1);
            QString joined;
            for (const QByteArray &part : parts) {
                const QString what = QString::fromLatin1(part.toHex(' '));
                QVERIFY2(!part.startsWith(shiftIn) || shiftIn == "\x0F", qPrintable(what));
                QVERIFY2(part.lastIndexOf(shiftOut) <= part.lastIndexOf(shiftIn), qPrintable(what));
                joined += found->toUnicode(part);
            }
            QCOMPARE(joined, decodeText(found, input));
        }
    }
}

// The streaming engine against the whole-text oracle: random texts in several
// encodings, all five ways with random settings, a window of a few bytes so
// that every cut, terminator, separator and match meets its edge. Part files
// byte for byte, records and outcome alike.
void TestSplit::streamMatchesWhole_data()
{
    QTest::addColumn<int>("readAhead");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<bool>("lead");    // a Chinese first line, so that detection is sure
    QTest::addColumn<bool>("invalid"); // bytes no decoder accepts, put anywhere
    QTest::addColumn<int>("way");      // 0: any
    QTest::addColumn<bool>("big");     // texts of a few real windows, markers near their edges
    for (const ReadPath &path : kReadPaths) {
        auto row = [&](const char *name) -> QTestData & {
            return QTest::addRow("%s%s", name, path.name) << path.readAhead;
        };
        row("ASCII") << QByteArray("UTF-8") << false << false << 0 << false;
        row("UTF-8") << QByteArray("UTF-8") << true << false << 0 << false;
        row("UTF-8 with mark") << QByteArray("UTF-8 mark") << true << false << 0 << false;
        row("UTF-8 invalid") << QByteArray("UTF-8") << true << true << 0 << false;
        row("UTF-16LE") << QByteArray("UTF-16LE") << false << false << 0 << false;
        row("UTF-16BE") << QByteArray("UTF-16BE") << true << false << 0 << false;
        row("GB18030") << QByteArray("GB18030") << true << false << 0 << false;
        row("GB18030 invalid") << QByteArray("GB18030") << true << true << 0 << false;
        row("Shift_JIS") << QByteArray("Shift_JIS") << true << true << 0 << false;
        row("EUC-JP") << QByteArray("EUC-JP") << true << true << 0 << false;
        row("Big5") << QByteArray("Big5") << true << true << 0 << false;
        row("UTF-16 without mark") << QByteArray("UTF-16") << false << false << 0 << false;
        row("UTF-16LE invalid") << QByteArray("UTF-16LE") << true << true << 0 << false;
        row("astral by size UTF-8") << QByteArray("UTF-8") << true << false << 2 << false;
        row("astral by count UTF-16BE") << QByteArray("UTF-16BE") << true << false << 1 << false;
        row("expressions ASCII") << QByteArray("UTF-8") << false << false << 5 << false;
        row("expressions UTF-8") << QByteArray("UTF-8") << true << true << 5 << false;
        row("expressions UTF-16LE") << QByteArray("UTF-16LE") << true << false << 5 << false;
        row("long texts") << QByteArray("UTF-8") << true << false << 0 << true;
        row("long texts expressions") << QByteArray("UTF-8") << true << false << 5 << true;
    }
}

void TestSplit::streamMatchesWhole()
{
    QFETCH(QByteArray, encoding);
    QFETCH(bool, lead);
    QFETCH(bool, invalid);
    QFETCH(int, way);
    QFETCH(bool, big);
    QFETCH(int, readAhead);
    const bool utf16 = encoding.startsWith("UTF-16");
    const bool ascii = !lead && encoding == "UTF-8";
    QRandomGenerator random(qHash(QByteArray(QTest::currentDataTag())));

    QStringList pieces { "a", "b", "ab", "x", "|", "\n", "\r\n", "\r", "\n\n\n", "\r\n\r\n", "\n\r", "1", "23" };
    if (!ascii)
        pieces << "中" << "文字" << "第" << "章" << "第1章" << "第23章" << "😀" << "𠀀" << "é" << "\uFEFF";
    if (utf16)
        pieces << QString(QChar(0xD83D)) << QString(QChar(0xDE00));
    QStringList separators { "|", "\n", "ab", "\r\n\r\n", "aba", "x" };
    QStringList patterns { "\\r?\\n", "ab|a", "a.*?b", "x*", "$", "^a", "b$", "(?<=a)b", "(?<![a|])\\n",
                           "\\b", "a\\z", "[ab]+", "a.*b", "\\|", "(?<=b\\n\\n|x\\r\\n).", "(?<=...)[x|]", "(?<=a(?<=\\n.)..).",
                           "(?=ab)", "(?=x)|\\n", "\\Ga", "\\Gb|x", "(?<=\\G.)b", "(a|b|\\n|\\r|1|23)+x", "(?:.|\\n)*?\\|" };
    if (!ascii) {
        separators << "中" << "文字文" << "😀";
        patterns << "第[0-9]+章" << "(?<=章)." << "[😀中]" << "\\d+" << "(?<=😀(?<!文)..)\\n" << "字\\B";
    }
    const QStringList heads { "头\n", "H", "😀", QString(QChar(0xD83D)), QString(QChar(0xDE00)) + "t" };
    const QString leadLine = encoding == "Shift_JIS" || encoding == "EUC-JP" ? kJapaneseSample
        : encoding == "Big5"                                                ? kHantSample
                                                                            : kChineseLead;
    // Bytes that decoding and encoding again would change, and characters
    // beyond the Basic Multilingual Plane.
    QList<QByteArray> hostile { "\x80", "\xFF" };
    if (encoding == "EUC-JP")
        hostile << "\x8F\xB0\xA9" << "\x8F\xA2\xC3";
    else if (encoding == "Shift_JIS")
        hostile << "\xED\x95" << "\x81";
    else if (encoding == "Big5")
        hostile << "\xA2\xCC" << "\xA2\xCE";
    else if (encoding == "GB18030")
        hostile << "\x95\x32\x82\x36" << "\x81\x30";

    QTextCodec *codec = QTextCodec::codecForName(encoding == "UTF-8 mark" ? "UTF-8" : encoding.constData());
    QVERIFY(codec);
    if (big) {
        // Few markers in a long filler, many of them a character or a few from
        // where a window ends; matches from one marker to the next span windows.
        pieces = QStringList { "a", "b", "ab", "1", "23", " " };
        separators = QStringList { "x", "|", "x|" };
        patterns = QStringList { "x", "(?=x)", "(?=x\\|)", "\\Gx|\\|", "\\G[ab1]", "(?<=x)", "x[^|]*\\|",
                                 "x(?:a|b|1|23| )*?\\|", "\\n", "$", "(?<=\\|).", "\\b(?=x)" };
    }
    LogCapture quiet;
    int partsSeen = 0;
    for (int round = 0; round < (big ? 5 : 60); ++round) {
        XCfgTextSplit settings;
        settings.SplitWay = way > 0 ? way : 1 + int(random.bounded(5));
        // Where PCRE2 goes on after a lone surrogate depends on where its search
        // began, so expressions meet only well-formed text here.
        const qsizetype usable = settings.SplitWay == SplitBySeparateRegex && utf16 ? pieces.size() - 2 : pieces.size();
        QString text = lead ? leadLine : QString();
        // Every fourth text long enough for parts of hundreds of characters.
        const int count = 1 + int(random.bounded(round % 4 == 3 ? 400 : 30));
        for (int i = 0; i < count; ++i)
            text += pieces.at(random.bounded(int(usable)));
        if (big) {
            // ASCII past the lead line, so that characters count bytes there.
            const qsizetype leadBytes = leadLine.toUtf8().size();
            while (text.size() < 2 * kWindow + 300000)
                text += pieces.at(random.bounded(int(pieces.size())));
            const QStringList markers { "x", "|", "x|", "\n", "\r\n", "xx" };
            for (int i = 0; i < 12; ++i) {
                const qsizetype edge = (1 + random.bounded(2)) * kWindow - leadBytes + leadLine.size();
                const qsizetype at = i < 8 ? edge - random.bounded(6) : leadLine.size() + random.bounded(int(2 * kWindow));
                text.replace(at, 2, pick(random, markers));
            }
        }
        QByteArray input = codec->fromUnicode(text);
        if (utf16 && (input.startsWith("\xFF\xFE") || input.startsWith("\xFE\xFF")))
            input.remove(0, 2); // the codec's own mark, if it wrote one
        if (encoding == "UTF-16LE")
            input.prepend("\xFF\xFE");
        else if (encoding == "UTF-16BE")
            input.prepend("\xFE\xFF");
        else if (encoding == "UTF-8 mark")
            input.prepend("\xEF\xBB\xBF");
        if (invalid) {
            const qsizetype leadBytes = qMin(codec->fromUnicode(leadLine).size(), input.size());
            for (int i = 0; i < 3; ++i) {
                const qsizetype at = leadBytes + random.bounded(int(input.size() - leadBytes + 1));
                input.insert(at, unicodeFormOf(codec) == UnicodeForm::Utf8 || random.bounded(2) == 0 ? randomBytes(random, 1 + int(random.bounded(2)))
                                                                                   : pick(random, hostile));
            }
        }

        settings.PartNum = 1 + int(random.bounded(8));
        settings.PartSize = QString::number(big ? 200000 + random.bounded(1500000) : 1 + random.bounded(20));
        // Long texts in many-line parts too, which are counted a block at a time.
        settings.PartLine = 1 + int(random.bounded(round % 4 == 3 || big ? 60 : 5));
        settings.PartExpandLineEnd = random.bounded(2) == 0;
        settings.IgnoreEmptyLine = random.bounded(2) == 0;
        settings.SeparateString = pick(random, separators);
        settings.SeparateRegex = pick(random, patterns);
        settings.SeparateStringPlace = int(random.bounded(3));
        settings.PartHeadAddText = random.bounded(3) == 0;
        settings.PartHeadText = pick(random, heads);
        settings.PartTailAddText = random.bounded(3) == 0;
        settings.PartTailText = pick(random, heads);
        settings.File = m_input;
        settings.Path = m_out + QString::number(round);
        QVERIFY(writeFile(m_input, input));

        const WholeTextSplit expected = wholeTextSplit(input, settings);
        // A long text in one real window, too: cuts far into a piece.
        const qsizetype chunk = big || (round % 4 == 3 && random.bounded(2) == 0)
            ? (random.bounded(3) == 0 ? 65536 : kWindow)
            : random.bounded(4) == 0 ? 64 : 1 + random.bounded(8);

        TextSplitTask task;
        task.settings = settings;
        task.setChunkBytes(chunk);
        task.setReadAhead(readAhead);
        QList<FileTaskSign> signs;
        QObject::connect(&task, &FileTask::sign_task, [&](const FileTaskSign &info) {
            if (info.kind != FileTaskSign::TaskProgress)
                signs << info;
        });
        task.run();

        const QString what = QStringLiteral("round %1 way %2 chunk %3 input %4 settings %5 %6 %7 %8")
                                 .arg(round).arg(settings.SplitWay).arg(chunk)
                                 .arg(QString::fromLatin1(input.toHex(' ')), settings.SeparateString,
                                      settings.SeparateRegex)
                                 .arg(settings.SeparateStringPlace).arg(settings.PartSize);
        QList<QByteArray> parts;
        QList<int> kinds;
        for (const FileTaskSign &info : std::as_const(signs)) {
            kinds << info.kind;
            if (info.kind == FileTaskSign::ItemFinished) {
                QCOMPARE(info.target, joinPath(settings.Path, partFileName(settings.File, parts.size() + 1)));
                const bool last = parts.size() == expected.parts.size() - 1;
                QVERIFY2(info.code == (last ? expected.code : 0), qPrintable(what));
                parts << readFile(info.target);
            }
        }
        QList<int> expectedKinds { FileTaskSign::TaskStarted };
        for (qsizetype i = 0; i < expected.parts.size(); ++i)
            expectedKinds << FileTaskSign::ItemStarted << FileTaskSign::ItemFinished;
        expectedKinds << FileTaskSign::TaskFinished;
        auto hex = [](const QList<QByteArray> &list) {
            QStringList all;
            for (const QByteArray &part : list)
                all << QString::fromLatin1(part.toHex(' '));
            return all.join(QStringLiteral(" / "));
        };
        QVERIFY2(kinds == expectedKinds, qPrintable(what + QStringLiteral(" parts %1 expected %2").arg(hex(parts), hex(expected.parts))));
        QVERIFY2(signs.last().code == expected.code && signs.last().message == expected.message, qPrintable(what));
        for (qsizetype i = 0; i < qMin(parts.size(), expected.parts.size()); ++i)
            QVERIFY2(parts.at(i) == expected.parts.at(i),
                     qPrintable(what + QStringLiteral(" part %1: %2 expected %3").arg(i + 1)
                                           .arg(QString::fromLatin1(parts.at(i).toHex(' ')),
                                                QString::fromLatin1(expected.parts.at(i).toHex(' ')))));
        partsSeen += int(parts.size());

        // Every fourth round, the same split with a repeated header, against the oracle's.
        if (round % 4 == 1) {
            SplitOptions options;
            options.repeatHeaderLines = 1 + (round / 4) % 3;
            settings.Path = m_out + QStringLiteral("h") + QString::number(round);
            const WholeTextSplit expectedWithHeader = wholeTextSplit(input, settings, options);
            TextSplitTask headerTask;
            headerTask.settings = settings;
            headerTask.options = options;
            headerTask.setChunkBytes(chunk);
            headerTask.setReadAhead(readAhead);
            QList<QByteArray> headerParts;
            int headerCode = 0;
            QObject::connect(&headerTask, &FileTask::sign_task, [&](const FileTaskSign &info) {
                if (info.kind == FileTaskSign::ItemFinished)
                    headerParts << readFile(info.target);
                if (info.kind == FileTaskSign::TaskFinished)
                    headerCode = info.code;
            });
            headerTask.run();
            const QString withHeader = what + QStringLiteral(" header lines %1").arg(options.repeatHeaderLines);
            QVERIFY2(headerCode == expectedWithHeader.code, qPrintable(withHeader));
            QVERIFY2(headerParts == expectedWithHeader.parts,
                     qPrintable(withHeader + QStringLiteral(" parts %1 expected %2")
                                                 .arg(hex(headerParts), hex(expectedWithHeader.parts))));
            settings.Path = m_out + QString::number(round);
        }

        // Every third round, the preview of the same split measures the same parts.
        if (round % 3 == 0) {
            TextSplitTask previewTask;
            previewTask.settings = settings;
            previewTask.options.measureOnly = true;
            previewTask.setChunkBytes(chunk);
            previewTask.setReadAhead(readAhead);
            QList<FileTaskSign> rows;
            QObject::connect(&previewTask, &FileTask::sign_task, [&](const FileTaskSign &info) {
                if (info.kind == FileTaskSign::ItemFinished || info.kind == FileTaskSign::TaskFinished)
                    rows << info;
            });
            previewTask.run();
            QVERIFY2(rows.size() == expected.parts.size() + 1, qPrintable(what));
            QVERIFY2(rows.last().code == expected.code && rows.last().message == expected.message, qPrintable(what));
            for (qsizetype i = 0; i < expected.parts.size(); ++i) {
                QVERIFY2(rows.at(i).target == signs.at(2 * i + 2).target, qPrintable(what));
                QVERIFY2(rows.at(i).figures.bytes == expected.parts.at(i).size(),
                         qPrintable(what + QStringLiteral(" preview of part %1").arg(i + 1)));
            }
        }
    }
    // Not a run of refusals: most rounds wrote several parts.
    QVERIFY(partsSeen > (big ? 8 : 120));
}

namespace {
// Runs the job with the given read size (0: the engine's own) and options; the
// parts (none for a preview) and the job's outcome.
SplitRun runChunked(const XCfgTextSplit &settings, qsizetype chunk,
                    const std::function<void(TextSplitTask *, const FileTaskSign &)> &onSign = {},
                    const SplitOptions &options = SplitOptions(), int readAhead = TextSplitEngine::ReadAheadByEncoding)
{
    SplitRun run;
    LogCapture quiet;
    TextSplitTask task;
    task.settings = settings;
    task.options = options;
    if (chunk > 0)
        task.setChunkBytes(chunk);
    task.setReadAhead(readAhead);
    QObject::connect(&task, &FileTask::sign_task, [&](const FileTaskSign &info) {
        run.signs << info;
        if (onSign)
            onSign(&task, info);
        if (info.kind == FileTaskSign::ItemFinished && !options.measureOnly)
            run.parts << readFile(info.target);
        if (info.kind == FileTaskSign::TaskFinished) {
            run.code = info.code;
            run.message = info.message;
        }
    });
    task.run();
    return run;
}

QList<qsizetype> sizesOf(const QList<QByteArray> &parts)
{
    QList<qsizetype> sizes;
    for (const QByteArray &part : parts)
        sizes << part.size();
    return sizes;
}
}

// Cases that put a match or a cut exactly where a read window ends, at the real
// window and at a tiny one: the part sizes as stated and as the oracle cuts.
void TestSplit::windowEdges_data()
{
    QTest::addColumn<XCfgTextSplit>("settings");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<qsizetype>("chunk");
    QTest::addColumn<QList<qsizetype>>("sizes");
    QTest::addColumn<int>("readAhead");

    for (const ReadPath &path : kReadPaths)
    for (const qsizetype w : { kWindow, qsizetype(16) }) {
        const QByteArray at = (w == kWindow ? " real" : " tiny") + QByteArray(path.name);
        // An empty match right where the window ends is a cut, not the part's start.
        QTest::newRow("lookahead at the edge" + at)
            << way5("(?=QR)", 0) << QByteArray(w - 1, 'x') + "QR" + QByteArray(100, 'x') + "QRxx" << w
            << QList<qsizetype> { w - 1, 102, 4 } << path.readAhead;
        // A Chinese first line for the detector, then the chapter's start near
        // the edge of the first window past it.
        const QByteArray lead = kChineseLead.toUtf8();
        const qsizetype edge = (lead.size() / w + 1) * w;
        const QByteArray chapter = QStringLiteral("第1章").toUtf8();
        for (const int back : { 6, 4, 1 })
            QTest::newRow("chapter " + QByteArray::number(back) + " before the edge" + at)
                << way5("(?=第[0-9]+章)", 1) << lead + QByteArray(edge - back - lead.size(), 'x') + chapter + "text"
                << w << QList<qsizetype> { edge - back, chapter.size() + 4 } << path.readAhead;
        // "\G" holds where the search began, not where a window begins.
        QTest::newRow("\\G at a window start" + at) << way5("\\Gb", 1) << QByteArray(w, 'a') + "baaa" << w
                                                    << QList<qsizetype> { w + 4 } << path.readAhead;
        QTest::newRow("\\G at the part start" + at) << way5("\\Gb|c", 1) << QByteArray(w, 'a') + "cbaaa" << w
                                                    << QList<qsizetype> { w, 1, 4 } << path.readAhead;
        // Matches far longer than the compiled code's stack of old, over many windows.
        QByteArray letters = "x";
        for (int i = 0; i < 30000; ++i)
            letters += "abcdefghij";
        QTest::newRow("long alternation match" + at) << way5("(a|b|c|d|e|f|g|h|i|j)+END", 1) << letters + "END tail"
                                                     << w << QList<qsizetype> { 1, 300008 } << path.readAhead;
        QTest::newRow("long lazy match" + at) << way5("(.|\\n)*?END", 0) << QByteArray("ab\n").repeated(100000) + "END!"
                                              << w << QList<qsizetype> { 300003, 1 } << path.readAhead;
    }
}

void TestSplit::windowEdges()
{
    QFETCH(XCfgTextSplit, settings);
    QFETCH(QByteArray, input);
    QFETCH(qsizetype, chunk);
    QFETCH(QList<qsizetype>, sizes);
    QFETCH(int, readAhead);

    QVERIFY(writeFile(m_input, input));
    settings.File = m_input;
    settings.Path = m_out;
    const SplitRun run = runChunked(settings, chunk, {}, SplitOptions(), readAhead);
    QCOMPARE(run.message, QString());
    QCOMPARE(run.code, 0);
    QCOMPARE(sizesOf(run.parts), sizes);
    const WholeTextSplit expected = wholeTextSplit(input, settings);
    QCOMPARE(expected.code, 0);
    QVERIFY(run.parts == expected.parts);
}

// A match that spans many windows is searched a few times over in all, not once
// more for every piece read.
void TestSplit::longMatchReadOnce_data()
{
    QTest::addColumn<qsizetype>("chunk");
    QTest::addColumn<int>("length");
    QTest::newRow("real window") << kWindow << int(6 * kWindow);
    QTest::newRow("tiny window") << qsizetype(64) << 200000;
}

void TestSplit::longMatchReadOnce()
{
    QFETCH(qsizetype, chunk);
    QFETCH(int, length);
    const QByteArray input = "head X" + QByteArray(length, 'q') + "Y tail";
    QVERIFY(writeFile(m_input, input));
    TextSplitEngine engine;
    engine.settings = way5("X.*Y", 0);
    engine.settings.File = m_input;
    engine.settings.Path = m_out;
    engine.chunkBytes = chunk;
    LogCapture quiet;
    QCOMPARE(engine.prepare(), 0);
    QCOMPARE(engine.splitBySeparateRegex(), 0);
    engine.finish();
    QCOMPARE(readFile(m_out + QStringLiteral("/in.02.txt")), QByteArray(" tail"));
    QVERIFY2(engine.searchedCodeUnits() < 3 * qint64(input.size()), qPrintable(QString::number(engine.searchedCodeUnits())));
}

// An input written to between the counting pass and the split, or during the
// split, fails the job; the parts written stay.
void TestSplit::inputChanged_data()
{
    QTest::addColumn<XCfgTextSplit>("settings");
    QTest::addColumn<qsizetype>("chunk");
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("partsAtMost");
    QTest::addColumn<int>("readAhead");
    const QList<qsizetype> chunks { kWindow, qsizetype(8) };
    for (const ReadPath &path : { kReadPaths[0], kReadPaths[2] })
    for (const qsizetype chunk : chunks) {
        const QByteArray at = (chunk == kWindow ? " real" : " tiny") + QByteArray(path.name);
        // Text read ahead before the input was cut short still makes its part.
        const int truncated = path.readAhead > 0 ? 2 : 1;
        QTest::newRow("count then append" + at) << way1(2, false) << chunk << "append" << 2 << path.readAhead;
        QTest::newRow("count then truncate" + at) << way1(2, false) << chunk << "truncate" << truncated << path.readAhead;
        QTest::newRow("size then append" + at) << way2("1000000", false) << chunk << "append" << 7 << path.readAhead;
        QTest::newRow("expression then rewrite" + at) << way5("QQQ", 0) << chunk << "rewrite" << 1 << path.readAhead;
    }
}

void TestSplit::inputChanged()
{
    QFETCH(XCfgTextSplit, settings);
    QFETCH(qsizetype, chunk);
    QFETCH(QString, change);
    QFETCH(int, partsAtMost);
    QFETCH(int, readAhead);
    // Three windows' worth at the real size, a few at the tiny one.
    const QByteArray text = chunk == kWindow ? QByteArray("line of text\n").repeated(3 * int(kWindow) / 13)
                                             : QByteArray("line\n").repeated(8);
    QVERIFY(writeFile(m_input, text));
    settings.File = m_input;
    settings.Path = m_out;
    const SplitRun run = runChunked(settings, chunk, [&](TextSplitTask *, const FileTaskSign &info) {
        if (info.kind != FileTaskSign::ItemStarted || !info.target.endsWith(QLatin1String("in.01.txt")))
            return;
        QFile file(m_input);
        if (change == QLatin1String("append")) {
            QVERIFY(file.open(QIODevice::Append));
            file.write(text);
        } else if (change == QLatin1String("truncate")) {
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.resize(0);
        } else {
            // The same size, a later time.
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.write(QByteArray(text.size(), 'z'));
            file.close();
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
        }
    }, SplitOptions(), readAhead);
    QCOMPARE(run.code, -1);
    QCOMPARE(run.message, splittexts::sourceChanged());
    QVERIFY(!run.parts.isEmpty());
    QVERIFY2(run.parts.size() <= partsAtMost, qPrintable(QString::number(run.parts.size())));
    QCOMPARE(QDir(m_out).entryList(QDir::Files).size(), run.parts.size());
}

// A stop asked for while an expression backtracks ends the search and the job
// as a stop, not as a failure after the whole budget; the part it was cutting
// is removed.
void TestSplit::stopDuringSearch()
{
    QVERIFY(writeFile(m_input, QByteArray(4000, 'a') + '!'));
    XCfgTextSplit settings = way5("(a+)+$", 0);
    settings.File = m_input;
    settings.Path = m_out;
    const SplitRun run = runSplit(settings, [](TextSplitTask *task, const FileTaskSign &info) {
        if (info.kind == FileTaskSign::ItemStarted)
            task->requestStop();
    });
    QCOMPARE(run.code, 0);
    QCOMPARE(run.message, QString());
    QCOMPARE(run.parts.size(), 0);
    QCOMPARE(QDir(m_out).entryList(QDir::Files).size(), 0);
}

namespace {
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
void TestSplit::previewMatchesSplit_data()
{
    QTest::addColumn<XCfgTextSplit>("settings");
    QTest::addColumn<QByteArray>("codec"); // of the parts
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<qsizetype>("chunk");

    const QList<std::pair<const char *, XCfgTextSplit>> ways {
        { "parts", way1(5, false) },
        { "size", way2("25", false) },
        { "lines", way3(2, true) },
        { "separator lower", way4("\n\n", 1) },
        { "separator dropped", way4("\n\n", 2) },
        { "regex upper", way5("第[0-9]+章", 0) },
        { "regex lower, head and tail", withHeadTail(way5("第[0-9]+章", 1), "頭\n", "\n尾") },
    };
    for (const auto &[name, settings] : ways) {
        const QByteArray tag(name);
        QTest::newRow(tag + " UTF-8") << settings << QByteArray("UTF-8") << chapters(kChineseLead).toUtf8()
                                      << qsizetype(0);
        QTest::newRow(tag + " UTF-8 tiny reads") << settings << QByteArray("UTF-8")
                                                 << chapters(kChineseLead).toUtf8() << qsizetype(5);
        QTest::newRow(tag + " GB18030") << settings << QByteArray("GB18030")
                                        << QTextCodec::codecForName("GB18030")->fromUnicode(chapters(kChineseLead))
                                        << qsizetype(7);
        QTest::newRow(tag + " UTF-16LE") << settings << QByteArray("UTF-16LE") << utf16le(chapters(kChineseLead))
                                         << qsizetype(6);
        QTest::newRow(tag + " ISO-2022-JP") << settings << QByteArray("ISO-2022-JP")
                                            << QTextCodec::codecForName("ISO-2022-JP")->fromUnicode(chapters(kJapaneseSample))
                                            << qsizetype(0);
    }
}

void TestSplit::previewMatchesSplit()
{
    QFETCH(XCfgTextSplit, settings);
    QFETCH(QByteArray, codec);
    QFETCH(QByteArray, input);
    QFETCH(qsizetype, chunk);
    QTextCodec *partCodec = QTextCodec::codecForName(codec);
    QVERIFY(partCodec);
    QVERIFY(writeFile(m_input, input));
    settings.File = m_input;
    settings.Path = m_out;

    SplitOptions preview;
    preview.measureOnly = true;
    const SplitRun measured = runChunked(settings, chunk, {}, preview);
    QCOMPARE(measured.code, 0);
    QVERIFY2(!QFileInfo::exists(m_out), "a preview creates nothing");
    const SplitRun written = runChunked(settings, chunk, {}, SplitOptions());
    QCOMPARE(written.code, 0);

    const QList<FileTaskSign> rows = finishedItems(measured);
    const QList<FileTaskSign> files = finishedItems(written);
    QVERIFY(files.size() >= 3);
    QCOMPARE(rows.size(), files.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const PartFigures &row = rows.at(i).figures;
        const QString what = QStringLiteral("part %1").arg(i + 1);
        QVERIFY2(!files.at(i).figures.isSet(), qPrintable(what));
        QCOMPARE(rows.at(i).target, files.at(i).target);
        const QByteArray bytes = written.parts.at(i);
        QCOMPARE(row.bytes, qint64(bytes.size()));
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
        const QString line = text.left(text.indexOf(lineEnd) < 0 ? text.size() : text.indexOf(lineEnd));
        const QString shown = line.size() > PartFigures::FirstLineUnits
            ? line.left(PartFigures::FirstLineUnits) + QChar(0x2026)
            : line;
        QCOMPARE(row.shownLine(), shown);
    }
}

// The input's first lines again after the head text of every later part, as
// bytes of the input; the ways count from after them.
void TestSplit::repeatHeader_data()
{
    QTest::addColumn<XCfgTextSplit>("settings");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<QByteArray>>("parts");
    QTest::addColumn<QStringList>("firstLines"); // of the preview; empty: not checked

    // A CSV header with quoted fields, doubled quotes and CR LF.
    const QByteArray header = "\"id\",\"name \"\"quoted\"\"\",\"note\"\r\n";
    const QByteArray csv = header + "1,a,x\r\n2,b,y\r\n3,c,z\r\n4,d,w\r\n5,e,v\r\n";
    QTest::newRow("lines") << way3(2, false) << 1 << csv
                           << QList<QByteArray> { header + "1,a,x\r\n2,b,y\r\n", header + "3,c,z\r\n4,d,w\r\n",
                                                  header + "5,e,v\r\n" }
                           << QStringList { "1,a,x", "3,c,z", "5,e,v" };
    QTest::newRow("parts share the rest") << way1(2, true) << 1 << csv
                                          << QList<QByteArray> { header + "1,a,x\r\n2,b,y\r\n3,c,z\r\n",
                                                                 header + "4,d,w\r\n5,e,v\r\n" } << QStringList();
    QTest::newRow("size counts after the header") << way2("14", false) << 1 << csv
                                                  << QList<QByteArray> { header + "1,a,x\r\n2,b,y\r\n",
                                                                         header + "3,c,z\r\n4,d,w\r\n",
                                                                         header + "5,e,v\r\n" } << QStringList();
    QTest::newRow("head text first") << withHeadTail(way3(3, false), "H\n", "T") << 1 << csv
                                     << QList<QByteArray> { "H\n" + header + "1,a,x\r\n2,b,y\r\n3,c,z\r\nT",
                                                            "H\n" + header + "4,d,w\r\n5,e,v\r\nT" } << QStringList();
    QTest::newRow("separator in the header is no cut") << way4(",", 2) << 1 << QByteArray("a,b\nc,d,e")
                                                       << QList<QByteArray> { "a,b\nc", "a,b\nd", "a,b\ne" } << QStringList();
    QTest::newRow("regex, header of two lines") << way5("\\n(?=#)", 1) << 2 << QByteArray("h1\nh2\nx\n#a\n#b")
                                                << QList<QByteArray> { "h1\nh2\nx", "h1\nh2\n\n#a", "h1\nh2\n\n#b" } << QStringList();
    QTest::newRow("text shorter than the header") << way3(1, false) << 3 << QByteArray("a\nb")
                                                  << QList<QByteArray> { "a\nb" } << QStringList();
    const QString chinese = QStringLiteral("编号,名称\r\n") + kChineseLead + QStringLiteral("第二行\r\n第三行\r\n");
    QTest::newRow("UTF-16LE") << way3(1, false) << 1 << utf16le(chinese) << QList<QByteArray>() << QStringList();
    QTest::newRow("GB18030") << way3(2, false) << 1 << QTextCodec::codecForName("GB18030")->fromUnicode(chinese)
                             << QList<QByteArray>() << QStringList();
    QTest::newRow("ISO-2022-JP") << way3(1, false) << 1
                                 << QTextCodec::codecForName("ISO-2022-JP")->fromUnicode(
                                        QStringLiteral("番号,名前\n") + kJapaneseSample)
                                 << QList<QByteArray>() << QStringList();
}

void TestSplit::repeatHeader()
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
        const QList<FileTaskSign> rows = finishedItems(runChunked(settings, chunk, {}, preview));
        QCOMPARE(rows.size(), expected.parts.size());
        QStringList shown;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows.at(i).figures.bytes, qint64(expected.parts.at(i).size()));
            shown << rows.at(i).figures.shownLine();
        }
        // The first line is the part's own, never the header.
        if (!firstLines.isEmpty())
            QCOMPARE(shown, firstLines);
    }
}

void TestSplit::titles_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::newRow("chapter") << QStringLiteral("第3章 重逢") << QStringLiteral("第3章 重逢");
    QTest::newRow("forbidden characters") << QStringLiteral("a\\b/c:d*e?f\"g<h>i|j") << QStringLiteral("a_b_c_d_e_f_g_h_i_j");
    QTest::newRow("control characters") << QStringLiteral("a\tb\x01" "c\x7F") << QStringLiteral("a_b_c_");
    QTest::newRow("dots and spaces at the ends") << QStringLiteral(" .第1章. 　") << QStringLiteral("第1章");
    QTest::newRow("cut at 80") << QString(100, QChar(0x7AE0)) << QString(80, QChar(0x7AE0));
    QTest::newRow("never half a pair") << QString(79, QLatin1Char('a')) + QStringLiteral("😀b")
                                       << QString(79, QLatin1Char('a'));
    QTest::newRow("nothing left") << QStringLiteral(" ... ") << QString();
}

void TestSplit::titles()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QCOMPARE(partTitle(text), title);
    QCOMPARE(partFileName(QStringLiteral("/d/novel.txt"), 3, title),
             title.isEmpty() ? QStringLiteral("novel.003.txt") : QStringLiteral("novel.003.%1.txt").arg(title));
    QCOMPARE(partFileName(QStringLiteral("notes"), 1234, title),
             title.isEmpty() ? QStringLiteral("notes.1234") : QStringLiteral("notes.1234.%1").arg(title));
}

// Parts of ways 4 and 5 named after the text that opens them; the preview names
// them alike; the other ways keep their plain names.
void TestSplit::namesFromMatch_data()
{
    QTest::addColumn<XCfgTextSplit>("settings");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    const QString novel = QStringLiteral("前言\n第1章 起\n甲\n第2章 承\n乙\n");
    QTest::newRow("match, lower") << way5("第[0-9]+章", 1) << novel
                                  << QStringList { "in.001.前言.txt", "in.002.第1章 起.txt", "in.003.第2章 承.txt" };
    QTest::newRow("match across lines, lower") << way5("\\n\\n(?=第)", 1) << QStringLiteral("序\n\n第1章 甲\n\n第2章 乙")
                                               << QStringList { "in.001.序.txt", "in.002.第1章 甲.txt", "in.003.第2章 乙.txt" };
    QTest::newRow("regex, upper: first line") << way5("\\n(?=第)", 0) << novel
                                              << QStringList { "in.001.前言.txt", "in.002.第1章 起.txt",
                                                               "in.003.第2章 承.txt" };
    QTest::newRow("separator dropped, same titles") << way4("--\n", 2) << QStringLiteral("\n\n  a?b\n--\na?b\n--\n")
                                                    << QStringList { "in.001.a_b.txt", "in.002.a_b.txt", "in.003.txt" };
    QTest::newRow("other ways keep their names") << way3(3, false) << novel
                                                 << QStringList { "in.01.txt", "in.02.txt" };
}

void TestSplit::namesFromMatch()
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
        QDir(m_out).removeRecursively();
        QStringList previewed;
        for (const FileTaskSign &row : finishedItems(runChunked(settings, chunk, {}, preview)))
            previewed << QFileInfo(row.target).fileName();
        QCOMPARE(previewed, names);
        const SplitRun run = runChunked(settings, chunk, {}, options);
        QCOMPARE(run.code, 0);
        QCOMPARE(QDir(m_out).entryList(QDir::Files, QDir::Name), names);
        // The names change, the parts do not.
        QCOMPARE(run.parts, wholeTextSplit(text.toUtf8(), settings).parts);
    }
}

QTEST_GUILESS_MAIN(TestSplit)
#include "tst_split.moc"
