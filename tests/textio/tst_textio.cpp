#include "everydayprose.h"
#include "logcapture.h"
#include "randombytes.h"

#include "textio/chunkdecoder.h"
#include "textio/codeclookup.h"
#include "textio/handoff.h"
#include "textio/linefeedcut.h"
#include "textio/textcharset.h"
#include "textio/textdecode.h"
#include "textio/textencoding.h"
#include "textio/utf8check.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>

#include <memory>

class TestTextIo : public QObject
{
    Q_OBJECT
private slots:
    void families_data();
    void families();
    void codecName_data();
    void codecName();
    void aliases_data();
    void aliases();
    void everyDetectorName_data();
    void everyDetectorName();
    void visciiTable();
    void thaiRoundTrip();
    void emptyInput();
    void sampleBound();
    void detectFile();
    void detectFileMissing();
    void decodeInPieces_data();
    void decodeInPieces();
    void chunkDecoding_data();
    void chunkDecoding();
    void wideUtf8Check_data();
    void wideUtf8Check();
    void parallelDecoding_data();
    void parallelDecoding();
    void handoffTakenBack();
    void everydayFiles_data();
    void everydayFiles();
    void supersets_data();
    void supersets();
    void chosenEncoding();
};

void TestTextIo::families_data()
{
    addEncodingFamilyRows();
}

void TestTextIo::families()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, detected);
    QFETCH(QString, text);
    QFETCH(QByteArray, written);

    TextCharset found;
    QCOMPARE(found.detect(bytes, TextCharset::SampleBytes), 0);
    QCOMPARE(found.charset, detected);

    QTextCodec *codec = codecForCharsetName(found.codecName());
    QVERIFY2(codec, qPrintable(found.codecName()));
    QCOMPARE(decodeText(codec, bytes), text);

    QTextCodec *writer = codecForWriting(codec, bytes);
    QVERIFY(writer);
    std::unique_ptr<QTextEncoder> encoder(writer->makeEncoder(QTextCodec::IgnoreHeader));
    QCOMPARE(encoder->fromUnicode(text), written);
    // The split writes them back so: TestSplit::familiesWriteBack.
}

void TestTextIo::codecName_data()
{
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("codecName");
    QTest::newRow("ASCII") << "ASCII" << "UTF-8";
    QTest::newRow("ascii") << "ascii" << "UTF-8";
    QTest::newRow("Ascii") << "Ascii" << "UTF-8";
    QTest::newRow("UTF-8") << "UTF-8" << "UTF-8";
    QTest::newRow("GB18030") << "GB18030" << "GB18030";
    QTest::newRow("empty") << "" << "";
}

void TestTextIo::codecName()
{
    QFETCH(QString, charset);
    QFETCH(QString, codecName);
    TextCharset value;
    value.charset = charset;
    QCOMPARE(value.codecName(), codecName);
}

void TestTextIo::aliases_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("codec"); // empty: no codec
    QTest::newRow("UHC") << "UHC" << QByteArray("windows-949");
    QTest::newRow("uhc") << "uhc" << QByteArray("windows-949");
    QTest::newRow("ISO-8859-11") << "ISO-8859-11" << QByteArray("TIS-620");
    QTest::newRow("GB18030") << "GB18030" << QByteArray("GB18030");
    QTest::newRow("BIG5") << "BIG5" << QByteArray("Big5");
    QTest::newRow("MAC-CYRILLIC") << "MAC-CYRILLIC" << QByteArray("x-mac-cyrillic");
    QTest::newRow("EUC-TW") << "EUC-TW" << QByteArray("EUC-TW");
    QTest::newRow("VISCII") << "VISCII" << QByteArray("VISCII");
    QTest::newRow("empty") << "" << QByteArray();
    QTest::newRow("unknown") << "NO-SUCH-CHARSET" << QByteArray();
}

void TestTextIo::aliases()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, codec);
    QTextCodec *found = codecForCharsetName(name);
    if (codec.isEmpty())
        QVERIFY(!found);
    else
        QCOMPARE(found ? found->name() : QByteArray("(none)"), codec);
}

