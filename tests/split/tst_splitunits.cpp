// The path and size helpers and the line-end searches on their own.
#include "splitfixtures.h"
#include "randombytes.h"

#include "split/splitpaths.h"
#include "split/splitways.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The path helpers under test, each called with a row's two texts: the second
// is unused by the helpers of one path, and a part number for partFileName.
struct PathHelper
{
    // A plain function pointer is enough because the lambdas below capture nothing, so a row can
    // carry the helper itself.
    QString (*call)(const QString &a, const QString &b);
};

const PathHelper kTrimChars { [](const QString &a, const QString &b) { return trimChars(a, b); } };
const PathHelper kFileNameOf { [](const QString &a, const QString &) { return fileNameOf(a); } };
const PathHelper kBaseNameOf { [](const QString &a, const QString &) { return baseNameOf(a); } };
const PathHelper kSuffixOf { [](const QString &a, const QString &) { return suffixOf(a); } };
const PathHelper kJoinPath { [](const QString &a, const QString &b) { return joinPath(a, b); } };
// The part number arrives as decimal text and toLongLong() gives 0 for text that is no number, so
// rows for this helper must hold digits in the second column.
const PathHelper kPartFileName { [](const QString &a, const QString &b) { return partFileName(a, b.toLongLong()); } };
// The folder is fixed here, so a row gives only the source path and the part number. Its doubled
// slash also checks the joining: source /data/archive.tar.gz with 7 must give
// /out/archive.tar.07.gz.
const PathHelper kPartPath { [](const QString &a, const QString &b) { return PartPaths(QStringLiteral("/out//"), a).path(b.toLongLong()); } };

} // namespace

// Needed before the struct can be a QTest column. The macro specialises a Qt template, so it has
// to stand at global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(PathHelper)

class TestSplitUnits : public QObject
{
    Q_OBJECT

private slots:
    // QTest finds these slots by name: init() runs before every row of every test, and a slot
    // ending in _data fills the rows for the slot of the same name without that ending. Renaming
    // one of a pair breaks the link.
    void init();
    void paths_data();
    void paths();
    void ceilDivision_data();
    void ceilDivision();
    void lineSearch_data();
    void lineSearch();
    void terminatorScan_data();
    void terminatorScan();
    void lineEndSkip_data();
    void lineEndSkip();

private:
    QScopedPointer<QTemporaryDir> m_dir;
    QString m_input;
    QString m_out;
};

void TestSplitUnits::init()
{
    // Resetting the pointer deletes the previous QTemporaryDir, which removes its folder from
    // disk, so no row sees files of an earlier one.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_input = m_dir->filePath(QStringLiteral("in.txt"));
    m_out = m_dir->filePath(QStringLiteral("out"));
}


