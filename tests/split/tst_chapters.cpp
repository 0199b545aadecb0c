// Chapter headings: the numbers they carry, and which lines are headings.
#include "split/chapteraudit.h"
#include "split/chapterheading.h"
#include "split/chapternumber.h"
#include "split/regexsearch.h"

#include <QtTest>

class TestChapters : public QObject
{
    Q_OBJECT

private slots:
    void numbers_data();
    void numbers();
    void headings_data();
    void headings();
    void cuts_data();
    void cuts();
    void expressionKnown();
    void audit_data();
    void audit();
};

namespace {
// Where the chapter expression finds headings in text, one search after
// another as the lower part's cuts go on: past each heading line.
QList<qsizetype> headingStarts(const QString &text, int maxLength = chapterheading::DefaultMaxLength)
{
    RegexSearch expression;
    if (expression.compile(chapterheading::expression(maxLength)) != 0)
        return { -2 };
    QList<qsizetype> starts;
    qsizetype start = 0;
    qsizetype length = 0;
    for (qsizetype from = 0; expression.find(text, from, &start, &length) == RegexSearch::Found;
         from = start + length)
        starts << start;
    return starts;
}
}

void TestChapters::numbers_data()
{
    QTest::addColumn<QString>("heading");
    QTest::addColumn<qint64>("number");
    const auto row = [](const char *name, const char *heading, qint64 number) {
        QTest::newRow(name) << QString::fromUtf8(heading) << number;
    };
    row("arabic", "第123章", 123);
    row("full-width", "第１２３章 标题", 123);
    row("hundreds and tens", "第一百二十三章", 123);
    row("liang", "第两百章", 200);
    row("ten alone first", "第十一章", 11);
    row("places with ling", "第一〇三章", 103);
    row("financial", "第壹佰零叁章", 103);
    row("traditional financial", "第貳拾參話", 23);
    row("thousand zero ten", "第一千零十回", 1010);
    row("ten thousands", "第三万零五十章", 30050);
    row("spoken tens", "第一百二章", 120);
    row("spaced", "\u3000第 12 章 开始", 12);
    row("roman", "Chapter XIV", 14);
    row("roman lower with title", "CHAPTER iv: the end", 4);
    row("english arabic", "Chapter 7 Home", 7);
    row("refused: no number", "第章", -1);
    row("refused: two digits before a unit", "第一二百章", -1);
    row("refused: units rising", "第十百章", -1);
    row("refused: mixed scripts", "第1二章", -1);
    row("refused: ten thousand alone", "第万章", -1);
    row("refused: roman not usual", "Chapter IIII", -1);
    row("refused: roman backwards", "Chapter IVX", -1);
    row("refused: mixed case roman", "Chapter Xiv", -1);
    row("refused: a word", "Chapter One", -1);
    row("refused: no kind", "第十二", -1);
    row("refused: prologue", "楔子", -1);
}

void TestChapters::numbers()
{
    QFETCH(QString, heading);
    QFETCH(qint64, number);
    QCOMPARE(chapterNumber(heading), number);
}

// Each line between two lines of prose: a heading, or not one.
void TestChapters::headings_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("heading");
    const auto row = [](const char *name, const QString &line, bool heading) {
        QTest::newRow(name) << line << heading;
    };
    const auto u = [](const char *text) { return QString::fromUtf8(text); };
    row("arabic", u("第12章"), true);
    row("arabic with title", u("第12章 重逢"), true);
    row("title without blank", u("第1章重生"), true);
    row("full-width", u("第１２章"), true);
    row("chinese", u("第一百二十三章 归来"), true);
    row("financial", u("第壹佰零叁章"), true);
    row("blanks inside", u("第 3 章"), true);
    row("volume", u("第一卷 风起"), true);
    row("traditional section", u("第十二節 夜"), true);
    row("traditional episode", u("第三話"), true);
    row("hui", u("第五回 宴"), true);
    row("ideographic indentation", u("\u3000\u3000第三章 雪"), true);
    row("spaces and tab", u(" \t第三章  "), true);
    row("prologue", u("楔子"), true);
    row("preface with title", u("序章 开端"), true);
    row("xu alone", u("序"), true);
    row("extra with number", u("番外一 旧事"), true);
    row("extra piece", u("番外篇：花"), true);
    row("traditional afterword", u("後記"), true);
    row("epilogue with colon", u("尾声：归途"), true);
    row("english", u("Chapter 12"), true);
    row("english roman with title", u("CHAPTER XIV The Storm"), true);
    row("forty characters", u("第一章") + QString(37, QChar(0x4E00)), true);
    row("near miss: forty-one characters", u("第一章") + QString(38, QChar(0x4E00)), false);
    row("near miss: 45 characters", u("第一章") + QString(42, QChar(0x4E00)), false);
    row("near miss: inside a sentence", u("他翻到第三章，读了起来。"), false);
    row("near miss: no number", u("第章"), false);
    row("near miss: no kind", u("第十二"), false);
    row("near miss: other kind", u("第三名"), false);
    row("near miss: a word after xu", u("序号：12"), false);
    row("near miss: a word after preface", u("前言不搭后语"), false);
    row("near miss: chapters", u("Chapters of life"), false);
    row("near miss: lower case", u("chapter 3"), false);
    row("near miss: word number", u("Chapter One"), false);
    row("near miss: number glued", u("Chapter 3a"), false);
    row("near miss: prose before", u("然后 第三章"), false);
}