// Every name the detector can report has a codec.
void TestTextIo::everyDetectorName_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name :
         { "ASCII", "UTF-8", "UTF-16", "UTF-32", "BIG5", "EUC-JP", "EUC-KR", "EUC-TW", "GB18030", "HZ-GB-2312",
           "ISO-2022-CN", "ISO-2022-JP", "ISO-2022-KR", "SHIFT_JIS", "UHC", "IBM852", "IBM855", "IBM866",
           "ISO-8859-1", "ISO-8859-2", "ISO-8859-3", "ISO-8859-4", "ISO-8859-5", "ISO-8859-6", "ISO-8859-7",
           "ISO-8859-8", "ISO-8859-9", "ISO-8859-10", "ISO-8859-11", "ISO-8859-13", "ISO-8859-15", "ISO-8859-16",
           "KOI8-R", "MAC-CENTRALEUROPE", "MAC-CYRILLIC", "TIS-620", "VISCII", "WINDOWS-1250", "WINDOWS-1251",
           "WINDOWS-1252", "WINDOWS-1253", "WINDOWS-1255", "WINDOWS-1256", "WINDOWS-1257", "WINDOWS-1258" })
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestTextIo::everyDetectorName()
{
    QFETCH(QString, name);
    TextCharset found;
    found.charset = name;
    QVERIFY(codecForCharsetName(found.codecName()));
}

// VISCII's letters in the C0 range and the upper half, both ways.
void TestTextIo::visciiTable()
{
    QTextCodec *codec = codecForCharsetName(QStringLiteral("viscii"));
    QVERIFY(codec);
    QCOMPARE(codec->name(), QByteArray("VISCII"));
    const QByteArray bytes("\x02\x14\x41\x80\xA4\xFE\xFF", 7);
    const QString text = QString::fromUtf16(u"\u1EB2\u1EF6A\u1EA0\u1EA5\u1EE3\u1EEE");
    QCOMPARE(codec->toUnicode(bytes), text);
    QCOMPARE(codec->fromUnicode(text), bytes);
    QCOMPARE(codec->fromUnicode(QStringLiteral("\u4E2D")), QByteArray("?"));
}

// ISO-8859-11 is read through the library's TIS-620: the Thai letters land on
// their code points and every byte of the upper half is written back as it was.
void TestTextIo::thaiRoundTrip()
{
    QTextCodec *codec = codecForCharsetName(QStringLiteral("ISO-8859-11"));
    QVERIFY(codec);
    QByteArray upper;
    for (int b = 0xA0; b <= 0xFF; ++b)
        upper.append(char(b));
    const QString text = codec->toUnicode(upper);
    QCOMPARE(text.size(), upper.size());
    QCOMPARE(text.at(0), QChar(0x00A0));
    QCOMPARE(text.at(0xA1 - 0xA0), QChar(0x0E01));
    QCOMPARE(text.at(0xDA - 0xA0), QChar(0x0E3A));
    QCOMPARE(text.at(0xDF - 0xA0), QChar(0x0E3F));
    QCOMPARE(text.at(0xFB - 0xA0), QChar(0x0E5B));
    std::unique_ptr<QTextEncoder> encoder(codec->makeEncoder(QTextCodec::IgnoreHeader));
    QCOMPARE(encoder->fromUnicode(text), upper);
}

void TestTextIo::emptyInput()
{
    TextCharset found;
    found.charset = QStringLiteral("stale");
    QCOMPARE(found.detect(QByteArray(), TextCharset::SampleBytes), 0);
    QVERIFY(found.charset.isEmpty());
    QVERIFY(!codecForCharsetName(found.codecName()));
}

// Only the first maxBytes count: plain ASCII up front hides what follows.
void TestTextIo::sampleBound()
{
    const QByteArray head = repeated(kEnglish, 4).toUtf8();
    const QByteArray bytes = head + encoded("GB18030", repeated(kHans, 3));
    TextCharset found;
    QCOMPARE(found.detect(bytes, int(head.size())), 0);
    QCOMPARE(found.charset, QStringLiteral("ASCII"));
    QCOMPARE(found.detect(bytes, TextCharset::SampleBytes), 0);
    QCOMPARE(found.charset, QStringLiteral("GB18030"));
}

void TestTextIo::detectFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(encoded("GB18030", repeated(kHans, 3)));
    file.close();

    TextCharset found;
    QCOMPARE(found.detectFile(path, TextCharset::SampleBytes), 0);
    QCOMPARE(found.charset, QStringLiteral("GB18030"));

    const QString empty = dir.filePath(QStringLiteral("empty.txt"));
    QFile emptyFile(empty);
    QVERIFY(emptyFile.open(QIODevice::WriteOnly));
    emptyFile.close();
    QCOMPARE(found.detectFile(empty, TextCharset::SampleBytes), 0);
    QVERIFY(found.charset.isEmpty());
}

