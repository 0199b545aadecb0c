// Chapter headings: the numbers they carry, and which lines are headings.
#include "split/chapteraudit.h"
#include "split/chapterheading.h"
#include "split/chapterlengths.h"
#include "split/chapternumber.h"
#include "split/regexsearch.h"
#include "split/splittexts.h"

#include <QtTest>

#include <numeric>

using namespace Qt::Literals::StringLiterals;

#include <sys/resource.h>
#include <unistd.h>

// The tests work upwards: the number read from a heading, the expression that finds heading lines,
// and the audit that judges a run of chapters. The audit and its length counter keep bounded or
// rounded data, so they are also checked against plain reference results computed from complete
// lists.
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
    void proseFindsFewHeadings();
    void expressionKnown();
    void audit_data();
    void audit();
    void auditMatchesAllKept_data();
    void auditMatchesAllKept();
    void auditMemoryBounded();
    void lengthsCounted();
};

namespace {
// Where the chapter expression finds headings in text, one search after
// another as the lower part's cuts go on: past each heading line.
QList<qsizetype> headingStarts(const QString &text, int maxLength = chapterheading::DefaultMaxLength)
{
    RegexSearch expression;
    // A failed compile gives a position that no match can have. An empty list would read as "no
    // headings" and let the near-miss rows pass with a broken expression.
    if (expression.compile(chapterheading::expression(maxLength)) != 0)
        return { -2 };
    QList<qsizetype> starts;
    qsizetype start = 0;
    qsizetype length = 0;
    // The next search starts where the last match ended, so a heading line is found once, and
    // headings on neighbouring lines are still found one by one.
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
    // With no unit for ten or hundred, the digits are read by place as in arabic numbers: 1, 0, 3
    // gives 103.
    row("places with ling", "第一〇三章", 103);
    row("financial", "第壹佰零叁章", 103);
    row("traditional financial", "第貳拾參話", 23);
    row("thousand zero ten", "第一千零十回", 1010);
    row("ten thousands", "第三万零五十章", 30050);
    // A last digit straight after the hundred counts tens, as in speech: 100 + 2 * 10 = 120. With
    // a zero between them, as in the financial row above, it counts ones.
    row("spoken tens", "第一百二章", 120);
    row("spaced", "\u3000第 12 章 开始", 12);
    row("roman", "Chapter XIV", 14);
    row("roman lower with title", "CHAPTER iv: the end", 4);
    row("english arabic", "Chapter 7 Home", 7);
    row("refused: no number", "第章", -1);
    row("refused: two digits before a unit", "第一二百章", -1);
    // Units have to fall from left to right. Here ten stands before hundred, so the text is
    // refused rather than added up to some number.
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
    // The unit word and number take 3 characters and the filler 37, which makes exactly 40, the
    // longest line still taken as a heading by default. The next row has one filler character more
    // and must fail.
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
    // Sentences that begin with a chapter word: the unit makes a word with
    // what follows, or glued text runs on to a stop or clause mark.
    row("near miss: a lesson", u("第三节课是数学课。"), false);
    row("near miss: a round", u("第一回合他就输了。"), false);
    row("near miss: as the tenth says", u("第十话说得对。"), false);
    row("near miss: looking back", u("第三回头看了一眼。"), false);
    row("near miss: a sentence about a chapter", u("第三章是最好的一章，我说。"), false);
    row("near miss: a round alone", u("第一回合"), false);
    row("near miss: a lesson without a stop", u("第二节课"), false);
    row("near miss: traditional lesson", u("第三節課"), false);
    row("near miss: a part of it", u("第一部分是序曲"), false);
    row("near miss: ends in a comma", u("第三章写得最好，"), false);
    row("near miss: ends in a colon", u("第三章里写道："), false);
    row("near miss: exclaimed after a clause", u("第三章写得好，真好！"), false);
    row("near miss: a stop inside quotes", u("第三章是最好的。”"), false);
    row("near miss: a stop and blanks", u("第三章是最好的。 \u3000"), false);
    row("near miss: blanks inside the number", u("第 3 节课开始了。"), false);
    row("title after a blank", u("第三章 回家"), true);
    row("title after a blank, hui", u("第十回 话说天下"), true);
    row("section alone", u("第一节"), true);
    row("title after a colon", u("第二十三章：出发"), true);
    // The same kind of sentence is refused when glued to the unit. A blank or a colon after the
    // unit marks what follows as a title, and then a stop at its end does no harm.
    row("title that is a sentence", u("第三章 我说。"), true);
    row("title after a mark ending in a stop", u("第三章：我说。"), true);
    row("glued title", u("第二十三章出发"), true);
    // A question mark or exclamation mark does not by itself turn a glued title into prose; a full
    // stop, a comma or a colon at the end does, as the near misses above show.
    row("glued question", u("第十章谁是凶手？"), true);
    row("glued exclamation", u("第五章重生！"), true);
    row("unit at the end of a stop", u("第三章。"), true);
    // Zero-width and no-break characters before a heading are blanks.
    // (fromUtf8 drops a mark at the start: the mark is put in as a character.)
    row("after a byte order mark", QChar(0xFEFF) + u("第三章 雪"), true);
    row("after a no-break space", u("\u00A0第三章"), true);
    row("after a zero-width space", u("\u200B第三章 雪"), true);
    row("after a word joiner", u("\u2060第一节"), true);
    row("after a form feed", u("\f第五回 宴"), true);
    row("after a narrow no-break space", u("\u202F\u3000第五章"), true);
    row("no-break spaces inside and after", u("第\u00A03\u00A0章\u00A0雪\u00A0"), true);
    row("named after a no-break space", u("\u00A0序\u00A0开端"), true);
    row("english after a byte order mark", QChar(0xFEFF) + u("Chapter 12"), true);
    row("near miss: prose before a no-break space", u("然后\u00A0第三章"), false);
    row("near miss: a byte order mark in prose", u("他说\uFEFF第三章"), false);
}

void TestChapters::headings()
{
    QFETCH(QString, line);
    QFETCH(bool, heading);
    // The prose line in front is needed: a heading on the first line of a text is not reported, as
    // the part begins there anyway. It is 4 characters long, so a heading must be found at 4. That
    // holds for indented lines too, so the match has to begin at the line's own start and take in
    // its leading blanks.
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
    // The heading at 0 is left out because a cut there would leave an empty first part. The second
    // one stands at 6: three characters, a line end, one character and a line end come before it.
    QTest::newRow("heading first") << u("第1章\n甲\n第2章\n乙") << 40 << QList<qsizetype>{ 6 };
    // Blank lines before the first heading do not make a part of their own, so the heading at 8 is
    // passed over as if it began the text. CR LF counts as two characters, which puts the second
    // heading at 16.
    QTest::newRow("blank lines first") << u("\r\n \u3000\r\n  第1章\r\n甲\r\n第2章") << 40
                                       << QList<qsizetype>{ 16 };
    QTest::newRow("lone carriage returns") << u("甲\r第1章\r乙\r第2章") << 40 << QList<qsizetype>{ 2, 8 };
    QTest::newRow("heading at the end") << u("甲\n第1章") << 40 << QList<qsizetype>{ 2 };
    QTest::newRow("headings in a row") << u("序\n第一卷\n第一章\n甲") << 40 << QList<qsizetype>{ 2, 6 };
    // The first heading line is 3 + 1 + 3 = 7 characters long, over the limit of 5, so it is
    // passed over and the next one is found at 10.
    QTest::newRow("shorter limit") << u("甲\n第1章 长标题\n第2章") << 5 << QList<qsizetype>{ 10 };
    QTest::newRow("none") << u("甲\n乙\n") << 40 << QList<qsizetype>{};
    QTest::newRow("zero-width and no-break lines first")
        << u("\u00A0\u200B\n\uFEFF\n第1章\n甲\n第2章") << 40 << QList<qsizetype>{ 11 };
    QTest::newRow("prose between headings") << u("第1章\n第一回合他就输了。\n第2章\n甲") << 40
                                            << QList<qsizetype>{ 14 };
}

namespace {
// Lines of made-up prose, many of them sentences that begin with 第 and a
// number and a word much like a chapter's unit, some paragraphs wrapped at a
// width; no heading among them.
QStringList proseLines(int count, quint32 seed)
{
    static const QStringList numbers{ u"一"_s, u"二"_s, u"三"_s, u"十"_s, u"二十三"_s, u"一百"_s, u"1"_s, u"3"_s, u"12"_s };
    static const QStringList words{
        u"节课"_s, u"节課"_s, u"回合"_s, u"回头"_s, u"回到家"_s, u"话说"_s, u"部分"_s, u"集里"_s, u"章里"_s,
        u"章的"_s, u"章是"_s, u"章中"_s, u"章写"_s, u"回答"_s, u"回来"_s, u"集合"_s, u"卷子"_s, u"幕后"_s,
        u"节目"_s, u"集中"_s, u"部队"_s, u"次"_s, u"天"_s, u"个"_s, u"名"_s, u"年"_s, u"场"_s, u"轮"_s,
        u"页"_s, u"层"_s, u"篇文章"_s, u"章节"_s, u"章讲"_s, u"集也"_s, u"回他"_s, u"话里"_s
    };
    static const QStringList middles{ u"他就输了"_s, u"是数学课"_s, u"我就看出来了"_s, u"大家都笑了"_s,
                                      u"写得最好"_s, u"说得对"_s, u"看了一眼"_s, u"下起了雨"_s,
                                      u"比上一次好多了"_s, u"谁也没想到"_s, u"讲的是一场雪"_s, u"我们都在等"_s };
    static const QStringList ends{ u"。"_s, u"！"_s, u"？"_s, u"……"_s, u"。”"_s, u"："_s, u"，"_s, u"；"_s };
    static const QStringList plain{ u"他推开门，外面是一片白茫茫的雪。"_s, u"“你来了？”她问。"_s,
                                    u"那一年，我们都还年轻。"_s, u"第二天一早，他就走了。"_s };
    // The fixed seed gives the same prose in each run, so the count of headings found does not
    // change by chance.
    QRandomGenerator random(seed);
    const auto pick = [&](const QStringList &list) { return list.at(random.bounded(int(list.size()))); };
    const auto sentence = [&] {
        if (random.bounded(10) < 4)
            return pick(plain);
        // Six sentences in ten take this form: a numbered beginning as a heading has, then a word
        // that starts with or resembles a chapter unit.
        QString text = u"第"_s + pick(numbers) + pick(words) + pick(middles);
        if (random.bounded(10) < 2)
            text += u"，"_s + pick(middles); // a clause, then the end
        return text + pick(ends);
    };
    QStringList lines;
    // Whole paragraphs are added, so the list may come out a little longer than count. Callers
    // should go by its size.
    while (lines.size() < count) {
        // A paragraph of a few sentences, some wrapped at a fixed width as
        // old text files are.
        QString paragraph;
        for (int n = 1 + random.bounded(3); n > 0; --n)
            paragraph += sentence();
        // One paragraph in four is wrapped at 24 to 35 characters; the others stay on one line. A
        // wrap can part a heading-like beginning from the stop or comma that shows it to be a
        // sentence, which makes these the hard lines for the expression.
        const int width = random.bounded(4) == 0 ? 24 + random.bounded(12) : int(paragraph.size());
        for (qsizetype at = 0; at < paragraph.size(); at += width)
            lines << paragraph.mid(at, width);
    }
    return lines;
}
}

// Sentences that begin with 第 and a number are no headings: how many the
// expression takes for headings, of made-up prose with none (printed, and
// held under one in two hundred lines, hard wraps included).
void TestChapters::proseFindsFewHeadings()
{
    const QStringList lines = proseLines(20000, 1);
    // The extra first line keeps the first made-up line from standing at the start of the text,
    // where a match would not be reported.
    const QString text = u"正文。\n"_s + lines.join(QLatin1Char('\n'));
    const QList<qsizetype> starts = headingStarts(text);
    qsizetype numbered = 0;
    for (const QString &line : lines)
        numbered += line.startsWith(u'第') ? 1 : 0;
    qInfo("headings found in prose: %lld of %lld lines (%lld beginning with 第)", qlonglong(starts.size()),
          qlonglong(lines.size()), qlonglong(numbered));
    // Multiplying instead of dividing avoids rounding. With exactly 20000 lines, 99 false headings
    // pass (19800) and 100 do not.
    QCOMPARE_LT(starts.size() * 200, lines.size());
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
    // The length limit can be read back out of an expression made here; 0 says that the expression
    // is not one of ours. Such a foreign expression must also come through upToDate() unchanged,
    // as the last line checks.
    QCOMPARE(chapterheading::maxLengthOf(chapterheading::expression()), chapterheading::DefaultMaxLength);
    QCOMPARE(chapterheading::maxLengthOf(chapterheading::expression(7)), 7);
    QCOMPARE(chapterheading::maxLengthOf(QStringLiteral("第[0-9]{1,40}章")), 0);
    // The previous release's expression, as saved settings hold it, stands for today's.
    QCOMPARE(chapterheading::maxLengthOf(chapterheading::previousExpression(12)), 12);
    QCOMPARE(chapterheading::upToDate(chapterheading::previousExpression(12)), chapterheading::expression(12));
    QCOMPARE(chapterheading::upToDate(QStringLiteral("第[0-9]{1,40}章")), QStringLiteral("第[0-9]{1,40}章"));
}

void TestChapters::audit_data()
{
    // Chapters as "heading", "heading|length" or "heading|empty" (length 100
    // each unless told), one to a part, "chapter*N" for N of them, # in a
    // heading for its part's number; findings as "part: words of the text",
    // "first-last: words" for one on each of those parts, part 0 for the whole text.
    QTest::addColumn<QStringList>("chapters");
    QTest::addColumn<QStringList>("findings");
    // Turns the short notation into full lists, so that a row of sixty chapters fits on one line.
    // The repeat count is split off at the last star, before the length after "|" is looked at by
    // audit().
    const auto row = [](const char *name, const char *chapters, const char *findings) {
        QStringList chapterList;
        for (const QString &item : QString::fromUtf8(chapters).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const qsizetype star = item.lastIndexOf(QLatin1Char('*'));
            for (int i = 0, n = star < 0 ? 1 : item.mid(star + 1).toInt(); i < n; ++i) {
                QString chapter = item.first(star < 0 ? item.size() : star);
                // The number is the place the chapter is about to take in the list, counted from
                // 1. After one earlier chapter, three copies become numbers 2, 3 and 4.
                chapterList << chapter.replace(QLatin1Char('#'), QString::number(chapterList.size() + 1));
            }
        }
        QStringList findingList;
        for (const QString &item : QString::fromUtf8(findings).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString parts = item.section(QLatin1Char(':'), 0, 0);
            const QString words = item.section(QLatin1Char(':'), 1);
            const int first = parts.section(QLatin1Char('-'), 0, 0).toInt();
            const int last = parts.contains(QLatin1Char('-')) ? parts.section(QLatin1Char('-'), 1).toInt() : first;
            for (int part = first; part <= last; ++part)
                findingList << QString::number(part) + QLatin1Char(':') + words;
        }
        QTest::newRow(name) << chapterList << findingList;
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
    // The lengths are 100, 1001, 100 and 1000. Of the two middle values in sorted order, 100 and
    // 1000, the lower is the median, so the limit is 1000. 1001 is over it; 1000 is not, as the
    // length must be more than ten times the median.
    row("ten times the median", "第1章;第2章|1001;第3章;第4章|1000", "2:章节过长");
    // A text without chapters is itself a finding, given on part 1, not an empty and therefore
    // good result.
    row("no heading", "", "1:未找到");
    // Past the first twenty findings in the order of the text, one line
    // counts the rest by kind.
    row("twenty named, the rest counted", "第1章*25",
        "2-21:序号重复;0:另有 4 处章节问题未逐条列出：序号重复 4 处");
    // Part 1 is only empty; parts 2 to 22 are both repeated and empty, which makes 1 + 2 * 21 = 43
    // findings. Twenty are named, ending with the repeat on part 11, and 23 are left: 11 repeats
    // and 12 empty chapters.
    row("kinds mixed in the order of the text", "第1章|empty*22",
        "1:空章节;2:序号重复;2:空章节;3:序号重复;3:空章节;4:序号重复;4:空章节;5:序号重复;5:空章节;6:序号重复;"
        "6:空章节;7:序号重复;7:空章节;8:序号重复;8:空章节;9:序号重复;9:空章节;10:序号重复;10:空章节;11:序号重复;"
        "0:另有 23 处章节问题未逐条列出：序号重复 11 处，空章节 12 处");
    // Of 60 chapters, 35 have length 100, so the median is 100 and parts 36 to 60 are too long.
    // Twenty of these 25 are named and 5 counted.
    row("long chapters counted past the first", "第#章*35;第#章|1001*25",
        "36-55:章节过长;0:另有 5 处章节问题未逐条列出：章节过长 5 处");
    // Whether part 1 is too long depends on the median of the whole text, yet it comes first in
    // the order. It must take a place among the twenty from a repeat found earlier: parts 33 to 50
    // are named and the 6 repeats after them counted.
    row("a long chapter early, named before later findings", "第#章|5000;第#章*30;第1章*25",
        "1:章节过长;32:序号倒退;33-50:序号重复;0:另有 6 处章节问题未逐条列出：序号重复 6 处");
    // After three chapters the median is 1500 and none of them stands out. The eight short ones
    // bring it down to 100, so lengths already passed have to be judged again at the end.
    row("a long chapter known long only at the end", "第#章|1500*3;第#章|100*5;第#章*3",
        "1-3:章节过长");
}

void TestChapters::audit()
{
    QFETCH(QStringList, chapters);
    QFETCH(QStringList, findings);
    ChapterAudit audit;
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        const QStringList fields = chapters.at(i).split(QLatin1Char('|'));
        const QString told = fields.value(1);
        // Parts are numbered from 1. An empty chapter still gets the length 100, so its being
        // empty does not move the median.
        audit.addChapter(i + 1, fields.at(0), told.isEmpty() || told == u"empty" ? 100 : told.toLongLong(),
                         told == u"empty");
    }
    const QList<ChapterFinding> found = audit.findings();
    QStringList seen;
    for (qsizetype i = 0; i < found.size(); ++i) {
        const QString want = findings.value(i);
        const QString words = want.section(QLatin1Char(':'), 1);
        // A finding that contains the expected words is shown by those words, any other by its
        // full text, so a failing row prints what the audit really said. Surplus findings still
        // fail, because the two lists then differ in length.
        seen << (found.at(i).text.contains(words) ? QString::number(found.at(i).part) + u':' + words
                                                  : QString::number(found.at(i).part) + u':' + found.at(i).text);
    }
    QCOMPARE(seen, findings);
}

namespace {
// A chapter as the audit is fed it.
struct FedChapter
{
    qint64 number = 0;
    qint64 length = 0;
    bool empty = false;
};

// The findings kept whole, as an audit with no bound on its memory gives
// them: every finding with its chapter, sorted, the first twenty named and
// the rest counted by kind (the kinds in the audit's order).
QList<ChapterFinding> allKeptFindings(const QList<FedChapter> &chapters)
{
    struct Found
    {
        qsizetype chapter;
        // An index into splittexts::auditKinds(): 0 skipped, 1 repeated, 2 backwards, 3 empty, 4
        // too long. The count of the rest below relies on this order.
        int kind;
        QString text;
    };
    const auto heading = [&](qsizetype i) { return QStringLiteral("第%1章").arg(chapters.at(i).number); };
    QList<Found> found;
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        const qint64 number = chapters.at(i).number;
        const qint64 last = i > 0 ? chapters.at(i - 1).number : -1;
        // A chapter is compared with the one just before it, not with the highest number so far.
        // After 2, a 5 reports 3 to 4 as missing. The three cases exclude one another, so a
        // chapter has at most one numbering finding.
        if (i > 0 && number > last + 1)
            found.append({ i, 0, splittexts::auditSkipped(heading(i - 1), heading(i), last + 1, number - 1) });
        else if (i > 0 && number == last)
            found.append({ i, 1, splittexts::auditRepeated(heading(i - 1), heading(i)) });
        else if (i > 0 && number < last)
            found.append({ i, 2, splittexts::auditBackwards(heading(i - 1), heading(i)) });
        if (chapters.at(i).empty)
            found.append({ i, 3, splittexts::auditEmpty(heading(i)) });
    }
    QList<qint64> lengths;
    for (const FedChapter &c : chapters)
        lengths << c.length;
    std::sort(lengths.begin(), lengths.end());
    // The lower of the two middle values when the count is even: of four lengths the second is
    // taken, index (4 - 1) / 2 = 1.
    const qint64 median = lengths.isEmpty() ? 0 : lengths.at((lengths.size() - 1) / 2);
    // With fewer than three chapters no length is called too long, as the median says little then.
    for (qsizetype i = 0; lengths.size() >= 3 && i < chapters.size(); ++i) {
        if (chapters.at(i).length > ChapterAudit::LongFactor * median)
            found.append({ i, 4,
                           splittexts::auditLong(heading(i), chapters.at(i).length, median,
                                                 i > 0 ? heading(i - 1) : QString(),
                                                 i + 1 < chapters.size() ? heading(i + 1) : QString()) });
    }
    // Long chapters were appended after everything else, so the list has to be put back in chapter
    // order. The sort must be stable: within one chapter the numbering finding stays before the
    // empty one, and the long one comes last.
    std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.chapter < b.chapter; });
    QList<ChapterFinding> named;
    QList<qint64> rest(5, 0);
    for (qsizetype i = 0; i < found.size(); ++i) {
        if (i < ChapterAudit::ShownFindings)
            named.append({ found.at(i).chapter + 1, found.at(i).text });
        else
            ++rest[found.at(i).kind];
    }
    QStringList byKind;
    for (int kind = 0; kind < 5; ++kind) {
        if (rest.at(kind) > 0)
            byKind << splittexts::auditKindCount(splittexts::auditKinds().at(kind), rest.at(kind));
    }
    // Part 0 marks the closing line as being about the whole text. It is left out when nothing
    // remains to be counted.
    if (!byKind.isEmpty())
        named.append({ 0, splittexts::auditMore(std::accumulate(rest.begin(), rest.end(), qint64(0)), byKind) });
    return named;
}
}