void TestChapters::headings()
{
    QFETCH(QString, line);
    QFETCH(bool, heading);
    const QString before = QStringLiteral("正文。\n");
    const QList<qsizetype> starts = headingStarts(before + line + QStringLiteral("\n后文。\n"));
    QCOMPARE(starts, heading ? QList<qsizetype>{ before.size() } : QList<qsizetype>{});
}

// Whole texts: where the parts begin after the first, line ends of every kind.
void TestChapters::cuts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QList<qsizetype>>("starts");
    const auto u = [](const char *text) { return QString::fromUtf8(text); };
    QTest::newRow("front matter") << u("书名\n第1章\n甲\n第2章\n乙") << 40 << QList<qsizetype>{ 3, 9 };
    QTest::newRow("heading first") << u("第1章\n甲\n第2章\n乙") << 40 << QList<qsizetype>{ 6 };
    QTest::newRow("blank lines first") << u("\r\n \u3000\r\n  第1章\r\n甲\r\n第2章") << 40
                                       << QList<qsizetype>{ 16 };
    QTest::newRow("lone carriage returns") << u("甲\r第1章\r乙\r第2章") << 40 << QList<qsizetype>{ 2, 8 };
    QTest::newRow("heading at the end") << u("甲\n第1章") << 40 << QList<qsizetype>{ 2 };
    QTest::newRow("headings in a row") << u("序\n第一卷\n第一章\n甲") << 40 << QList<qsizetype>{ 2, 6 };
    QTest::newRow("shorter limit") << u("甲\n第1章 长标题\n第2章") << 5 << QList<qsizetype>{ 10 };
    QTest::newRow("none") << u("甲\n乙\n") << 40 << QList<qsizetype>{};
}

void TestChapters::cuts()
{
    QFETCH(QString, text);
    QFETCH(int, maxLength);
    QFETCH(QList<qsizetype>, starts);
    QCOMPARE(headingStarts(text, maxLength), starts);
}

void TestChapters::expressionKnown()
{
    QCOMPARE(chapterheading::maxLengthOf(chapterheading::expression()), chapterheading::DefaultMaxLength);
    QCOMPARE(chapterheading::maxLengthOf(chapterheading::expression(7)), 7);
    QCOMPARE(chapterheading::maxLengthOf(QStringLiteral("第[0-9]{1,40}章")), 0);
}

void TestChapters::audit_data()
{
    // Chapters as "heading", "heading|length" or "heading|empty" (length 100
    // each unless told), one to a part; findings as "part: words of the text".
    QTest::addColumn<QStringList>("chapters");
    QTest::addColumn<QStringList>("findings");
    const auto row = [](const char *name, const char *chapters, const char *findings) {
        const auto list = [](const char *text) {
            return QString::fromUtf8(text).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        };
        QTest::newRow(name) << list(chapters) << list(findings);
    };
    row("in order", "楔子;第1章 甲;第2章 乙;第三章;番外", "");
    row("skipped", "第1章;第2章;第5章", "3:缺少第 3–4 章");
    row("repeated", "第1章 甲;第2章;第2章 又", "3:序号重复");
    row("backwards", "第七章;第八章;第六章", "3:序号倒退");
    row("volumes start the count again", "第一卷;第1章;第2章;第二卷;第1章;第2章", "");
    row("a volume skipped", "第一卷;第1章;第三卷;第1章", "3:缺少第 2 章");
    row("words counted apart", "第1回;第1章;第2回;第2章", "");
    row("english", "Chapter I;Chapter II;Chapter IV", "3:缺少第 3 章");
    row("empty", "第1章;第2章|empty;第3章", "2:空章节");
    row("a volume's heading is not empty", "第一卷|empty;第1章", "");
    row("ten times the median", "第1章;第2章|1001;第3章;第4章|1000", "2:章节过长");
    row("no heading", "", "1:未找到");
}

void TestChapters::audit()
{
    QFETCH(QStringList, chapters);
    QFETCH(QStringList, findings);
    ChapterAudit audit;
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        const QStringList fields = chapters.at(i).split(QLatin1Char('|'));
        const QString told = fields.value(1);
        audit.addChapter(i + 1, fields.at(0), told.isEmpty() || told == u"empty" ? 100 : told.toLongLong(),
                         told == u"empty");
    }
    const QList<ChapterFinding> found = audit.findings();
    QStringList seen;
    for (qsizetype i = 0; i < found.size(); ++i) {
        const QString want = findings.value(i);
        const QString words = want.section(QLatin1Char(':'), 1);
        seen << (found.at(i).text.contains(words) ? QString::number(found.at(i).part) + u':' + words
                                                  : QString::number(found.at(i).part) + u':' + found.at(i).text);
    }
    QCOMPARE(seen, findings);
}

QTEST_APPLESS_MAIN(TestChapters)
#include "tst_chapters.moc"
