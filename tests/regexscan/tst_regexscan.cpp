#include "logcapture.h"
#include "testfiles.h"

#include "settings/splitchoices.h"
#include "split/splittexts.h"
#include "split/textsplitengine.h"
#include "split/utf8regexsearch.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// The expression search over texts many windows long: the work it hands to
// PCRE2 against the text's length, and the limit on what one match may span;
// and the search in UTF-8 bytes against the one in UTF-16 text.
class TestRegexScan : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void workFollowsText_data();
    void workFollowsText();
    void longMatchLimit_data();
    void longMatchLimit();
    void utf8CountFollowsText_data();
    void utf8CountFollowsText();
    void utf8SearchFindsTheSame_data();
    void utf8SearchFindsTheSame();

private:
    static constexpr int NotPrepared = -100;
    int splitInput(TextSplitEngine &engine, const XCfgTextSplit &settings, qsizetype chunk);

    QScopedPointer<QTemporaryDir> m_dir;
    QString m_input;
    QString m_out;
};

namespace {
// Log lines of 40 to 120 characters, every one starting "2024-", with levels
// and words as a real log has them; `rare` lines carry "timeoutXYZ".
QByteArray logText(int lines, int rare)
{
    const char *const levels[] = { "INFO ", "DEBUG", "WARN ", "ERROR" };
    const char *const words[] = { "request", "timeout", "cache", "miss", "error", "retry", "closed", "rows" };
    QRandomGenerator random(7);
    QByteArray text;
    for (int i = 0; i < lines; ++i) {
        QByteArray line = "2024-03-01 12:00:" + QByteArray::number(i % 60) + ' ' + levels[random.bounded(4)] + ' ';
        const int length = 40 + int(random.bounded(80));
        while (line.size() < length)
            line += QByteArray(words[random.bounded(8)]) + ' ';
        if (rare > 0 && i % (lines / rare) == lines / rare / 2)
            line += "ERROR timeoutXYZ";
        text += line + '\n';
    }
    return text;
}

XCfgTextSplit byExpression(const QString &pattern)
{
    XCfgTextSplit s;
    s.SplitWay = SplitBySeparateRegex;
    s.SeparateRegex = pattern;
    s.SeparateStringPlace = SeparatorInUpperPart;
    return s;
}
}

void TestRegexScan::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_input = m_dir->filePath(QStringLiteral("in.txt"));
    m_out = m_dir->filePath(QStringLiteral("out"));
}

// The input split by the settings' expression into the output folder, `chunk`
// bytes read at a time: the split's code.
int TestRegexScan::splitInput(TextSplitEngine &engine, const XCfgTextSplit &settings, qsizetype chunk)
{
    engine.settings = settings;
    engine.settings.File = m_input;
    engine.settings.Path = m_out;
    engine.chunkBytes = chunk;
    LogCapture quiet;
    if (engine.prepare() != 0)
        return NotPrepared;
    const int code = engine.splitBySeparateRegex();
    engine.finish();
    return code;
}

void TestRegexScan::workFollowsText_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("rare");     // lines that match
    QTest::addColumn<int>("parts");
    QTest::addColumn<double>("factor"); // code units handed to PCRE2 per unit of text, at most

    // Text that no match can start in is searched once.
    QTest::newRow("no match") << "QQQ" << 0 << 1 << 1.05;
    QTest::newRow("no match, line by line") << "(?-s)ERROR.*timeoutXYZ" << 0 << 1 << 1.05;
    QTest::newRow("line-anchored, no match") << "(?m-s)^2024.*XYZEND$" << 0 << 1 << 1.05;
    QTest::newRow("rare match") << "timeoutXYZ" << 5 << 6 << 1.05;
    QTest::newRow("rare match, line by line") << "(?-s)ERROR.*timeoutXYZ" << 5 << 6 << 1.05;
    QTest::newRow("line-anchored, rare match") << "(?m)^2024[^\\n]*timeoutXYZ$" << 5 << 6 << 1.05;
    // A match that may span the whole text is held, and searched again only
    // as its window doubles.
    QTest::newRow("possible match across lines") << "ERROR.*timeoutXYZ" << 0 << 1 << 3.0;
    QTest::newRow("line-anchored, across lines") << "(?m)^2024.*XYZEND$" << 0 << 1 << 3.0;
}

