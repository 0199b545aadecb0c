// The streaming split against the whole-text oracle.
#include "splitfixtures.h"
#include "splitrun.h"
#include "everydayprose.h"
#include "randombytes.h"
#include "wholetextsplit.h"

#include "settings/splitchoices.h"
#include "split/chapterheading.h"
#include "split/splitoptions.h"
#include "split/splitpaths.h"
#include "split/splitways.h"
#include "split/textsplitengine.h"
#include "split/textsplittask.h"
#include "textio/codeclookup.h"
#include "textio/mbcsstructure.h"
#include "textio/textencoding.h"
#include "textio/unicodeform.h"
#include "textio/unitcounter.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <functional>

class TestSplitDiff : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void randomInvariants();
    void streamMatchesWhole_data();
    void streamMatchesWhole();
    void longTextsMatchWhole_data();
    void longTextsMatchWhole();
    void longExpressionsMatchWhole_data();
    void longExpressionsMatchWhole();
    void csvMatchesWhole_data();
    void csvMatchesWhole();
    void windowEdges_data();
    void windowEdges();
    void longMatchReadOnce_data();
    void longMatchReadOnce();
    void manyLinesPassed_data();
    void manyLinesPassed();

private:
    // Adds a row of the given name for each read path; its columns follow.
    using RowAdder = std::function<QTestData &(const char *)>;
    void addStreamRows(const std::function<void(const RowAdder &)> &rows);
    // csv: the text is CSV records, which no way cuts.
    void matchWhole(bool csv = false);

    QScopedPointer<QTemporaryDir> m_dir;
    QString m_input;
    QString m_out;
};

void TestSplitDiff::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_input = m_dir->filePath(QStringLiteral("in.txt"));
    m_out = m_dir->filePath(QStringLiteral("out"));
}


// Random texts and settings of ways 1 to 4: the bodies put together give the text
// back, and every part obeys its way's measure.
void TestSplitDiff::randomInvariants()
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

// The streaming engine against the whole-text oracle: random texts in several
// encodings, all five ways with random settings, a window of a few bytes so
// that every cut, terminator, separator and match meets its edge. Part files
// byte for byte, records and outcome alike. The texts of a few real windows
// are rows of their own functions, which CTest runs as entries of their own.
namespace {
constexpr int ChapterWay = 6;
// How the way's parts are packed into parts.
constexpr int NotPacked = 0;
constexpr int PackedByCount = 1;
constexpr int PackedBySize = 2;

bool isSingleByteRow(const QByteArray &encoding)
{
    return encoding == "windows-1252" || encoding == "VISCII";
}
}

void TestSplitDiff::addStreamRows(const std::function<void(const RowAdder &)> &rows)
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<bool>("lead");    // a Chinese first line, so that detection is sure
    QTest::addColumn<bool>("invalid"); // bytes no decoder accepts, put anywhere
    QTest::addColumn<int>("way");      // 0: any; ChapterWay: the expression way with the chapter headings
    QTest::addColumn<bool>("big");     // texts of a few real windows, markers near their edges
    QTest::addColumn<int>("packing");  // the way's parts packed by count or by size
    rows([](const char *name) -> QTestData & { return QTest::newRow(name); });
}