// Random novels, their lengths well within the exact counts: the bounded
// audit names and counts what an audit keeping everything does.
void TestChapters::auditMatchesAllKept_data()
{
    QTest::addColumn<int>("chapters");
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("faults"); // one numbering fault in so many chapters; 0: none
    QTest::newRow("few, clean") << 40 << 0 << 0;
    QTest::newRow("few, faulty") << 40 << 0 << 5;
    QTest::newRow("many, clean") << 5000 << 0 << 0;
    QTest::newRow("many, rare faults") << 5000 << 0 << 700;
    QTest::newRow("lengths growing") << 5000 << 1 << 0;
    QTest::newRow("lengths growing, faulty") << 3000 << 1 << 200;
    QTest::newRow("long first, short later") << 4000 << 2 << 0;
    QTest::newRow("lengths falling") << 3000 << 3 << 0;
}

void TestChapters::auditMatchesAllKept()
{
    QFETCH(int, chapters);
    QFETCH(int, shape);
    QFETCH(int, faults);
    // The row's name is the seed, so the rows get different novels while a row's own novel can be
    // made again.
    QRandomGenerator random(qHash(QByteArray(QTest::currentDataTag())));
    QList<FedChapter> fed;
    qint64 number = 0;
    for (int i = 0; i < chapters; ++i) {
        // Fault 1 skips one to three numbers, 2 repeats the last number, and 3 goes back by one. A
        // step back is not taken while the number is 1 or less; that chapter then counts on as
        // usual.
        const int fault = faults > 0 && random.bounded(faults) == 0 ? 1 + random.bounded(3) : 0;
        if (fault == 1)
            number += 2 + random.bounded(3);
        else if (fault == 3 && number > 1)
            --number;
        else if (fault != 2)
            ++number;
        // The shapes move the median while chapters come in. In shape 2 the first third is 2000 or
        // longer and the rest mostly under 150, so chapters that looked ordinary at first are too
        // long by the end, far more than the twenty that are named.
        qint64 length = 200 + random.bounded(600);
        if (shape == 1)
            length = 100 + i / 4 + random.bounded(300);
        else if (shape == 2)
            length = i < chapters / 3 ? 2000 + random.bounded(20000) : 50 + random.bounded(100);
        else if (shape == 3)
            length = 100 + (chapters - i) + random.bounded(200);
        if (random.bounded(300) == 0)
            length *= 12 + random.bounded(20); // a missed heading
        fed.append({ number, length, random.bounded(400) == 0 });
    }
    ChapterAudit audit;
    for (qsizetype i = 0; i < fed.size(); ++i)
        audit.addChapter(i + 1, QStringLiteral("第%1章").arg(fed.at(i).number), fed.at(i).length, fed.at(i).empty);
    const QList<ChapterFinding> found = audit.findings();
    const QList<ChapterFinding> wanted = allKeptFindings(fed);
    // The sizes are compared first because the loop uses the same index in both lists.
    QCOMPARE(found.size(), wanted.size());
    for (qsizetype i = 0; i < found.size(); ++i) {
        QCOMPARE(found.at(i).part, wanted.at(i).part);
        QCOMPARE(found.at(i).text, wanted.at(i).text);
    }
}