void TestSplitUnits::paths_data()
{
    // The values streamed into a row must follow the order and types of these columns.
    QTest::addColumn<PathHelper>("helper");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("expected");

    // Only the ends are trimmed: the slash between a and b is in the set too, but stays.
    QTest::newRow("trimChars") << kTrimChars << "/\\a/b\\/" << "/\\" << "a/b";
    QTest::newRow("trimChars none") << kTrimChars << "xay" << "b" << "xay";
    QTest::newRow("fileNameOf windows") << kFileNameOf << "C:\\data\\novel.txt" << "" << "novel.txt";
    QTest::newRow("fileNameOf unix") << kFileNameOf << "/data/novel.txt" << "" << "novel.txt";
    QTest::newRow("fileNameOf trailing") << kFileNameOf << "/data/dir/" << "" << "dir";
    QTest::newRow("fileNameOf bare") << kFileNameOf << "novel.txt" << "" << "novel.txt";
    QTest::newRow("baseNameOf") << kBaseNameOf << "archive.tar.gz" << "" << "archive.tar";
    // Without a dot the base name is empty, not the whole name; a dot in first place gives the
    // same result in the next row.
    QTest::newRow("baseNameOf no dot") << kBaseNameOf << "README" << "" << "";
    QTest::newRow("baseNameOf leading dot") << kBaseNameOf << ".profile" << "" << "";
    QTest::newRow("suffixOf") << kSuffixOf << "C:\\data\\novel.txt" << "" << "txt";
    // suffixOf takes what follows the last dot of the whole text, folders included, hence 2/notes.
    // A caller wanting a file's suffix has to cut the folder off first; partFileName must not be
    // misled this way, as its dotted folder row shows.
    QTest::newRow("suffixOf dotted folder") << kSuffixOf << "/vol.2/notes" << "" << "2/notes";
    QTest::newRow("suffixOf leading dot only") << kSuffixOf << ".profile" << "" << "";
    QTest::newRow("joinPath") << kJoinPath << "/out" << "a.01.txt" << "/out/a.01.txt";
    QTest::newRow("joinPath trailing slashes") << kJoinPath << "/out//" << "//a.01.txt" << "/out/a.01.txt";
    // Backslashes at the seam are dropped like slashes, and the joint is always written as a
    // forward slash.
    QTest::newRow("joinPath trailing backslash") << kJoinPath << "out\\" << "\\a.01.txt" << "out/a.01.txt";
    // The number is padded to two digits and goes before the last suffix; 100 is wider than the
    // padding and is written in full.
    QTest::newRow("part 1") << kPartFileName << "/data/novel.txt" << "1" << "novel.01.txt";
    QTest::newRow("part 100") << kPartFileName << "/data/novel.txt" << "100" << "novel.100.txt";
    QTest::newRow("part tar.gz") << kPartFileName << "/data/archive.tar.gz" << "2" << "archive.tar.02.gz";
    QTest::newRow("part README") << kPartFileName << "/data/README" << "1" << "README.01";
    QTest::newRow("part README 100") << kPartFileName << "/data/README" << "100" << "README.100";
    QTest::newRow("part LICENSE, windows path") << kPartFileName << "C:\\data\\LICENSE" << "2" << "LICENSE.02";
    // A leading dot belongs to the name and starts no suffix, so the number goes at the end.
    QTest::newRow("part .profile") << kPartFileName << "/home/u/.profile" << "1" << ".profile.01";
    QTest::newRow("part dotted folder") << kPartFileName << "/vol.2/notes" << "1" << "notes.01";
    // A trailing dot does count as the start of an empty suffix: the number goes before it and the
    // dot is kept.
    QTest::newRow("part trailing dot") << kPartFileName << "/data/notes." << "1" << "notes.01.";
    QTest::newRow("part windows path") << kPartFileName << "C:\\data\\novel.txt" << "3" << "novel.03.txt";
    QTest::newRow("part path") << kPartPath << "/data/archive.tar.gz" << "7" << "/out/archive.tar.07.gz";
    QTest::newRow("part path, no dot") << kPartPath << "C:\\data\\LICENSE" << "100" << "/out/LICENSE.100";
}

void TestSplitUnits::paths()
{
    QFETCH(PathHelper, helper);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, expected);
    QCOMPARE(helper.call(a, b), expected);
}

void TestSplitUnits::ceilDivision_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("parts");
    QTest::addColumn<qint64>("result");
    // The casts matter: QTest requires the streamed type to be the column's own, and a bare 10
    // would be an int.
    QTest::newRow("10/4") << qint64(10) << 4 << qint64(3);
    QTest::newRow("9/4") << qint64(9) << 4 << qint64(3);
    QTest::newRow("3/5") << qint64(3) << 5 << qint64(1);
    // The result is at least 1. wholeTextSplit reaches a zero total when the repeated header takes
    // up the whole text.
    QTest::newRow("0 total") << qint64(0) << 5 << qint64(1);
    // A part count of zero must give 1 instead of dividing by it.
    QTest::newRow("0 parts") << qint64(10) << 0 << qint64(1);
    QTest::newRow("beyond 32 bits") << qint64(5000000000) << 2 << qint64(2500000000);
}

void TestSplitUnits::ceilDivision()
{
    QFETCH(qint64, total);
    QFETCH(int, parts);
    QFETCH(qint64, result);
    QCOMPARE(ceilDiv(total, parts), result);
}

void TestSplitUnits::lineSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("lineEnd");
    QTest::addColumn<int>("nextLineStart");
    QTest::newRow("LF") << "ab\ncd" << 0 << 2 << 3;
    // For a CR LF pair the line end is the place of the LF, 3 here, so that adding one gives the
    // next line's start.
    QTest::newRow("CRLF") << "ab\r\ncd" << 0 << 3 << 4;
    QTest::newRow("CR") << "ab\rcd" << 0 << 2 << 3;
    // The two searches part here: the line ends at 2, with the first CR LF, while the next line
    // start passes the whole run and lands on b at 5.
    QTest::newRow("run of mixed") << "a\r\n\n\rb" << 0 << 2 << 5;
    QTest::newRow("none") << "abc" << 0 << -1 << -1;
    // A line end is found at 2, but no text follows it, so there is no next line start.
    QTest::newRow("terminator at end") << "ab\n" << 0 << 2 << -1;
    // The search includes the start position itself.
    QTest::newRow("from terminator") << "a\nb" << 1 << 1 << 2;
    QTest::newRow("start at end") << "ab" << 2 << -1 << -1;
}