void TestSplitDiff::streamMatchesWhole_data()
{
    addStreamRows([](const RowAdder &row) {
        row("ASCII") << QByteArray("UTF-8") << false << false << 0 << false << NotPacked;
        row("UTF-8") << QByteArray("UTF-8") << true << false << 0 << false << NotPacked;
        row("UTF-8 with mark") << QByteArray("UTF-8 mark") << true << false << 0 << false << NotPacked;
        row("UTF-8 invalid") << QByteArray("UTF-8") << true << true << 0 << false << NotPacked;
        row("UTF-16LE") << QByteArray("UTF-16LE") << false << false << 0 << false << NotPacked;
        row("UTF-16BE") << QByteArray("UTF-16BE") << true << false << 0 << false << NotPacked;
        row("GB18030") << QByteArray("GB18030") << true << false << 0 << false << NotPacked;
        row("GB18030 invalid") << QByteArray("GB18030") << true << true << 0 << false << NotPacked;
        row("Shift_JIS") << QByteArray("Shift_JIS") << true << true << 0 << false << NotPacked;
        row("EUC-JP") << QByteArray("EUC-JP") << true << true << 0 << false << NotPacked;
        row("Big5") << QByteArray("Big5") << true << true << 0 << false << NotPacked;
        row("windows-1252") << QByteArray("windows-1252") << false << true << 0 << false << NotPacked;
        row("VISCII") << QByteArray("VISCII") << false << true << 0 << false << NotPacked;
        row("UTF-16 without mark") << QByteArray("UTF-16") << false << false << 0 << false << NotPacked;
        row("UTF-16LE invalid") << QByteArray("UTF-16LE") << true << true << 0 << false << NotPacked;
        row("astral by size UTF-8") << QByteArray("UTF-8") << true << false << 2 << false << NotPacked;
        row("astral by count UTF-16BE") << QByteArray("UTF-16BE") << true << false << 1 << false << NotPacked;
        row("expressions ASCII") << QByteArray("UTF-8") << false << false << 5 << false << NotPacked;
        row("expressions UTF-8") << QByteArray("UTF-8") << true << true << 5 << false << NotPacked;
        row("expressions UTF-8 well-formed") << QByteArray("UTF-8") << true << false << 5 << false << NotPacked;
        row("expressions UTF-8 with mark") << QByteArray("UTF-8 mark") << true << false << 5 << false << NotPacked;
        row("expressions UTF-16LE") << QByteArray("UTF-16LE") << true << false << 5 << false << NotPacked;
        row("chapters UTF-8") << QByteArray("UTF-8") << true << true << ChapterWay << false << NotPacked;
        row("chapters GB18030") << QByteArray("GB18030") << true << false << ChapterWay << false << NotPacked;
        row("chapters UTF-16LE") << QByteArray("UTF-16LE") << false << false << ChapterWay << false << NotPacked;
        row("chapters by count UTF-8") << QByteArray("UTF-8") << true << true << ChapterWay << false << PackedByCount;
        row("chapters by size GB18030") << QByteArray("GB18030") << true << false << ChapterWay << false << PackedBySize;
        row("chapters by size UTF-16LE") << QByteArray("UTF-16LE") << false << false << ChapterWay << false
                                         << PackedBySize;
        row("chapters by count UTF-16LE") << QByteArray("UTF-16LE") << false << false << ChapterWay << false
                                          << PackedByCount;
        row("separators by count UTF-8") << QByteArray("UTF-8") << true << false << 4 << false << PackedByCount;
        row("separators by size UTF-16BE") << QByteArray("UTF-16BE") << true << false << 4 << false << PackedBySize;
        row("expressions by count UTF-8") << QByteArray("UTF-8") << true << true << 5 << false << PackedByCount;
        row("expressions by size ASCII") << QByteArray("UTF-8") << false << false << 5 << false << PackedBySize;
    });
}

void TestSplitDiff::longTextsMatchWhole_data()
{
    addStreamRows([](const RowAdder &row) {
        row("long texts") << QByteArray("UTF-8") << true << false << 0 << true << NotPacked;
    });
}

void TestSplitDiff::longExpressionsMatchWhole_data()
{
    addStreamRows([](const RowAdder &row) {
        row("long texts expressions") << QByteArray("UTF-8") << true << false << 5 << true << NotPacked;
    });
}