namespace {
// Resident memory of this process now, in bytes.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    // The second field is the number of resident pages, hence the page size. Both failures give
    // -1, which the test's check that the value is above 0 turns into a failure.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

// AddressSanitizer keeps freed memory in quarantine (256 MiB by default):
// under it, resident memory says nothing of what the audit keeps.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang tells of the sanitizer through __has_feature, GCC through the macro tested first. The
// check is nested because a compiler without __has_feature could not parse it in the same
// condition.
constexpr bool kResidentMeaningful = false;
#else
constexpr bool kResidentMeaningful = true;
#endif
#else
constexpr bool kResidentMeaningful = true;
#endif

qint64 peakResidentBytes()
{
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB. It is the highest value since the process began and never
    // falls, so a difference of two readings shows growth only past the earlier peak.
    return qint64(usage.ru_maxrss) * 1024;
}
}

// A million empty chapters of one heading, as a text of 第1章 lines gives
// them: a few MiB while it runs and when it answers, and one line for all
// that it does not name.
void TestChapters::auditMemoryBounded()
{
    constexpr qint64 Chapters = 1000000;
    // 8 MiB over a million chapters is about 8 bytes for each, too little to keep even a small
    // record per chapter.
    constexpr qint64 Bound = 8 << 20;
    const qint64 before = residentBytes();
    const qint64 peakBefore = peakResidentBytes();
    QVERIFY(before > 0);
    ChapterAudit audit;
    const QString heading = QStringLiteral("第1章");
    for (qint64 i = 0; i < Chapters; ++i)
        audit.addChapter(i + 1, heading, heading.size() + 1, true);
    if (kResidentMeaningful)
        QCOMPARE_LT(residentBytes() - before, Bound);
    const QList<ChapterFinding> found = audit.findings();
    // An earlier test may have pushed the peak so high that this one does not raise it, and the
    // difference would be 0. The present resident size is therefore held to the bound as well.
    if (kResidentMeaningful)
        QCOMPARE_LT(qMax(peakResidentBytes() - peakBefore, residentBytes() - before), Bound);
    QCOMPARE(audit.chapters(), Chapters);
    QCOMPARE(found.size(), ChapterAudit::ShownFindings + 1);
    const qint64 named = ChapterAudit::ShownFindings;
    // Chapter 1 is empty; each after it is a repeat and empty, in that order.
    const qint64 repeats = named / 2;
    QCOMPARE(found.last().part, 0);
    QCOMPARE(found.last().text,
             splittexts::auditMore(2 * Chapters - 1 - named,
                                   { splittexts::auditKindCount(splittexts::auditKinds().at(1), Chapters - 1 - repeats),
                                     splittexts::auditKindCount(splittexts::auditKinds().at(3),
                                                                Chapters - (named - repeats)) }));
}

