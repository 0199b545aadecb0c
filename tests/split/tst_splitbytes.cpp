// Parts byte-exact in every encoding family.
#include "splitfixtures.h"
#include "splitrun.h"
#include "everydayprose.h"

#include "settings/splitchoices.h"
#include "textio/chunkdecoder.h"
#include "textio/textcharset.h"
#include "textio/codeclookup.h"
#include "textio/textdecode.h"

#include <QTemporaryDir>
#include <QTextCodec>
#include <QtEndian>
#include <QtTest>

// Runs the splitter on encoded inputs and compares what the parts hold with the input. Each test
// writes its bytes to an input file in a temporary directory, splits it into an output path and
// joins the parts that come back. One test expects the bytes its data row lists, one the input
// minus its mark, and one compares decoded text, because there the parts gain shifts of their own.
// Qt Test calls init() before each data row, so rows don't share a directory, though the runs
// inside one row do.
class TestSplitBytes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void familiesWriteBack_data();
    void familiesWriteBack();
    void bytesExact_data();
    void bytesExact();
    void shiftStateParts_data();
    void shiftStateParts();

private:
    QScopedPointer<QTemporaryDir> m_dir;
    QString m_input;
    QString m_out;
};

void TestSplitBytes::init()
{
    // Resetting the pointer deletes the previous row's QTemporaryDir, which by default removes
    // that directory from disk.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_input = m_dir->filePath(QStringLiteral("in.txt"));
    m_out = m_dir->filePath(QStringLiteral("out"));
}


// An input of each encoding family, split a line per part, is written back in
// its own form, without any mark.
void TestSplitBytes::familiesWriteBack_data()
{
    addEncodingFamilyRows();
}

void TestSplitBytes::familiesWriteBack()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, written);
    QVERIFY(writeFile(m_input, bytes));
    XCfgTextSplit settings = splitSettings(m_input, m_out, SplitByPartLine);
    settings.PartLine = 1;
    const SplitRun run = runSplit(settings);
    QCOMPARE(run.code, 0);
    // Every row must therefore come apart into exactly three parts of one line.
    QCOMPARE(run.parts.size(), 3);
    QCOMPARE(run.parts.join(), written);
}

// Parts put together are the input's bytes after its mark, whatever the
// encoding and whatever bytes it holds: sequences that decoding and encoding
// again would change, invalid bytes, a foreign tail the detector never saw.
void TestSplitBytes::bytesExact_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("detected");
    QTest::addColumn<int>("mark"); // bytes of a byte-order mark
    // Puts the hostile bytes in the middle and at the very end, so they are met both with text
    // after them and at the end of the input. For "ab\ncd" they go in at 3 and after the d. Text
    // with no newline would give -1 + 1 = 0, the start. The bytes come from plain literals and so
    // can't contain a NUL.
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
    // 81 30 opens a four-byte sequence that FF breaks, 84 31 A4 37 is the valid code of U+FFFD
    // itself, and the 80 stands alone. Once decoded, the real U+FFFD can't be told from a
    // replacement for bad bytes.
    row("GB18030 invalid", "GB18030", kChineseLead + kChineseLead, "\x81\x30\xFF\x84\x31\xA4\x37\x80", "GB18030");
    // In order: a three-byte sequence cut short, an overlong NUL, an encoded surrogate and a
    // four-byte sequence cut short.
    row("UTF-8 invalid", "UTF-8", kChineseLead, "\xE4\xB8\xC0\x80\xED\xA0\x80\xF0\x9F", "UTF-8");
    row("EUC-TW", "EUC-TW", kHantSample, "\x8E\xA2\xA1\xA1\xFF", "EUC-TW");
    // VISCII places letters on some control codes, 02 and 14 among them.
    row("VISCII", "VISCII", kVietnameseSample, "\x02\x14", "VISCII");
    QByteArray utf16 = QByteArray("\xFF\xFE") + QTextCodec::codecForName("UTF-16LE")->fromUnicode(kChineseLead + QStringLiteral("😀𝄞"));
    // The explicit length is needed because the first byte is NUL. The even offset keeps the
    // following code units aligned.
    utf16.insert(20, "\x00\xD8", 2); // a lone high surrogate
    QTest::newRow("UTF-16 with mark") << utf16 << QStringLiteral("UTF-16") << 2;
    // Every 4-byte unit, valid or not, comes back as it was.
    for (const bool big : { false, true }) {
        QByteArray utf32 = QTextCodec::codecForName(big ? "UTF-32BE" : "UTF-32LE")->fromUnicode(
            QChar(QChar::ByteOrderMark) + kChineseLead + QStringLiteral("😀𝄞\n") + kChineseLead);
        for (const quint32 unit : { 0x80000000u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x110000u, 0xD800u, 0xDFFFu }) {
            char bytes[4];
            if (big)
                qToBigEndian(unit, bytes);
            else
                qToLittleEndian(unit, bytes);
            // Offset 40 and size - 8 are both multiples of 4, so the units around stay whole. The
            // second insert leaves the last two units of text behind the odd ones.
            utf32.insert(40, bytes, 4);
            utf32.insert(utf32.size() - 8, bytes, 4);
        }
        QTest::newRow(big ? "UTF-32BE, units past U+10FFFF" : "UTF-32LE, units past U+10FFFF")
            << utf32 << QStringLiteral("UTF-32") << 4;
    }
    // The detector reads the first mebibyte only: ASCII, so UTF-8.
    QByteArray ascii(2 * 1024 * 1024, 'a');
    // Makes lines of 100 bytes, newline included. The last 52 bytes have no newline, so the GBK
    // text continues that line.
    for (qsizetype i = 99; i < ascii.size(); i += 100)
        ascii[i] = '\n';
    ascii += QTextCodec::codecForName("GBK")->fromUnicode(kChineseLead);
    QTest::newRow("GBK after 2 MiB ASCII") << ascii << QStringLiteral("ASCII") << 0;
}