void TestTextIo::detectFileMissing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing.txt"));
    TextCharset found;
    found.charset = QStringLiteral("GB18030");
    LogCapture log;
    QCOMPARE(found.detectFile(path, TextCharset::SampleBytes), -1);
    QCOMPARE(found.charset, QStringLiteral("GB18030"));
    QCOMPARE(log.lines(), QStringList { QStringLiteral("\"无法打开文件。file=\" \"%1\" ").arg(path) });
}

// Whatever the size, decoding gives what one call of the codec gives; UTF-32
// gives one U+FFFD for every unit that is no character, where Qt's codec makes
// up two code units for one past U+10FFFF.
void TestTextIo::decodeInPieces_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected"); // null: the codec's own text
    const QString text = repeated(kHans, 1) + QString::fromUtf8("😀x");
    QTest::newRow("UTF-8 with BOM") << QByteArray("UTF-8") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << QString();
    QTest::newRow("UTF-8 invalid") << QByteArray("UTF-8") << text.toUtf8() + "\xE4\xB8x\xFFy" << QString();
    QTest::newRow("UTF-16 with BOM") << QByteArray("UTF-16") << QByteArray("\xFE\xFF") + encoded("UTF-16BE", text) << QString();
    QTest::newRow("UTF-16 odd and lone") << QByteArray("UTF-16") << QByteArray("\xFF\xFE" "a\0\x3d\xd8" "b\0\xff", 9) << QString();
    QTest::newRow("UTF-32 invalid") << QByteArray("UTF-32") << QByteArray("\xFF\xFE\0\0a\0\0\0\0\0\x11\0z", 13)
                                    << QStringLiteral("a\uFFFD\uFFFD");
    QTest::newRow("UTF-32 past 31 bits") << QByteArray("UTF-32BE")
                                         << QByteArray("\x80\0\0\0\xFF\xFF\xFF\xFF\0\0\xD8\0\0\x01\xF6\0", 16)
                                         << QStringLiteral("\uFFFD\uFFFD\uFFFD😀");
    QTest::newRow("GB18030") << QByteArray("GB18030") << encoded("GB18030", text) << QString();
}

void TestTextIo::decodeInPieces()
{
    QFETCH(QByteArray, codec);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QTextCodec *found = QTextCodec::codecForName(codec);
    QVERIFY(found);
    const QString whole = expected.isNull() ? found->toUnicode(bytes) : expected;
    QVERIFY(!whole.startsWith(QChar(0xFEFF)));
    QCOMPARE(decodeText(found, bytes), whole);
    for (qsizetype piece : { 1, 2, 3, 7 })
        QCOMPARE(decodeText(found, bytes, piece), whole);
}

// The pieces of a chunked decoding put together are the text of the one-call
// decoding, whatever the chunk size; a piece taken as well-formed UTF-8 holds
// exactly the UTF-8 form of its text, and the quick check of well-formed UTF-8
// agrees with Qt's.
void TestTextIo::chunkDecoding_data()
{
    QTest::addColumn<QByteArray>("codec");
    for (const char *codec : { "UTF-8", "UTF-16", "UTF-16LE", "UTF-16BE", "UTF-32", "UTF-32BE", "GB18030",
                               "Big5", "Shift_JIS", "ISO-2022-JP", "windows-1252" })
        QTest::newRow(codec) << QByteArray(codec);
}

