/*
 * Puts one table of size texts through three readers: parseSizeText itself, the command-line tool
 * run as a child process, and the split window driven by a button click. A row holds the text and
 * the size it must give, 0 standing for a refusal. Before a row runs, init() writes the ten-byte
 * input anew and clears the output folder, and the tool and the window are then judged by how many
 * parts they list or write.
 */
#include "../ui/formtest.h"

#include "settings/splitchoices.h"
#include "settings/xcfg.h"
#include "split/splitways.h"
#include "ui/textsplitform.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>

namespace {
// Ten characters: a size of n gives ceil(10 / n) parts, cut exactly.
const QByteArray kText("abcdefghij");

XCfgTextSplit &record()
{
    return XCfg::instance()->split;
}

qint64 partsFor(qint64 size)
{
    // Large sizes are settled first because int(size) would cut off a value such as 2147483648;
    // below the text's 10 bytes the cast is exact. Size 3 gives 4 parts (3 + 3 + 3 + 1). A refused
    // size of 0 must not come here, and both callers deal with it beforehand.
    return size >= kText.size() ? 1 : ceilDiv(kText.size(), int(size));
}
}

// One table of size texts for the reader, the tool and the window: a text is
// read as a whole number above 0 with an optional unit, or refused everywhere.
class TestSizeText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void reader_data() { table(); }
    void reader();
    void tool_data() { table(); }
    void tool();
    void window_data() { table(); }
    void window();

private:
    static void table();
    QString m_input;
    QString m_out;
    QTemporaryDir m_dir;
};

void TestSizeText::table()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("size"); // 0: refused

    // Read as before.
    QTest::newRow("5 KB") << "5 KB" << qint64(5120);
    QTest::newRow("5 kb") << "5 kb" << qint64(5120);
    QTest::newRow("5K") << "5K" << qint64(5120);
    QTest::newRow("700 KB") << "700 KB" << qint64(716800);
    QTest::newRow("5 MB") << "5 MB" << qint64(5242880);
    QTest::newRow("700 MB") << "700 MB" << qint64(734003200);
    QTest::newRow("1 GB") << "1 GB" << qint64(1073741824);
    // 2^31, one more than a signed 32-bit integer holds, so the size has to stay 64 bits wide all
    // the way.
    QTest::newRow("2 GB") << "2 GB" << qint64(2147483648);
    QTest::newRow("3g") << "3g" << qint64(3221225472);
    QTest::newRow("7m") << "7m" << qint64(7340032);
    QTest::newRow("3") << "3" << qint64(3);
    QTest::newRow("100 B") << "100 B" << qint64(100);
    QTest::newRow("3b") << "3b" << qint64(3);
    QTest::newRow("leading zeros") << "003" << qint64(3);
    QTest::newRow("blanks around") << " \t2 MB \t\r\n" << qint64(2097152);
    QTest::newRow("blanks between") << "4 \t K" << qint64(4096);
    QTest::newRow("ideographic space") << QStringLiteral("5　KB") << qint64(5120);
    QTest::newRow("5 KiB") << "5 KiB" << qint64(5120);
    QTest::newRow("5kib") << "5kib" << qint64(5120);
    QTest::newRow("700 MiB") << "700 MiB" << qint64(734003200);
    QTest::newRow("2 GiB") << "2 GiB" << qint64(2147483648);
    // 8589934591 is 2^33 - 1, and times 2^30 it gives 2^63 - 2^30, the last whole GB that fits in
    // a qint64. One GB more is exactly 2^63 and is refused below.
    QTest::newRow("largest GB") << "8589934591 GB" << qint64(9223372035781033984);
    QTest::newRow("largest number") << "9223372036854775807" << qint64(9223372036854775807);

    // Refused as before (read as 0).
    QTest::newRow("abc") << "abc" << qint64(0);
    QTest::newRow("0") << "0" << qint64(0);
    QTest::newRow("0 KB") << "0 KB" << qint64(0);
    QTest::newRow("1.5 KB") << "1.5 KB" << qint64(0);
    QTest::newRow("1 000") << "1 000" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("unit alone") << "KB" << qint64(0);
    QTest::newRow("GB just past 64 bits") << "8589934592 GB" << qint64(0);
    QTest::newRow("KiB past 64 bits") << "9007199254740992 KiB" << qint64(0);
    QTest::newRow("number past 64 bits") << "9223372036854775808" << qint64(0);
    QTest::newRow("full-width digit") << QStringLiteral("５ KB") << qint64(0);
    QTest::newRow("two numbers") << "5 KB 3" << qint64(0);

    // Refused now, read as a smaller size before.
    QTest::newRow("unknown unit TB") << "5 TB" << qint64(0);
    QTest::newRow("minus") << "-5" << qint64(0);
    QTest::newRow("minus with unit") << "-5 KB" << qint64(0);
    QTest::newRow("plus") << "+5" << qint64(0);
    QTest::newRow("trailing text") << "2 GBX" << qint64(0);
    QTest::newRow("iB") << "5 iB" << qint64(0);
    QTest::newRow("unit in two") << "5 K B" << qint64(0);
    QTest::newRow("bytes spelt out") << "5 bytes" << qint64(0);
    QTest::newRow("unit before number") << "KB 5" << qint64(0);
}