void TestRegexScan::workFollowsText()
{
    QFETCH(QString, pattern);
    QFETCH(int, rare);
    QFETCH(int, parts);
    QFETCH(double, factor);

    const QByteArray input = logText(20000, rare); // about 1.6 MB: hundreds of windows
    QVERIFY(writeFile(m_input, input));
    TextSplitEngine engine;
    QCOMPARE(splitInput(engine, byExpression(pattern), 4096), 0);
    QCOMPARE(QDir(m_out).entryList(QDir::Files).size(), parts);
    const qint64 searched = engine.searchedCodeUnits();
    QVERIFY2(searched >= input.size() && searched <= factor * double(input.size()),
             qPrintable(QStringLiteral("%1 units searched for %2").arg(searched).arg(input.size())));
    // Held undecoded, the text's positions are counted about once.
    QVERIFY(engine.searchedUtf8Bytes() == searched);
    QVERIFY2(engine.countedUtf8Bytes() <= 1.1 * double(input.size()),
             qPrintable(QStringLiteral("%1 bytes counted for %2").arg(engine.countedUtf8Bytes()).arg(input.size())));
}

void TestRegexScan::longMatchLimit_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<qint64>("maxMatch");
    QTest::addColumn<qint64>("failsAt"); // where the long match begins; -1: the split succeeds
    QTest::addColumn<qsizetype>("chunk");

    const QByteArray filler(5000, 'q');
    QTest::newRow("match within the limit") << "X.*Y" << "head X" + filler + "Y tail" << qint64(6000) << qint64(-1) << qsizetype(64);
    QTest::newRow("match past the limit") << "X.*Y" << "head X" + filler + "Y tail" << qint64(4000) << qint64(5) << qsizetype(64);
    QTest::newRow("possible match never ends") << "(?s)a.*b" << "cc" + QByteArray(8000, 'a') << qint64(1000)
                                               << qint64(2) << qsizetype(64);
    QTest::newRow("whole match in one window past the limit") << "X[^Y]*Y" << "head X" + filler + "Y tail"
                                                              << qint64(4000) << qint64(5) << qsizetype(65536);
    QTest::newRow("a later start past the limit") << "X[^Y]*Y" << "X" + QByteArray(100, 'q') + "\nY.X" + filler
                                                  << qint64(1000) << qint64(104) << qsizetype(64);
}

// Past the limit the split fails, naming the expression and where the match
// began, and leaves no part without the rest of its text.
void TestRegexScan::longMatchLimit()
{
    QFETCH(QString, pattern);
    QFETCH(QByteArray, input);
    QFETCH(qint64, maxMatch);
    QFETCH(qint64, failsAt);
    QFETCH(qsizetype, chunk);

    QVERIFY(writeFile(m_input, input));
    TextSplitEngine engine;
    engine.options.maxMatch = maxMatch;
    const int code = splitInput(engine, byExpression(pattern), chunk);
    QVERIFY(code != NotPrepared);
    const QStringList files = QDir(m_out).entryList(QDir::Files);
    if (failsAt < 0) {
        QCOMPARE(code, 0);
        QByteArray joined;
        for (const QString &file : files)
            joined += readFile(m_out + QLatin1Char('/') + file);
        QCOMPARE(joined, input);
        return;
    }
    QCOMPARE(code, -1);
    QCOMPARE(engine.resultMessage(), splittexts::matchTooLong(pattern, failsAt, maxMatch));
    QVERIFY(engine.resultMessage().contains(pattern));
    QVERIFY(engine.resultMessage().contains(QString::number(failsAt + 1)));
    // Parts before the one being cut are whole; that one is gone.
    QByteArray joined;
    for (const QString &file : files)
        joined += readFile(m_out + QLatin1Char('/') + file);
    QVERIFY(input.startsWith(joined));
    QVERIFY(joined.size() <= failsAt);
}

QTEST_GUILESS_MAIN(TestRegexScan)
#include "tst_regexscan.moc"

void TestRegexScan::utf8CountFollowsText_data()
{
    QTest::addColumn<qsizetype>("chunk");
    QTest::newRow("real window") << qsizetype(1 << 20);
    QTest::newRow("small window") << qsizetype(4096);
}

// Many short parts cut in UTF-8 held undecoded: the positions of cuts and
// matches are counted from the ones before, not from the window's start.
void TestRegexScan::utf8CountFollowsText()
{
    QFETCH(qsizetype, chunk);
    QByteArray input = QStringLiteral("序\n").toUtf8();
    for (int i = 1; i <= 3000; ++i)
        input += QStringLiteral("第%1章 😀\n").arg(i).toUtf8() + QStringLiteral("正文字").repeated(40).toUtf8() + "\n";
    QVERIFY(writeFile(m_input, input));
    TextSplitEngine engine;
    XCfgTextSplit settings = byExpression(QStringLiteral("第[0-9]+章"));
    settings.SeparateStringPlace = SeparatorInLowerPart;
    QCOMPARE(splitInput(engine, settings, chunk), 0);
    QCOMPARE(QDir(m_out).entryList(QDir::Files).size(), 3001);
    QVERIFY(engine.searchedUtf8Bytes() >= input.size());
    QVERIFY2(engine.countedUtf8Bytes() <= 2 * input.size(),
             qPrintable(QStringLiteral("%1 bytes counted for %2").arg(engine.countedUtf8Bytes()).arg(input.size())));
}