// CSV records: quoted fields with delimiters, doubled quotes and line breaks,
// quotes left open, in the Unicode forms and a multi-byte encoding.
void TestSplitDiff::csvMatchesWhole_data()
{
    addStreamRows([](const RowAdder &row) {
        row("CSV ASCII") << QByteArray("UTF-8") << false << false << 0 << false << NotPacked;
        row("CSV UTF-8") << QByteArray("UTF-8") << true << false << 0 << false << NotPacked;
        row("CSV UTF-16LE") << QByteArray("UTF-16LE") << false << false << 0 << false << NotPacked;
        row("CSV UTF-16BE invalid") << QByteArray("UTF-16BE") << true << true << 0 << false << NotPacked;
        row("CSV GB18030") << QByteArray("GB18030") << true << false << 0 << false << NotPacked;
        row("CSV expressions UTF-8") << QByteArray("UTF-8") << true << false << 5 << false << NotPacked;
        row("CSV separators by count UTF-8") << QByteArray("UTF-8") << true << false << 4 << false << PackedByCount;
    });
}

void TestSplitDiff::csvMatchesWhole()
{
    matchWhole(true);
}

void TestSplitDiff::streamMatchesWhole()
{
    matchWhole();
}

void TestSplitDiff::longTextsMatchWhole()
{
    matchWhole();
}

void TestSplitDiff::longExpressionsMatchWhole()
{
    matchWhole();
}