void TestTextIo::chunkDecoding()
{
    QFETCH(QByteArray, codec);
    QTextCodec *found = QTextCodec::codecForName(codec);
    QVERIFY(found);
    QRandomGenerator random(qHash(codec));
    // Besides random bytes: a U+FEFF with an invalid byte after it at every
    // piece start but the first, which only a mark at byte 0 may be.
    QList<QByteArray> inputs;
    for (qsizetype chunk : { 4, 5, 7, 64 }) {
        QByteArray block = QByteArray("\xEF\xBB\xBF\xFF", 4) + QByteArray(chunk - 4, 'a');
        inputs.append(QByteArray(chunk, 'a') + block.repeated(4));
    }
    for (int round = 0; round < 300; ++round)
        inputs.append(randomBytes(random, int(random.bounded(16))));
    for (QByteArray &bytes : inputs) {
        QCOMPARE(isWellFormedUtf8(bytes), QByteArrayView(bytes).isValidUtf8());
        const QString whole = decodeText(found, bytes);
        for (qsizetype chunk : { 1, 2, 3, 4, 5, 7, 64 }) {
            QBuffer buffer(&bytes);
            QVERIFY(buffer.open(QIODevice::ReadOnly));
            ChunkDecoder decoder(found, &buffer, chunk);
            QString text;
            for (qsizetype from = 0; decoder.next(&text) >= 0; from = text.size()) {
                if (decoder.pieceIsUtf8())
                    QCOMPARE(decoder.pieceBytes().toByteArray(), QStringView(text).mid(from).toUtf8());
            }
            QVERIFY(decoder.atEnd() && !decoder.failed());
            QVERIFY2(text == whole, qPrintable(QStringLiteral("%1 chunk %2").arg(QString::fromLatin1(bytes.toHex(' '))).arg(chunk)));
            // Only checked, well-formed pieces give no text, and their bytes
            // are what the rest of the text needs.
            QBuffer again(&bytes);
            QVERIFY(again.open(QIODevice::ReadOnly));
            ChunkDecoder checking(found, &again, chunk);
            checking.setUtf8CheckedOnly(true);
            QString pieced;
            for (qsizetype units; (units = checking.next(&pieced)) >= 0;) {
                if (checking.pieceIsUtf8()) {
                    QCOMPARE(units, 0);
                    // A U+FEFF that opens a later piece is text, not a mark.
                    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
                    pieced += utf8.decode(checking.pieceBytes());
                }
            }
            QCOMPARE(pieced, whole);
        }
    }
}

// Everyday files as users have them: each row's bytes, the name and round that
// must decide them and the text they must read as. Where no detector can know
// (a few bytes of GBK), the row is an expected failure.
void TestTextIo::everydayFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("round");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("knownFailure"); // why the detector cannot know; empty: none

    const int mark = int(EncodingRound::Mark);
    const int utf8 = int(EncodingRound::Utf8);
    const int unicode = int(EncodingRound::Unicode);
    const int detector = int(EncodingRound::Detector);
    auto row = [](const char *tag, const char *codec, const QString &text, const char *name, int round,
                  const char *knownFailure = "") {
        QTest::newRow(tag) << encoded(codec, text) << QString::fromLatin1(name) << round << text
                           << QString::fromLatin1(knownFailure);
    };

    const QString english = repeated(kEnglish, 2);
    row("UTF-8, one accented letter", "UTF-8", english + QStringLiteral("We met at the café.\n"), "UTF-8", utf8);
    row("UTF-8, one emoji", "UTF-8", english + QStringLiteral("See you 😀\n"), "UTF-8", utf8);
    row("UTF-8, emoji-heavy Chinese", "UTF-8",
        QStringLiteral("今天😀真开心🎉我们去吃饭🍜然后看电影🎬好不好👍\n").repeated(4), "UTF-8", utf8);
    row("UTF-8, OK😀 then Chinese", "UTF-8", QStringLiteral("OK😀") + QString::fromUtf8(kHans), "UTF-8", utf8);

    const QString russian = QString::fromUtf8(kRussian);
    const QString hans = QString::fromUtf8(kHans);
    row("UTF-16LE English", "UTF-16LE", english, "UTF-16LE", unicode);
    row("UTF-16BE English", "UTF-16BE", english, "UTF-16BE", unicode);
    row("UTF-16LE Russian", "UTF-16LE", russian, "UTF-16LE", unicode);
    row("UTF-16BE Russian", "UTF-16BE", russian, "UTF-16BE", unicode);
    row("UTF-16LE Chinese", "UTF-16LE", hans, "UTF-16LE", unicode);
    row("UTF-16BE Chinese", "UTF-16BE", hans, "UTF-16BE", unicode);
    row("UTF-32LE English", "UTF-32LE", english, "UTF-32LE", unicode);
    row("UTF-32BE Russian", "UTF-32BE", russian, "UTF-32BE", unicode);
    row("UTF-32LE Chinese", "UTF-32LE", hans, "UTF-32LE", unicode);
    QTest::newRow("UTF-16BE with mark")
        << QByteArray("\xFE\xFF") + encoded("UTF-16BE", hans) << "UTF-16BE" << mark << hans << QString();

    row("GBK", "GB18030", hans, "GB18030", detector);
    row("Big5", "Big5", QString::fromUtf8(kHant), "BIG5", detector);
    // HKSCS characters read as themselves, not as private-use code points.
    row("Big5-HKSCS", "Big5-HKSCS", QString::fromUtf8(kHant) + QStringLiteral("我哋今日去飲茶，佢哋都嚟。\n"),
        "BIG5", detector);
    row("Shift_JIS", "Shift_JIS", QString::fromUtf8(kJapanese), "SHIFT_JIS", detector);
    row("EUC-JP", "EUC-JP", QString::fromUtf8(kJapanese), "EUC-JP", detector);
    row("UHC", "windows-949", QString::fromUtf8(kKorean), "UHC", detector);
    // The euro sign tells ISO-8859-15 from ISO-8859-1; windows-1252 writes it elsewhere.
    row("ISO-8859-15 part", "ISO-8859-15",
        QStringLiteral("Le cœur de l'été : 15 € pour un œuf.\nÀ bientôt, Frédéric.\n"), "ISO-8859-15", detector);
    row("windows-1252 with a euro", "windows-1252",
        QStringLiteral("Le cœur de l’été : 15 € pour un œuf.\nÀ bientôt, Frédéric. “Oui”, dit-il.\n"),
        "WINDOWS-1252", detector);
    row("WINDOWS-1250 part", "windows-1250",
        QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy.\nZażółć gęślą jaźń.\n"), "WINDOWS-1250",
        detector, "a few lines of Czech and Polish are too short for the detector");
    row("ISO-2022-CN", "ISO-2022-CN", hans, "ISO-2022-CN", detector);
    row("GBK 谢谢", "GB18030", QStringLiteral("谢谢"), "GB18030", detector, "two characters are too few for any detector");
    row("GBK 中文", "GB18030", QStringLiteral("中文"), "GB18030", detector, "two characters are too few for any detector");
    row("UHC 똠방각하", "windows-949", QStringLiteral("똠방각하"), "UHC", detector,
        "four syllables are too few for any detector");
}