void TestRegexScan::utf8SearchFindsTheSame_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("inUtf8"); // the expression can be searched in its bytes

    QTest::newRow("chapter heading") << "第[0-9]+章" << "序\n第1章文第23章x第章" << true;
    QTest::newRow("look-behind past a pair") << "(?<=😀)." << "a😀b😀😀c😀" << true;
    QTest::newRow("negative look-behind") << "(?<![a😀])b" << "bab😀bcb" << true;
    QTest::newRow("word boundaries in scripts") << "\\b\\w+\\b" << "中文 abc é1 😀x" << true;
    QTest::newRow("caseless beyond ASCII") << "(?i)straße|été" << "STRASSE ÉTÉ Straße éTé" << true;
    QTest::newRow("full-width digits") << "\\d+" << "第１２章 34 ٣" << true;
    QTest::newRow("end of text") << "b$|\\z" << "abab" << true;
    QTest::newRow("empty matches") << "x*" << "axx😀b" << true;
    QTest::newRow("any character") << "a.b" << "a😀b a中b a\nb" << true;
    QTest::newRow("grapheme clusters") << "\\X" << QStringLiteral("e\u0301😀\r\nx") << true;
    QTest::newRow("line starts") << "(?m)^第" << "x\n第\r\n第" << true;
    QTest::newRow("match start kept out") << "a\\Kb" << "aab😀ab" << true;
    QTest::newRow("a literal U+FFFD") << "\\x{FFFD}." << QStringLiteral("a\uFFFDb\uFFFD") << true;
    QTest::newRow("one code unit") << "a\\C" << "a😀" << false;
}

// Every window of the text (from its start or from its second character, to
// every character's end, the text's end or not) and every start in it: the
// same result, at the same positions, whether the text is searched in UTF-16
// or as UTF-8.
void TestRegexScan::utf8SearchFindsTheSame()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, inUtf8);

    RegexSearch wide;
    QCOMPARE(wide.compile(pattern), 0);
    Utf8RegexSearch narrow;
    QCOMPARE(narrow.compile(pattern), inUtf8);
    if (!inUtf8)
        return;
    // Character starts in UTF-16 and in UTF-8.
    QList<qsizetype> units { 0 };
    QList<qsizetype> bytes { 0 };
    for (qsizetype i = 0; i < text.size(); i += text.at(i).isHighSurrogate() ? 2 : 1) {
        const qsizetype next = i + (text.at(i).isHighSurrogate() ? 2 : 1);
        units << next;
        bytes << bytes.last() + text.mid(i, next - i).toUtf8().size();
    }
    const QByteArray utf8 = text.toUtf8();
    const auto unitOf = [&](qsizetype byte) { return units.at(bytes.indexOf(byte)); };
    for (int begin = 0; begin < qMin<int>(2, units.size()); ++begin) {
        for (int end = begin; end < units.size(); ++end) {
            const bool textEnd = end == units.size() - 1;
            const QStringView view = QStringView(text).sliced(units.at(begin), units.at(end) - units.at(begin));
            const QByteArrayView window = QByteArrayView(utf8).sliced(bytes.at(begin), bytes.at(end) - bytes.at(begin));
            for (int from = begin; from <= end; ++from) {
                qsizetype wideStart = -1, wideLength = -1, narrowStart = -1, narrowLength = -1;
                const qsizetype fromUnit = units.at(from) - units.at(begin);
                const RegexSearch::Result expected =
                    wide.findIn(view, fromUnit, fromUnit, begin == 0, textEnd, &wideStart, &wideLength);
                const RegexSearch::Result result = narrow.findIn(window, bytes.at(from) - bytes.at(begin), begin == 0,
                                                                 textEnd, &narrowStart, &narrowLength);
                const QString where = QStringLiteral("window %1-%2 from %3: %4 at %5+%6, expected %7 at %8+%9")
                                          .arg(begin).arg(end).arg(from).arg(result).arg(narrowStart)
                                          .arg(narrowLength).arg(expected).arg(wideStart).arg(wideLength);
                QVERIFY2(result == expected, qPrintable(where));
                if (result != RegexSearch::Found && result != RegexSearch::Partial)
                    continue;
                const qsizetype base = bytes.at(begin);
                const qsizetype start = unitOf(base + narrowStart) - units.at(begin);
                const qsizetype length = unitOf(base + narrowStart + narrowLength) - units.at(begin) - start;
                QVERIFY2(start == wideStart && length == wideLength, qPrintable(where));
            }
        }
    }
}