// Lengths past the exact counts: the median within a step of the true one,
// the count past a limit between those past the limit's step and past the limit.
void TestChapters::lengthsCounted()
{
    QRandomGenerator random(7);
    ChapterLengths counted;
    QList<qint64> lengths;
    for (int i = 0; i < 20001; ++i) {
        // The product can reach about 4.19 * 10^9, past 32 bits, so the first factor is widened
        // before multiplying.
        const qint64 length = qint64(random.bounded(1 << 20)) * (1 + random.bounded(4000));
        lengths << length;
        counted.add(length);
    }
    std::sort(lengths.begin(), lengths.end());
    const qint64 median = lengths.at((lengths.size() - 1) / 2);
    // Makes sure the true median lies in the range where lengths are rounded; below it the checks
    // that follow would prove nothing.
    QVERIFY(median >= ChapterLengths::ExactBelow);
    QCOMPARE_LE(counted.median(), median);
    // The counted median is the lower edge of its step, and a step is at most about 1/256 of the
    // value. An answer of 1024000 allows a true median from 1024000 up to 1028000.
    QCOMPARE_GT(counted.median() + counted.median() / 256 + 1, median);
    const qint64 limit = 10 * counted.median();
    const auto past = [&](qint64 bound) {
        // upper_bound() gives the first length above the bound, so lengths equal to it are not
        // counted, in line with longer().
        return qint64(lengths.end() - std::upper_bound(lengths.begin(), lengths.end(), bound));
    };
    QCOMPARE_LE(counted.countLonger(limit), past(limit));
    // Lengths in the limit's own step may be missed but none beyond it. With a limit of 10240000,
    // those of 10240000 + 40000 + 2 or more must be in the count.
    QCOMPARE_GE(counted.countLonger(limit), past(limit + limit / 256 + 1));
    // Below the exact bound, exact.
    ChapterLengths small;
    for (const qint64 length : { 5, 1, 9, 1000, 3 })
        small.add(length);
    // Sorted, the lengths are 1, 3, 5, 9 and 1000: the middle one is exactly 5, and 1000 alone is
    // over 50.
    QCOMPARE(small.median(), 5);
    QCOMPARE(small.countLonger(50), 1);
    QVERIFY(!ChapterLengths::longer(50, 50));
    QVERIFY(ChapterLengths::longer(51, 50));
}

// No application object is created, as nothing tested here needs an event loop.
QTEST_APPLESS_MAIN(TestChapters)
#include "tst_chapters.moc"