void TestSplitUnits::lineSearch()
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
void TestSplitUnits::terminatorScan_data()
{
    QTest::addColumn<char>("terminator");
    QTest::newRow("LF") << '\n';
    QTest::newRow("CR") << '\r';
}

void TestSplitUnits::terminatorScan()
{
    QFETCH(char, terminator);
    for (int length = 0; length <= 140; ++length) {
        // The byte after the end is a terminator that must not be found.
        QByteArray bytes(length + 1, 'a');
        // Both views stop one short of this byte, so a scan that reads too far returns length
        // instead of -1.
        bytes[length] = terminator;
        const QByteArrayView ascii = QByteArrayView(bytes).first(length);
        QString text = QString::fromLatin1(bytes);
        const QStringView units = QStringView(text).first(length);
        QCOMPARE(findTerminator(ascii), qsizetype(-1));
        QCOMPARE(findTerminator(units), qsizetype(-1));
        for (int at = 0; at < length; ++at) {
            // The views see this write because nothing else shares the buffers. A copy of bytes or
            // text held here would make the write detach, leaving the views on the old data.
            bytes[at] = terminator;
            text[at] = QLatin1Char(terminator);
            if (findTerminator(ascii) != at || findTerminator(units) != at)
                QFAIL(qPrintable(QStringLiteral("length %1, at %2: bytes %3, text %4")
                                     .arg(length).arg(at).arg(findTerminator(ascii)).arg(findTerminator(units))));
            // Put back so that the next place tried holds the only terminator before the end.
            bytes[at] = 'a';
            text[at] = QLatin1Char('a');
        }
    }
}

// Counting line ends a block at a time and then searching on line by line
// ends every line where searching line by line from the start does: CR LF
// pairs and runs of terminators across the blocks' edges included.
void TestSplitUnits::lineEndSkip_data()
{
    QTest::addColumn<bool>("ignoreEmpty");
    QTest::newRow("line ends") << false;
    QTest::newRow("line starts, empty lines ignored") << true;
}

void TestSplitUnits::lineEndSkip()
{
    QFETCH(bool, ignoreEmpty);
    // Fixed seeds give the same texts on every run, so a failure can be repeated.
    QRandomGenerator random(ignoreEmpty ? 17 : 71);
    // All pieces are ASCII, so a byte position and a text position are the same number.
    // Neighbouring pieces also form new runs: "\r" followed by "\n" becomes a CR LF pair.
    const QList<QByteArray> pieces { "a", "bc", "\n", "\r", "\r\n", "\n\r", "\n\n", "\r\r", "defghijklmnop" };
    // From `from`, `lines` lines on, searched line by line.
    const auto byLines = [&](const QString &text, qsizetype from, qint64 lines) {
        // Returns where the asked number of lines ends, or the text's size if it runs out. For
        // "a\n\nbc" and 2 lines, plain line ends give 3; with empty lines ignored, the first step
        // reaches 3 and the second finds nothing, giving 5.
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
        // The limit is drawn anew before each piece. It is at least 1, so a text is never empty,
        // and at most 399, so with a last piece of 13 letters it stays within 411 bytes.
        while (bytes.size() < random.bounded(1, 400))
            bytes += pick(random, pieces);
        const QString text = QString::fromLatin1(bytes);
        // The count of 1000 is more than the line ends any of these texts can hold, so it covers
        // running off the end.
        for (qint64 lines : { 1, 2, 5, 16, 17, 20, 40, 100, 1000 }) {
            qint64 left = lines;
            const qsizetype passed = skipLineEnds(bytes, &left, ignoreEmpty);
            // At least one line must be left over, so the line by line search always makes the
            // final step. Resuming at passed with left lines to go has to end where counting all
            // of them from 0 does.
            if (left < 1 || left > lines || passed > bytes.size() || byLines(text, passed, left) != byLines(text, 0, lines))
                QFAIL(qPrintable(QStringLiteral("%1 lines of %2: passed %3 with %4 left")
                                     .arg(lines).arg(QString::fromLatin1(bytes.toHex(' '))).arg(passed).arg(left)));
        }
    }
}


// Supplies a main() with no GUI application. The moc include after it is needed because the
// Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestSplitUnits)
#include "tst_splitunits.moc"