void TestSplitDiff::matchWhole(bool csv)
{
    QFETCH(QByteArray, encoding);
    QFETCH(bool, lead);
    QFETCH(bool, invalid);
    QFETCH(int, way);
    QFETCH(bool, big);
    QFETCH(int, packing);
    const bool utf16 = encoding.startsWith("UTF-16");
    const bool ascii = !lead && encoding == "UTF-8";
    QRandomGenerator random(qHash(QByteArray(QTest::currentDataTag())));

    QStringList pieces { "a", "b", "ab", "x", "|", "\n", "\r\n", "\r", "\n\n\n", "\r\n\r\n", "\n\r", "1", "23" };
    if (!ascii)
        pieces << "中" << "文字" << "第" << "章" << "第1章" << "第23章" << "😀" << "𠀀" << "é" << "\uFEFF";
    const bool chapters = way == ChapterWay;
    if (chapters)
        pieces << "第十二章" << "第一百零三回 题" << "第 3 章" << "楔子" << "序" << "序号" << "番外一" << "Chapter XIV"
               << "CHAPTER 2" << "Chapters" << "　" << " " << "\t" << "\n第2章\n"
               // prose that begins like a heading, and blanks of no width or no break
               << "课" << "合" << "是" << "他" << "，" << "。" << "！" << "\n第三回头看了一眼。\n" << "\n第一节课\n"
               << "\u00A0" << "\u200B" << "\u2060" << "\f";
    if (utf16)
        pieces << QString(QChar(0xD83D)) << QString(QChar(0xDE00));
    QStringList separators { "|", "\n", "ab", "\r\n\r\n", "aba", "x" };
    QStringList patterns { "\\r?\\n", "ab|a", "a.*?b", "x*", "$", "^a", "b$", "(?<=a)b", "(?<![a|])\\n",
                           "\\b", "a\\z", "[ab]+", "a.*b", "\\|", "(?<=b\\n\\n|x\\r\\n).", "(?<=...)[x|]", "(?<=a(?<=\\n.)..).",
                           "(?=ab)", "(?=x)|\\n", "\\Ga", "\\Gb|x", "(?<=\\G.)b", "(a|b|\\n|\\r|1|23)+x", "(?:.|\\n)*?\\|",
                           "zq", "a.*zq", "(?-s)a.*zq", "(?m)^a.*zq$", "xx\\|" };
    if (!ascii) {
        separators << "中" << "文字文" << "😀";
        patterns << "第[0-9]+章" << "(?<=章)." << "[😀中]" << "\\d+" << "(?<=😀(?<!文)..)\\n" << "字\\B";
    }
    if (csv) {
        pieces << "\"" << "\"\"" << "," << ";" << "\t" << "\"a,b\"" << "\"x\ny\"" << "\"q\"\"\r\n\"" << ",\"" << "\"\n";
        separators << "," << "\"" << "\n\"";
        patterns << "\"" << "(?m)^\"" << ",\\n" << "[,;\\t]";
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

    QTextCodec *codec = encoding == "VISCII" ? codecForCharsetName(QStringLiteral("VISCII"))
        : QTextCodec::codecForName(encoding == "UTF-8 mark" ? "UTF-8" : encoding.constData());
    QVERIFY(codec);
    // Short texts in a single-byte encoding are named, as no detector could tell them.
    const QString chosen = isSingleByteRow(encoding) ? QString::fromLatin1(encoding) : QString();
    // The size and count ways pass text over undecoded where its bytes tell its length.
    const bool passes = UnitCounter(codec).isValid() && !csv;
    qint64 passedBytes = 0;
    bool amountWay = false;
    // A part count of UTF-8 or a legacy multi-byte text is counted in halves,
    // apart, where it is longer than two reads.
    const bool halves = !csv && (unicodeFormOf(codec) == UnicodeForm::Utf8 || MbcsStructure::forCodec(codec));
    bool countWay = false;
    bool halvedCount = false;
    // An expression without "\G" searches UTF-8 in its bytes where nothing
    // else looks at the text.
    const bool searchesUtf8 = unicodeFormOf(codec) == UnicodeForm::Utf8 && !csv && packing == NotPacked;
    bool searchableWay = false;
    qint64 searchedUtf8 = 0;
    if (big) {
        // Few markers in a long filler, many of them a character or a few from
        // where a window ends; matches from one marker to the next span windows.
        pieces = QStringList { "a", "b", "ab", "1", "23", " " };
        separators = QStringList { "x", "|", "x|" };
        patterns = QStringList { "x", "(?=x)", "(?=x\\|)", "\\Gx|\\|", "\\G[ab1]", "(?<=x)", "x[^|]*\\|",
                                 "x(?:a|b|1|23| )*?\\|", "\\n", "$", "(?<=\\|).", "\\b(?=x)",
                                 "a.*zq", "xx" };
    }
    LogCapture quiet;
    int partsSeen = 0;
    for (int round = 0; round < (big ? 5 : 60); ++round) {
        XCfgTextSplit settings;
        settings.SplitWay = chapters ? int(SplitBySeparateRegex) : way > 0 ? way : 1 + int(random.bounded(5));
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
        if (chapters) {
            settings.SeparateRegex = chapterheading::expression(random.bounded(2) == 0 ? 6 : 40);
            settings.SeparateStringPlace = SeparatorInLowerPart;
        }
        settings.PartHeadAddText = random.bounded(3) == 0;
        settings.PartHeadText = pick(random, heads);
        settings.PartTailAddText = random.bounded(3) == 0;
        settings.PartTailText = pick(random, heads);
        settings.File = m_input;
        settings.Path = m_out + QString::number(round);
        QVERIFY(writeFile(m_input, input));
        SplitOptions options;
        options.csvRecords = csv;
        options.csvDelimiter = pick(random, QStringList { ",", ";", "\t" }).at(0);
        // Now and then through a command that writes the part's file itself: no
        // copy between two files, so text passed over is read and written.
        if (round % 16 == 5)
            options.filter = QStringLiteral("cat > \"$FILE\"");
        if (csv && random.bounded(3) == 0)
            options.repeatHeaderLines = 1 + int(random.bounded(2));

        if (packing == PackedByCount)
            options.chaptersPerPart = 1 + int(random.bounded(4));
        else if (packing == PackedBySize)
            options.packSize = QString::number(1 + random.bounded(round % 4 == 3 ? 400 : 40));
        SplitOptions packedOnly;
        packedOnly.chaptersPerPart = options.chaptersPerPart;
        packedOnly.packSize = options.packSize;
        const WholeTextSplit expected = wholeTextSplit(input, settings, options, chosen);
        // A long text in one real window, too: cuts far into a piece.
        const qsizetype chunk = big || (round % 4 == 3 && random.bounded(2) == 0)
            ? (random.bounded(3) == 0 ? 65536 : kWindow)
            : random.bounded(4) == 0 ? 64 : 1 + random.bounded(8);

        TextSplitTask task;
        task.settings = settings;
        task.options = options;
        task.setChunkBytes(chunk);
        task.inputEncoding = chosen;
        QList<FileTaskSign> signs;
        QObject::connect(&task, &FileTask::sign_task, [&](const FileTaskSign &info) {
            // The chapter audit's notes are no parts.
            if (info.kind != FileTaskSign::TaskProgress && info.kind != FileTaskSign::ItemNote)
                signs << info;
        });
        // An empty folder: a part that failed before its file was made must not read as an earlier round's.
        QDir(settings.Path).removeRecursively();
        task.run();
        passedBytes += task.passedBytes();
        halvedCount = halvedCount || task.countedInHalves();
        countWay = countWay || settings.SplitWay == SplitByPartNum;
        amountWay = amountWay || settings.SplitWay == SplitByPartNum || settings.SplitWay == SplitByPartSize;
        searchableWay = searchableWay
            || (settings.SplitWay == SplitBySeparateRegex && !chapters && !settings.SeparateRegex.contains("\\G"));

        const QString what = QStringLiteral("round %1 way %2 chunk %3 input %4 settings %5 %6 %7 %8 csv %9")
                                 .arg(round).arg(settings.SplitWay).arg(chunk)
                                 .arg(QString::fromLatin1(input.toHex(' ')), settings.SeparateString,
                                      settings.SeparateRegex)
                                 .arg(settings.SeparateStringPlace).arg(settings.PartSize)
                                 .arg(csv ? QString(options.csvDelimiter) + QString::number(options.repeatHeaderLines) : QString())
                             + QStringLiteral(" packed %1 %2").arg(options.chaptersPerPart).arg(options.packSize);
        QList<QByteArray> parts;
        QList<FileTaskSign::Kind> kinds;
        for (const FileTaskSign &info : std::as_const(signs)) {
            kinds << info.kind;
            if (info.kind == FileTaskSign::ItemFinished) {
                QCOMPARE(info.target, joinPath(settings.Path, partFileName(settings.File, parts.size() + 1)));
                const bool last = parts.size() == expected.parts.size() - 1;
                // A failed part is removed, or failed before its file was made.
                const bool failedPart = last && expected.code == -1;
                QVERIFY2(failedPart ? info.code == int(FileTask::RemovedCode) || info.code == -1
                                    : info.code == (last ? expected.code : 0),
                         qPrintable(what + QStringLiteral(" part %1 code %2 %3 expected %4 %5")
                                               .arg(parts.size() + 1).arg(info.code).arg(info.message)
                                               .arg(expected.code).arg(expected.message)));
                parts << readFile(info.target);
            }
        }
        QList<FileTaskSign::Kind> expectedKinds { FileTaskSign::TaskStarted };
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
        // Text passed over undecoded never hides replaced bytes from the warning;
        // head and tail characters the parts cannot hold are told before them.
        const QStringList warnings = expected.warnings
            + (expected.replaced > 0 ? QStringList{ replacedText(expected.replaced) } : QStringList());
        if (expected.code == 0)
            QVERIFY2(task.warning == warnings.join(QStringLiteral("；")),
                     qPrintable(QStringLiteral("warning %1, %2 replaced expected; ").arg(task.warning).arg(expected.replaced) + what));
        for (qsizetype i = 0; i < qMin(parts.size(), expected.parts.size()); ++i)
            QVERIFY2(parts.at(i) == expected.parts.at(i),
                     qPrintable(what + QStringLiteral(" part %1: %2 expected %3").arg(i + 1)
                                           .arg(QString::fromLatin1(parts.at(i).toHex(' ')),
                                                QString::fromLatin1(expected.parts.at(i).toHex(' ')))));
        partsSeen += int(parts.size());

        // Where the expression searched UTF-8 undecoded, the same split in
        // decoded text cuts the same parts.
        searchedUtf8 += task.searchedUtf8Bytes();
        if (task.searchedUtf8Bytes() > 0) {
            SplitOptions decoded = options;
            decoded.searchUtf8 = false;
            settings.Path = m_out + QStringLiteral("d") + QString::number(round);
            const SplitRun run = runSplit(settings, {}, chunk, 100, decoded);
            QVERIFY2(run.code == expected.code && run.parts == parts,
                     qPrintable(what + QStringLiteral(" in decoded text: parts %1").arg(hex(run.parts))));
            settings.Path = m_out + QString::number(round);
        }

        // Every fourth round, the same split with a repeated header, against the
        // oracle's; in every other one of those and every fourth round besides,
        // with the empty parts left out.
        if ((round % 4 == 1 || round % 4 == 2) && !csv) {
            SplitOptions options = packedOnly;
            options.repeatHeaderLines = round % 4 == 1 ? 1 + (round / 4) % 3 : 0;
            options.elideEmpty = round % 4 == 2 || (round / 4) % 2 == 0;
            settings.Path = m_out + QStringLiteral("h") + QString::number(round);
            const WholeTextSplit expectedWithHeader = wholeTextSplit(input, settings, options, chosen);
            TextSplitTask headerTask;
            headerTask.settings = settings;
            headerTask.options = options;
            headerTask.setChunkBytes(chunk);
            headerTask.inputEncoding = chosen;
            QList<QByteArray> headerParts;
            int headerCode = 0;
            bool consecutive = true;
            QObject::connect(&headerTask, &FileTask::sign_task, [&](const FileTaskSign &info) {
                if (info.kind == FileTaskSign::ItemFinished) {
                    consecutive = consecutive
                        && info.target == joinPath(settings.Path, partFileName(settings.File, headerParts.size() + 1));
                    headerParts << readFile(info.target);
                }
                if (info.kind == FileTaskSign::TaskFinished)
                    headerCode = info.code;
            });
            headerTask.run();
            passedBytes += headerTask.passedBytes();
            const QString withHeader = what + QStringLiteral(" header lines %1 empty parts left out %2")
                                                  .arg(options.repeatHeaderLines).arg(options.elideEmpty);
            QVERIFY2(headerCode == expectedWithHeader.code, qPrintable(withHeader));
            QVERIFY2(consecutive, qPrintable(withHeader));
            QVERIFY2(headerParts == expectedWithHeader.parts,
                     qPrintable(withHeader + QStringLiteral(" parts %1 expected %2")
                                                 .arg(hex(headerParts), hex(expectedWithHeader.parts))));
            settings.Path = m_out + QString::number(round);
        }

        // Every fourth round, the same split in another encoding, with a header
        // and every other time a mark, against the oracle's.
        if (round % 4 == 2) {
            SplitOptions options;
            options.repeatHeaderLines = 1;
            options.outputEncoding = unicodeFormOf(codec) == UnicodeForm::Utf8 ? QStringLiteral("UTF-16BE")
                                                                               : QStringLiteral("UTF-8");
            options.byteOrderMark = (round / 4) % 2 == 0;
            settings.Path = m_out + QStringLiteral("e") + QString::number(round);
            const WholeTextSplit expectedEncoded = wholeTextSplit(input, settings, options, chosen);
            TextSplitTask encodedTask;
            encodedTask.settings = settings;
            encodedTask.options = options;
            encodedTask.setChunkBytes(chunk);
            encodedTask.inputEncoding = chosen;
            QList<QByteArray> encodedParts;
            int encodedCode = 0;
            QObject::connect(&encodedTask, &FileTask::sign_task, [&](const FileTaskSign &info) {
                if (info.kind == FileTaskSign::ItemFinished)
                    encodedParts << readFile(info.target);
                if (info.kind == FileTaskSign::TaskFinished)
                    encodedCode = info.code;
            });
            encodedTask.run();
            const QString encoded = what + QStringLiteral(" in %1").arg(options.outputEncoding);
            QVERIFY2(encodedCode == expectedEncoded.code, qPrintable(encoded));
            QVERIFY2(encodedParts == expectedEncoded.parts,
                     qPrintable(encoded + QStringLiteral(" parts %1 expected %2")
                                              .arg(hex(encodedParts), hex(expectedEncoded.parts))));
            settings.Path = m_out + QString::number(round);
        }

        // Every third round, the preview of the same split measures the same parts.
        if (round % 3 == 0) {
            TextSplitTask previewTask;
            previewTask.settings = settings;
            previewTask.options = options;
            previewTask.options.measureOnly = true;
            previewTask.setChunkBytes(chunk);
            previewTask.inputEncoding = chosen;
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
                // A part that failed and was taken away has no figures.
                const bool removed = expected.lastRemoved && i == expected.parts.size() - 1;
                QVERIFY2(rows.at(i).figures.bytes == (removed ? -1 : expected.parts.at(i).size()),
                         qPrintable(what + QStringLiteral(" preview of part %1").arg(i + 1)));
            }
        }
    }
    // Not a run of refusals: most rounds wrote several parts (fewer by records or packed).
    QVERIFY2(partsSeen > (big ? 8 : csv || packing != NotPacked ? 60 : 120), qPrintable(QString::number(partsSeen)));
    // The cuts above were checked where text was passed over, not only decoded.
    if (passes && amountWay)
        QVERIFY(passedBytes > 0);
    if (halves && countWay)
        QVERIFY(halvedCount);
    if (searchesUtf8 && searchableWay)
        QVERIFY(searchedUtf8 > 0);
}