void TestTextIo::everydayFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(int, round);
    QFETCH(QString, text);
    QFETCH(QString, knownFailure);

    TextEncoding found;
    QCOMPARE(detectEncoding(bytes, QString(), &found), 0);
    if (!knownFailure.isEmpty())
        QEXPECT_FAIL("", qPrintable(knownFailure), Abort);
    QCOMPARE(found.name, name);
    QCOMPARE(int(found.round), round);
    QVERIFY(found.codec);
    QCOMPARE(decodeText(found.codec, bytes.mid(found.markBytes)), text);
}

// Each superset decodes every byte sequence of the narrower encoding to the
// same character: all one- and two-byte sequences are tried.
void TestTextIo::supersets_data()
{
    QTest::addColumn<QString>("narrow");
    QTest::addColumn<bool>("twoBytes");
    QTest::newRow("EUC-KR") << "EUC-KR" << true;
    QTest::newRow("BIG5") << "BIG5" << true;
    QTest::newRow("GB2312") << "GB2312" << true;
    QTest::newRow("ISO-8859-1") << "ISO-8859-1" << false;
}

void TestTextIo::supersets()
{
    QFETCH(QString, narrow);
    QFETCH(bool, twoBytes);
    QTextCodec *narrowCodec = codecForCharsetName(narrow);
    QTextCodec *wide = codecForReading(narrow);
    QVERIFY(narrowCodec);
    QVERIFY(wide);
    QVERIFY(wide != narrowCodec || narrow == QLatin1String("EUC-KR"));
    int compared = 0;
    QStringList differ;
    for (int first = 0; first < 256; ++first) {
        // A lead byte with every trail byte; ASCII alone.
        for (int second = twoBytes && first >= 0x80 ? 0 : -1; second < (twoBytes && first >= 0x80 ? 256 : 0); ++second) {
            QByteArray bytes(1, char(first));
            if (second >= 0)
                bytes.append(char(second));
            QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
            const QString text = narrowCodec->toUnicode(bytes.constData(), int(bytes.size()), &state);
            // Only what the narrow encoding itself reads as one character.
            const qsizetype length = text.size() == 2 && text.at(0).isHighSurrogate() ? 1 : text.size();
            if (state.invalidChars > 0 || length != 1 || text.contains(QChar::ReplacementCharacter)
                || narrowCodec->toUnicode(bytes + "a") != text + QLatin1Char('a'))
                continue;
            // A private-use code point is no character of the narrow encoding:
            // the superset's own character for those bytes is the point of it.
            if (text.at(0).category() == QChar::Other_PrivateUse)
                continue;
            // GB2312 is the EUC-CN range; the library reads the name as GBK.
            if (narrow == QLatin1String("GB2312") && second >= 0 && (first < 0xA1 || second < 0xA1))
                continue;
            // ISO-8859-1's C1 controls (80 to 9F) are not text: the one range the superset reads otherwise.
            if (narrow == QLatin1String("ISO-8859-1") && first >= 0x80 && first <= 0x9F)
                continue;
            // The one known difference: the last ETEN box-drawing character
            // at F9FE is ▓ in code page 950 and ￭ in HKSCS.
            if (narrow == QLatin1String("BIG5") && bytes == "\xF9\xFE") {
                QCOMPARE(wide->toUnicode(bytes), QString(QChar(0xFFED)));
                continue;
            }
            ++compared;
            if (wide->toUnicode(bytes) != text)
                differ << QString::fromLatin1(bytes.toHex()) + QLatin1Char(':') + text + QLatin1Char('/') + wide->toUnicode(bytes);
        }
    }
    QVERIFY(compared > 0);
    QVERIFY2(differ.isEmpty(), qPrintable(QStringLiteral("%1 of %2 differ: %3")
                                              .arg(differ.size()).arg(compared).arg(differ.mid(0, 20).join(' '))));
}