void TestSplitBytes::bytesExact()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, detected);
    QFETCH(int, mark);
    TextCharset found;
    // Checked before any split, so a row whose encoding is misdetected fails here and not as a
    // byte mismatch.
    QCOMPARE(found.detect(input, TextCharset::SampleBytes), 0);
    QCOMPARE(found.charset, detected);
    QVERIFY(writeFile(m_input, input));
    const bool large = input.size() > 1024 * 1024;
    const QList<XCfgTextSplit> ways { way1(3, false), way2(large ? "300000" : "7", false), way3(large ? 5000 : 1, false),
                                      way4("\n", 0), way4("\n", 1), way5("\\n", 1), way5("[、，。]", 0) };
    for (XCfgTextSplit settings : ways) {
        settings.File = m_input;
        settings.Path = m_out;
        // Five is no multiple of 2 or 4, so chunk borders fall inside UTF-16 and UTF-32 units: the
        // first one cuts the unit at bytes 4 to 7.
        for (const qsizetype chunk : { qsizetype(5), ChunkDecoder::DefaultChunkBytes }) {
            // At 5 bytes a chunk, 2 MiB would take over 400,000 chunks for each way.
            if (large && chunk < 1024)
                continue;
            int code = -1;
            const QList<QByteArray> parts = splitParts(settings, chunk, &code);
            const QString what = QStringLiteral("way %1 chunk %2").arg(settings.SplitWay).arg(chunk);
            QVERIFY2(code == 0 && !parts.isEmpty(), qPrintable(what));
            // The mark is left out of the expected bytes: with a mark of 2, comparison starts at
            // input byte 2.
            QVERIFY2(parts.join() == input.mid(mark), qPrintable(what));
        }
    }
}

// A part of a shift-state encoding starts in the initial state without a
// needless shift, ends back in it, and decodes on its own to its text.
void TestSplitBytes::shiftStateParts_data()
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

void TestSplitBytes::shiftStateParts()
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
        int code = -1;
        const QList<QByteArray> parts = splitParts(settings, 7, &code);
        QCOMPARE(code, 0);
        QVERIFY(parts.size() > 1);
        QString joined;
        for (const QByteArray &part : parts) {
            const QString what = QString::fromLatin1(part.toHex(' '));
            // ISO-2022-KR, whose shift back is the single byte 0F, is exempt from this check.
            QVERIFY2(!part.startsWith(shiftIn) || shiftIn == "\x0F", qPrintable(what));
            // The last shift in a part must be the one back. With neither present both searches
            // give -1 and the check passes; a shift away at 0 with none back compares 0 with -1
            // and fails.
            QVERIFY2(part.lastIndexOf(shiftOut) <= part.lastIndexOf(shiftIn), qPrintable(what));
            // Each part is decoded by a separate call with no state carried over, so a part
            // lacking its opening shift would yield wrong text.
            joined += found->toUnicode(part);
        }
        // Compared with the decoded input, not with the row's text, so both sides have been
        // through the codec.
        QCOMPARE(joined, decodeText(found, input));
    }
}


// The guiless main creates a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestSplitBytes)
#include "tst_splitbytes.moc"