// Cases that put a match or a cut exactly where a read window ends, at the real
// window and at a tiny one: the part sizes as stated and as the oracle cuts.
void TestSplitDiff::windowEdges_data()
{
    QTest::addColumn<XCfgTextSplit>("settings");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<qsizetype>("chunk");
    QTest::addColumn<QList<qsizetype>>("sizes");

    for (const qsizetype w : { kWindow, qsizetype(16) }) {
        const QByteArray at = w == kWindow ? " real" : " tiny";
        // An empty match right where the window ends is a cut, not the part's start.
        QTest::newRow("lookahead at the edge" + at)
            << way5("(?=QR)", 0) << QByteArray(w - 1, 'x') + "QR" + QByteArray(100, 'x') + "QRxx" << w
            << QList<qsizetype> { w - 1, 102, 4 };
        // A Chinese first line for the detector, then the chapter's start near
        // the edge of the first window past it.
        const QByteArray lead = kChineseLead.toUtf8();
        const qsizetype edge = (lead.size() / w + 1) * w;
        const QByteArray chapter = QStringLiteral("第1章").toUtf8();
        for (const int back : { 6, 4, 1 })
            QTest::newRow("chapter " + QByteArray::number(back) + " before the edge" + at)
                << way5("(?=第[0-9]+章)", 1) << lead + QByteArray(edge - back - lead.size(), 'x') + chapter + "text"
                << w << QList<qsizetype> { edge - back, chapter.size() + 4 };
        // "\G" holds where the search began, not where a window begins.
        QTest::newRow("\\G at a window start" + at) << way5("\\Gb", 1) << QByteArray(w, 'a') + "baaa" << w
                                                    << QList<qsizetype> { w + 4 };
        QTest::newRow("\\G at the part start" + at) << way5("\\Gb|c", 1) << QByteArray(w, 'a') + "cbaaa" << w
                                                    << QList<qsizetype> { w, 1, 4 };
        // Matches far longer than the compiled code's stack of old, over many windows.
        QByteArray letters = "x";
        for (int i = 0; i < 30000; ++i)
            letters += "abcdefghij";
        QTest::newRow("long alternation match" + at) << way5("(a|b|c|d|e|f|g|h|i|j)+END", 1) << letters + "END tail"
                                                     << w << QList<qsizetype> { 1, 300008 };
        QTest::newRow("long lazy match" + at) << way5("(.|\\n)*?END", 0) << QByteArray("ab\n").repeated(100000) + "END!"
                                              << w << QList<qsizetype> { 300003, 1 };
    }
}

