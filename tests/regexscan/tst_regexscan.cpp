#include "logcapture.h"
#include "testfiles.h"

#include "settings/splitchoices.h"
#include "split/splittexts.h"
#include "split/textsplitengine.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// The expression search over texts many windows long: the work it hands to
// PCRE2 against the text's length, and the limit on what one match may span.
class TestRegexScan : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void workFollowsText_data();
    void workFollowsText();
    void longMatchLimit_data();
    void longMatchLimit();

private:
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
    engine.settings = byExpression(pattern);
    engine.settings.File = m_input;
    engine.settings.Path = m_out;
    engine.chunkBytes = 4096;
    LogCapture quiet;
    QCOMPARE(engine.prepare(), 0);
    QCOMPARE(engine.splitBySeparateRegex(), 0);
    engine.finish();
    QCOMPARE(QDir(m_out).entryList(QDir::Files).size(), parts);
    const qint64 searched = engine.searchedCodeUnits();
    QVERIFY2(searched >= input.size() && searched <= factor * double(input.size()),
             qPrintable(QStringLiteral("%1 units searched for %2").arg(searched).arg(input.size())));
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
    engine.settings = byExpression(pattern);
    engine.settings.File = m_input;
    engine.settings.Path = m_out;
    engine.chunkBytes = chunk;
    engine.options.maxMatch = maxMatch;
    LogCapture quiet;
    QCOMPARE(engine.prepare(), 0);
    const int code = engine.splitBySeparateRegex();
    engine.finish();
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