void TestSizeText::init()
{
    QVERIFY(m_dir.isValid());
    m_input = m_dir.filePath(QStringLiteral("in.txt"));
    m_out = m_dir.filePath(QStringLiteral("out"));
    // window() counts the files in this folder, so parts left by an earlier row would be added to
    // its own.
    QDir(m_out).removeRecursively();
    // The file is closed when init() returns, which puts the ten bytes on disk before the tool or
    // the form reads them.
    QFile file(m_input);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(kText), kText.size());
}

void TestSizeText::reader()
{
    QFETCH(QString, text);
    QFETCH(qint64, size);
    QCOMPARE(parseSizeText(text), size);
}

// A refused size is a usage error that names the units; an accepted one cuts
// the text into the parts its reading gives.
void TestSizeText::tool()
{
    QFETCH(QString, text);
    QFETCH(qint64, size);
    QProcess process;
    process.start(QStringLiteral(TEXTSPLIT_CLI),
                  { "split", "--size", text, "--no-extend-line", "--dry-run", m_input, m_out });
    QVERIFY(process.waitForFinished(60000));
    const QByteArray out = process.readAllStandardOutput();
    const QString err = QString::fromUtf8(process.readAllStandardError());
    if (size == 0) {
        QCOMPARE(process.exitCode(), 2);
        QVERIFY2(err.contains(sizeUnitList()), qPrintable(err));
        QVERIFY(out.isEmpty());
    } else {
        QCOMPARE(process.exitCode(), 0);
        // The dry run lists one part to a line. Trimming removes the final newline, which would
        // otherwise make split() return an empty item too many.
        QCOMPARE(out.trimmed().split('\n').size(), partsFor(size));
    }
}

// The window refuses the same texts before any part, with the units in its
// message; it splits by the others.
void TestSizeText::window()
{
    QFETCH(QString, text);
    QFETCH(qint64, size);
    QVERIFY(XCfg::init(1));
    // The test touches none of the form's own fields, so the size text reaches it through this
    // record, which is filled before the form is built.
    record().File = m_input;
    record().Path = m_out;
    record().SplitWay = SplitByPartSize;
    record().PartSize = text;
    record().PartExpandLineEnd = false;
    formtest::NoticeCatcher catcher;
    {
        // The inner block ends the form's life before the files are counted and before
        // XCfg::release().
        TextSplitForm form;
        auto *start = form.findChild<QPushButton *>(QStringLiteral("btStartSplit"));
        QVERIFY(start);
        start->click();
        if (size == 0) {
            QCOMPARE(catcher.notices.size(), 1);
            QVERIFY2(catcher.notices.first().text.contains(sizeUnitList()), qPrintable(catcher.notices.first().text));
            QVERIFY(start->isEnabled());
        } else {
            QCOMPARE(catcher.notices.size(), 0);
            // The split may still be running when click() returns. The macro keeps the event loop
            // going until the button is enabled again, which marks the end of the job, or fails
            // after a minute.
            QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 60000);
        }
    }
    const qsizetype written = QDir(m_out).entryList(QDir::Files).size();
    QCOMPARE(written, size == 0 ? 0 : partsFor(size));
    XCfg::release();
}

int main(int argc, char **argv)
{
    return formtest::run<TestSizeText>(argc, argv);
}

#include "tst_sizetext.moc"