void TestSplitDiff::windowEdges()
{
    QFETCH(XCfgTextSplit, settings);
    QFETCH(QByteArray, input);
    QFETCH(qsizetype, chunk);
    QFETCH(QList<qsizetype>, sizes);

    QVERIFY(writeFile(m_input, input));
    settings.File = m_input;
    settings.Path = m_out;
    const SplitRun run = runChunked(settings, chunk);
    QCOMPARE(run.message, QString());
    QCOMPARE(run.code, 0);
    QCOMPARE(sizesOf(run.parts), sizes);
    const WholeTextSplit expected = wholeTextSplit(input, settings);
    QCOMPARE(expected.code, 0);
    QVERIFY(run.parts == expected.parts);
}

// A match that spans many windows is searched a few times over in all, not once
// more for every piece read.
void TestSplitDiff::longMatchReadOnce_data()
{
    QTest::addColumn<qsizetype>("chunk");
    QTest::addColumn<int>("length");
    QTest::newRow("real window") << kWindow << int(6 * kWindow);
    QTest::newRow("tiny window") << qsizetype(64) << 200000;
}

void TestSplitDiff::longMatchReadOnce()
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

// Parts of many lines pass most of them undecoded, a block of line feeds at
// a time where no CR is near: the parts are still the oracle's.
void TestSplitDiff::manyLinesPassed_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QStringList>("terminators");
    QTest::addColumn<qsizetype>("chunk");
    for (const qsizetype chunk : { qsizetype(64), kWindow }) {
        const QByteArray at = chunk == kWindow ? " real window" : " tiny window";
        QTest::newRow("LF UTF-8" + at) << QByteArray("UTF-8") << QStringList { "\n", "\n\n" } << chunk;
        QTest::newRow("CR LF GB18030" + at) << QByteArray("GB18030") << QStringList { "\r\n", "\r\n\r\n" } << chunk;
        QTest::newRow("LF, some CR, windows-1252" + at)
            << QByteArray("windows-1252") << QStringList { "\n", "\n", "\n\n\n", "\r", "\n\r" } << chunk;
    }
}