// A chosen name beats every round, keeps its own mark and must have a codec.
void TestTextIo::chosenEncoding()
{
    TextEncoding found;
    const QByteArray gbk = encoded("GB18030", QStringLiteral("谢谢"));
    QCOMPARE(detectEncoding(gbk, QStringLiteral("gbk"), &found), 0);
    QCOMPARE(found.round, EncodingRound::Chosen);
    QCOMPARE(decodeText(found.codec, gbk), QStringLiteral("谢谢"));
    QCOMPARE(found.markBytes, 0);

    QCOMPARE(detectEncoding(QByteArray("\xEF\xBB\xBFok"), QStringLiteral("UTF-8"), &found), 0);
    QCOMPARE(found.markBytes, 3);
    QCOMPARE(detectEncoding(QByteArray("\xEF\xBB\xBFok"), QStringLiteral("windows-1252"), &found), 0);
    QCOMPARE(found.markBytes, 0);

    QCOMPARE(detectEncoding(gbk, QStringLiteral("NO-SUCH"), &found), -1);
    QVERIFY(!found.codec);
}


// The sixteen-bytes-at-a-time UTF-8 check against the one that goes a
// sequence at a time, and both against Qt's: every two-byte pair and every
// start of a longer sequence, at each place around a block's edge and at the
// end, and long random texts with a few bytes broken.
void TestTextIo::wideUtf8Check_data()
{
    QTest::addColumn<QList<QByteArray>>("inputs");

    const auto bytesOf = [](std::initializer_list<int> values) {
        QByteArray bytes;
        for (int v : values)
            bytes += char(v);
        return bytes;
    };
    const QByteArray ascii(80, 'a');
    const QList<int> places{0, 1, 13, 14, 15, 16, 31, 47, 61, 62, 63, 77, 78, 79};
    auto around = [&](const QByteArray &sequence) {
        QList<QByteArray> inputs;
        for (int at : places) {
            if (at + sequence.size() <= ascii.size())
                inputs << QByteArray(ascii).replace(at, sequence.size(), sequence);
        }
        return inputs;
    };
    QList<QByteArray> pairs;
    for (int a = 0x80; a < 0x100; ++a) {
        for (int b = 0; b < 0x100; ++b)
            pairs << around(bytesOf({a, b}));
    }
    QTest::newRow("every pair with a non-ASCII first byte") << pairs;

    const QList<int> tails{0, 'a', 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
    QList<QByteArray> longer;
    for (int lead = 0xE0; lead < 0x100; ++lead) {
        for (int second : tails) {
            for (int third : tails) {
                longer << around(bytesOf({lead, second, third}));
                if (lead >= 0xF0)
                    longer << around(bytesOf({lead, second, third, 0x80})) << around(bytesOf({lead, second, third, 'a'}));
            }
        }
    }
    QTest::newRow("starts of three and four bytes") << longer;

    QRandomGenerator random(1456);
    const QList<QByteArray> characters{"a", "\n", "\xC3\xA9", "\xE4\xB8\xAD", "\xEF\xBF\xBD", "\xF0\x9F\x98\x80",
                                       "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF", "\xEE\x80\x80"};
    QList<QByteArray> texts;
    for (int round = 0; round < 400; ++round) {
        QByteArray text;
        // A few long enough for the unit count's sums of many blocks.
        const int length = int(round % 40 == 0 ? random.bounded(2000, 9000) : random.bounded(1, 600));
        while (text.size() < length)
            text += pick(random, characters);
        // Half of them broken: a byte changed, dropped or put in.
        if (round % 2) {
            const int at = int(random.bounded(text.size()));
            switch (random.bounded(3)) {
            case 0: text[at] = char(random.bounded(256)); break;
            case 1: text.remove(at, 1); break;
            default: text.insert(at, char(random.bounded(0x80, 0x100))); break;
            }
        }
        texts << text;
    }
    // Every byte of a column counting, for thousands of bytes.
    texts << QByteArray(5000, 'a') << QByteArray("\xF0\x9F\x98\x80").repeated(1500);
    QTest::newRow("random texts") << texts;
}

void TestTextIo::wideUtf8Check()
{
    QFETCH(QList<QByteArray>, inputs);
    int wellFormed = 0;
    for (const QByteArray &bytes : inputs) {
        const bool expected = QByteArrayView(bytes).isValidUtf8();
        if (isWellFormedUtf8(bytes) != expected || isWellFormedUtf8Scalar(bytes) != expected)
            QFAIL(qPrintable(QStringLiteral("%1: Qt says %2").arg(QString::fromLatin1(bytes.toHex(' '))).arg(expected)));
        if (expected && utf16UnitsOfUtf8(bytes) != QString::fromUtf8(bytes).size())
            QFAIL(qPrintable(QStringLiteral("%1: %2 units counted, %3 decoded")
                                 .arg(QString::fromLatin1(bytes.toHex(' ')))
                                 .arg(utf16UnitsOfUtf8(bytes))
                                 .arg(QString::fromUtf8(bytes).size())));
        wellFormed += expected;
        if (!expected)
            continue;
        // Skipping units a block at a time lands on a character's start, with
        // the units passed those of the bytes passed.
        const qsizetype total = utf16UnitsOfUtf8(bytes);
        for (qint64 sought : {qint64(0), qint64(1), qint64(15), qint64(16), qint64(17), total / 2, total - 1, total}) {
            qint64 left = sought;
            const qsizetype passed = utf8SkipUnits(bytes, &left);
            if (left < 0 || left > sought || passed > bytes.size()
                || (passed < bytes.size() && (uchar(bytes.at(passed)) & 0xC0) == 0x80)
                || utf16UnitsOfUtf8(bytes.first(passed)) != sought - left
                || (left >= 32 && passed + 16 <= bytes.size()))
                QFAIL(qPrintable(QStringLiteral("%1: %2 units sought, %3 bytes passed, %4 left")
                                     .arg(QString::fromLatin1(bytes.toHex(' ')))
                                     .arg(sought).arg(passed).arg(left)));
        }
    }
    // Both answers occur in every table.
    QVERIFY(wellFormed > 0 && wellFormed < inputs.size());
}


// Pieces decoded in two halves on two threads give the very text, piece by
// piece, that one decoder gives: on prose and on random and hostile bytes
// (lead bytes and cut sequences right before a line feed, invalid bytes, the
// encoded U+FFFD), with chunk sizes that put the piece ends and the cut at every
// offset. Encodings off the list keep one decoder. UTF-8 that is only checked
// is checked in halves, with the verdict of one check.
void TestTextIo::parallelDecoding_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<bool>("parallel");
    QTest::addColumn<bool>("checkedOnly");
    for (const char *codec : { "GB18030", "GBK", "Big5", "Big5-HKSCS", "Shift_JIS", "EUC-JP", "EUC-KR", "windows-949",
                               "windows-1252", "KOI8-R" })
        QTest::newRow(codec) << QByteArray(codec) << true << false;
    for (const char *codec : { "ISO-2022-JP", "HZ-GB-2312", "UTF-8", "UTF-16LE", "UTF-32BE" })
        QTest::newRow(codec) << QByteArray(codec) << false << false;
    QTest::newRow("UTF-8 checked only") << QByteArray("UTF-8") << false << true;
}

void TestTextIo::parallelDecoding()
{
    QFETCH(QByteArray, codec);
    QFETCH(bool, parallel);
    QFETCH(bool, checkedOnly);
    QTextCodec *found = QTextCodec::codecForName(codec);
    QVERIFY(found);
    QCOMPARE(lineFeedStandsAlone(found), parallel);
    QRandomGenerator random(qHash(codec));
    static const QList<QByteArray> hostile {
        "\n", "\r\n", "a", "\x81\n", "\x81\x30\n", "\x81\x30\x81\n", "\x84\x31\xA4\x37", "\x84\x31\x95\x33",
        "\xA4\n", "\x82\n", "\x8E\n", "\x8F\xA1\n", "\xFF", "\x80", "\xA1", "\x1B$B\n", "~{\n",
        "\xE4\xB8\n", "\xD6\xD0", "\x83\x40", "\x00\n\x00",
    };
    const QString prose = repeated(kHans, 3) + QStringLiteral("\nabc €\n") + repeated(kHans, 2) + QStringLiteral("\n");
    QList<QByteArray> inputs { found->fromUnicode(prose), found->fromUnicode(prose) + "\x81" };
    for (int round = 0; round < 30; ++round) {
        QByteArray bytes;
        for (int i = int(random.bounded(40)); i > 0; --i)
            bytes += random.bounded(2) ? pick(random, hostile) : randomBytes(random, 1);
        inputs.append(bytes);
    }
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    qsizetype halved = 0;
    for (QByteArray &bytes : inputs) {
        for (qsizetype chunk : { 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 16, 23, 31, 64, 257 }) {
            QBuffer one(&bytes);
            QBuffer two(&bytes);
            QVERIFY(one.open(QIODevice::ReadOnly) && two.open(QIODevice::ReadOnly));
            ChunkDecoder single(found, &one, chunk, true);
            ChunkDecoder halves(found, &two, chunk, true);
            halves.setParallel(&pool, 2);
            single.setUtf8CheckedOnly(checkedOnly);
            halves.setUtf8CheckedOnly(checkedOnly);
            for (;;) {
                QString expected;
                QString text;
                const qsizetype units = single.next(&expected);
                QCOMPARE(halves.next(&text), units);
                QCOMPARE(text, expected);
                QCOMPARE(halves.pieceBytes(), single.pieceBytes());
                QCOMPARE(halves.pieceIsUtf8(), single.pieceIsUtf8());
                QCOMPARE(halves.pieceNextByte(), single.pieceNextByte());
                QCOMPARE(halves.needsMoreData(), single.needsMoreData());
                if (units < 0)
                    break;
            }
            QVERIFY(single.atEnd() && halves.atEnd());
            halved += halves.parallelPieces();
        }
    }
    QCOMPARE(halved > 0, parallel || checkedOnly);
}