void TestSplitDiff::manyLinesPassed()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QStringList, terminators);
    QFETCH(qsizetype, chunk);
    QRandomGenerator random(qHash(QByteArray(QTest::currentDataTag())));
    QTextCodec *codec = QTextCodec::codecForName(encoding);
    QVERIFY(codec);
    const QStringList words { "a", "bc", "中文", "é", "😀", " ", "12" };
    QString text = kChineseLead;
    while (text.size() < 3 * kWindow) {
        for (int n = int(random.bounded(12)); n > 0; --n)
            text += words.at(random.bounded(int(words.size())));
        text += terminators.at(random.bounded(int(terminators.size())));
    }
    const QByteArray input = codec->fromUnicode(text);
    QVERIFY(writeFile(m_input, input));
    const QString chosen = encoding == "windows-1252" ? QString::fromLatin1(encoding) : QString();
    for (const int lines : { 57, 4000, 150000 }) {
        // Empty lines merged into the line before: the way's default.
        const bool merged = lines != 4000;
        XCfgTextSplit settings = way3(lines, merged);
        settings.File = m_input;
        settings.Path = m_out + QString::number(lines);
        TextSplitTask task;
        task.settings = settings;
        task.inputEncoding = chosen;
        task.setChunkBytes(chunk);
        QList<QByteArray> parts;
        QObject::connect(&task, &FileTask::sign_task, [&](const FileTaskSign &info) {
            if (info.kind == FileTaskSign::ItemFinished)
                parts << readFile(info.target);
        });
        LogCapture quiet;
        task.run();
        const WholeTextSplit expected = wholeTextSplit(input, settings, SplitOptions(), chosen);
        QCOMPARE(expected.code, 0);
        QVERIFY2(parts == expected.parts, qPrintable(QStringLiteral("%1 lines").arg(lines)));
        // Most of the text, where parts are longer than a window.
        QVERIFY2(task.passedBytes() > (lines > 100000 ? input.size() / 2 : 0),
                 qPrintable(QStringLiteral("%1 lines, %2 of %3 bytes passed").arg(lines).arg(task.passedBytes()).arg(input.size())));
    }
}

QTEST_GUILESS_MAIN(TestSplitDiff)
#include "tst_splitdiff.moc"