// A job the helper pool has not started when its result is needed is done by
// the thread that needs it; one it has started is waited for.
void TestTextIo::handoffTakenBack()
{
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QSemaphore started;
    QSemaphore release;
    pool.start([&] { started.release(); release.acquire(); });
    started.acquire();
    Handoff handoff;
    QThread *ranOn = nullptr;
    handoff.start(&pool, [&] { ranOn = QThread::currentThread(); });
    handoff.finish();
    release.release(); // before any check, so that a failure cannot hang the pool
    QVERIFY(pool.waitForDone());
    QCOMPARE(ranOn, QThread::currentThread());

    handoff.start(&pool, [&] { started.release(); ranOn = QThread::currentThread(); });
    started.acquire(); // the pool's thread has it
    handoff.finish();
    QVERIFY(ranOn && ranOn != QThread::currentThread());

    // The pool keeps its thread from one job to the next: a fresh thread
    // for every piece would cost more than the half it decodes.
    static thread_local int runsHere = 0;
    int before = -1;
    handoff.start(&pool, [&] { started.release(); before = runsHere++; });
    started.acquire();
    handoff.finish();
    QCOMPARE(before, 0);
    handoff.start(&pool, [&] { started.release(); before = runsHere++; });
    started.acquire();
    handoff.finish();
    QCOMPARE(before, 1);
}

QTEST_GUILESS_MAIN(TestTextIo)
#include "tst_textio.moc"
