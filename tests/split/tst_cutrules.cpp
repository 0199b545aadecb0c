// Each cut rule on its own, over a small text that arrives a character at a
// time and all at once: the parts it marks, and the way it asks for text.
#include "settings/splitchoices.h"
#include "split/amountrule.h"
#include "split/chapterheading.h"
#include "split/decodedwindow.h"
#include "split/linerule.h"
#include "split/matchrule.h"
#include "split/packrule.h"
#include "split/separatorrule.h"

#include <QBuffer>
#include <QTextCodec>
#include <QtTest>

#include <functional>
#include <memory>

using RuleMaker = std::function<std::unique_ptr<CutRule>()>;
Q_DECLARE_METATYPE(RuleMaker)

namespace {
std::unique_ptr<CutRule> matchRule(const char *pattern, int place)
{
    auto rule = std::make_unique<MatchRule>(place, qint64(1) << 20);
    QStringList detail;
    if (!rule->compile(QString::fromUtf8(pattern), &detail))
        return nullptr;
    return rule;
}

// A packing rule that owns the rule it packs.
struct InnerRule
{
    std::unique_ptr<CutRule> inner;
};
class OwningPack : private InnerRule, public PackRule
{
public:
    OwningPack(std::unique_ptr<CutRule> rule, bool frontMatter, int perPart, qint64 size)
        : InnerRule{ std::move(rule) }, PackRule(*inner, frontMatter, perPart, size)
    {
    }
};

// The parts as "body start-end", driven as the split's loop drives a rule: the
// text before a More's position goes, and the window lets it go but for the
// rule's look-behind. A failure is the text of the step that broke the rules;
// a part the rule fails is "failed".
QString partsOf(CutRule &rule, const QString &text, qsizetype chunk)
{
    QByteArray bytes = text.toUtf8();
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    DecodedWindow window;
    window.start(&input, QTextCodec::codecForName("UTF-8"), chunk, true);
    QStringList parts;
    qint64 position = 0;
    for (qint64 n = 1;; ++n) {
        while (position >= window.end() && window.more()) {
        }
        if (position >= window.end())
            break;
        rule.startPart(n, position);
        const qint64 body = rule.bodyStart(n, position);
        position = body;
        Cut cut = rule.next(window);
        for (; cut.kind != Cut::End; cut = rule.next(window)) {
            if (cut.kind == Cut::Failed && window.atInputEnd())
                return (parts << QStringLiteral("failed")).join(QLatin1Char(' '));
            if (cut.kind != Cut::More || window.atInputEnd() || cut.at < position || cut.at > window.end())
                return QStringLiteral("step %1 at %2 of part %3").arg(int(cut.kind)).arg(cut.at).arg(n);
            position = cut.at;
            window.release(position - rule.lookBehind());
            window.more();
        }
        position = qMax(position, cut.at);
        parts << QStringLiteral("%1-%2").arg(body).arg(position);
    }
    return parts.join(QLatin1Char(' '));
}
}

class TestCutRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void marksParts_data();
    void marksParts();
};

void TestCutRules::marksParts_data()
{
    QTest::addColumn<RuleMaker>("rule");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parts");

    auto amount = [](qint64 n, bool toLineEnd) { return [=] { return std::make_unique<AmountRule>(n, toLineEnd); }; };
    auto lines = [](qint64 n, bool ignoreEmpty) { return [=] { return std::make_unique<LineRule>(n, ignoreEmpty); }; };
    auto separator = [](const char *s, int place) {
        return [=] { return std::make_unique<SeparatorRule>(QString::fromUtf8(s), place); };
    };
    auto match = [](const char *pattern, int place) { return [=] { return matchRule(pattern, place); }; };
    auto chapters = [] {
        return [] { return matchRule(chapterheading::expression().toUtf8().constData(), SeparatorInLowerPart); };
    };

    // CSV records: a quoted field holds delimiters, doubled quotes and line breaks.
    const auto records = [](const RuleMaker &made, QChar delimiter = QLatin1Char(',')) {
        return RuleMaker([=] {
            std::unique_ptr<CutRule> rule = made();
            rule->keepRecords(delimiter);
            return rule;
        });
    };
    QTest::newRow("records by lines, quoted line break") << records(lines(1, false)) << "a,\"b\nc\"\nd\n"
                                                         << "0-8 8-10";
    QTest::newRow("records by lines, CR LF and doubled quotes") << records(lines(1, false))
                                                                << "\"x\"\"\r\n\"\r\ny\r\n" << "0-9 9-12";
    QTest::newRow("records by lines, empty ones with them") << records(lines(1, true)) << "a\n\n\"b\n\"\n"
                                                            << "0-3 3-8";
    QTest::newRow("records by lines, tab delimiter") << records(lines(1, false), QLatin1Char('\t'))
                                                     << "x\t\"y\nz\"\n" << "0-8";
    QTest::newRow("records by lines, quote within a field") << records(lines(1, false)) << "x\t\"y\nz\"\n"
                                                            << "0-5 5-8";
    QTest::newRow("records by amount") << records(amount(2, false)) << "\"ab\ncd\",e\nf\n" << "0-10 10-12";
    QTest::newRow("records by amount, cut in a CR LF") << records(amount(2, false)) << "ab\r\ncd" << "0-4 4-6";
    QTest::newRow("records, separator in a quoted field") << records(separator("\n", SeparatorInUpperPart))
                                                          << "a\n\"b\nc\"\nd" << "0-2 2-8 8-9";
    QTest::newRow("records, match in a quoted field") << records(match("(?m)^x", SeparatorInLowerPart))
                                                      << "h\nx1\n\"\nx2\"\nx3" << "0-2 2-11 11-13";
    QTest::newRow("records, match ending in a CR LF") << records(match("\r", SeparatorInUpperPart))
                                                      << "a\r\nb\rc" << "0-5 5-6";
    // The second match, found from one character past the first one's start, ends before it.
    QTest::newRow("records, match ending before one passed over")
        << records(match("a(?:.|\\n)*b|\\n", SeparatorInUpperPart)) << "a\nz,b1\n" << "0-2 2-7";
    QTest::newRow("records by lines, open quote at the end") << records(lines(1, false)) << "a\n\"b\nc" << "0-2 failed";
    QTest::newRow("records by amount, open quote at the end") << records(amount(1, false)) << "a\n\"b\"\"\n"
                                                              << "0-2 failed";
    QTest::newRow("records, separator, open quote at the end") << records(separator("\n", SeparatorInUpperPart))
                                                               << "a\n\"b\n" << "0-2 failed";
    auto packed = [](RuleMaker rule, int place, int perPart, qint64 size) {
        return [=]() -> std::unique_ptr<CutRule> {
            std::unique_ptr<CutRule> inner = rule();
            if (!inner)
                return nullptr;
            auto pack = std::make_unique<OwningPack>(std::move(inner), place == SeparatorInLowerPart, perPart, size);
            pack->setHeadings(QRegularExpression(chapterheading::lineExpression()), nullptr);
            return pack;
        };
    };
    const int lower = SeparatorInLowerPart;
    const QString novel = QStringLiteral("书\n第1章\n甲\n第2章\n乙\n第3章\n丙\n");

    QTest::newRow("amount") << RuleMaker(amount(3, false)) << "abcdefgh" << "0-3 3-6 6-8";
    QTest::newRow("amount to the line end") << RuleMaker(amount(3, true)) << "ab\ncdef\ng" << "0-3 3-8 8-9";
    QTest::newRow("amount ends a CR LF") << RuleMaker(amount(3, true)) << "ab\r\ncd" << "0-4 4-6";
    QTest::newRow("amount keeps a pair whole") << RuleMaker(amount(2, false)) << QStringLiteral("a😀b") << "0-3 3-4";
    QTest::newRow("lines") << RuleMaker(lines(2, false)) << "a\nb\r\nc\n\nd" << "0-5 5-8 8-9";
    QTest::newRow("lines, empty ones ignored") << RuleMaker(lines(1, true)) << "a\n\n\nb\nc" << "0-4 4-6 6-7";
    QTest::newRow("many lines in blocks") << RuleMaker(lines(20, false)) << QString("x\n").repeated(50)
                                          << "0-40 40-80 80-100";
    QTest::newRow("separator, upper part") << RuleMaker(separator("--", SeparatorInUpperPart)) << "a--b--c"
                                           << "0-3 3-6 6-7";
    QTest::newRow("separator, lower part") << RuleMaker(separator("--", SeparatorInLowerPart)) << "a--b--c"
                                           << "0-1 1-4 4-7";
    QTest::newRow("separator dropped") << RuleMaker(separator("--", SeparatorDropped)) << "a--b--c" << "0-1 3-4 6-7";
    QTest::newRow("match, upper part") << RuleMaker(match("\\d+", SeparatorInUpperPart)) << "a12b3c" << "0-3 3-5 5-6";
    QTest::newRow("match dropped") << RuleMaker(match("\\d+", SeparatorDropped)) << "a12b3c" << "0-1 3-4 5-6";
    QTest::newRow("empty match at the cut looks on") << RuleMaker(match("(?=b)", SeparatorInLowerPart)) << "bab"
                                                     << "0-2 2-3";
    QTest::newRow("chapters after blank lines") << RuleMaker(chapters()) << QStringLiteral("\n 第1章\n甲\n　第2章 乙\n丙")
                                                << "0-8 8-16";
    QTest::newRow("chapters after front matter") << RuleMaker(chapters()) << QStringLiteral("书\r\n楔子\r\n甲")
                                                 << "0-3 3-8";
    QTest::newRow("chapters two to a part, front matter with the first")
        << RuleMaker(packed(chapters(), lower, 2, 0)) << novel << "0-14 14-20";
    QTest::newRow("chapters two to a part, a heading first")
        << RuleMaker(packed(chapters(), lower, 2, 0)) << novel.mid(2) << "0-12 12-18";
    QTest::newRow("chapters by size, one longer than the size alone")
        << RuleMaker(packed(chapters(), lower, 0, 12))
        << QStringLiteral("第1章\n甲\n第2章\n乙乙乙乙乙乙乙乙\n第3章\n丙\n第4章\n丁\n") << "0-6 6-19 19-31";
    QTest::newRow("chapters by size, front matter a unit") << RuleMaker(packed(chapters(), lower, 0, 8)) << novel
                                                           << "0-8 8-14 14-20";
    QTest::newRow("separators two to a part, front matter with the first")
        << RuleMaker(packed(separator("--", lower), lower, 2, 0)) << "a--b--c--d" << "0-7 7-10";
    QTest::newRow("separators dropped, kept inside a part")
        << RuleMaker(packed(separator("--", SeparatorDropped), SeparatorDropped, 2, 0)) << "a--b--c--d"
        << "0-4 6-10";
    QTest::newRow("matches upper, by size") << RuleMaker(packed(match("\\d", SeparatorInUpperPart),
                                                                SeparatorInUpperPart, 0, 5))
                                            << "a1bb2c3ddd4" << "0-5 5-7 7-11";
}

void TestCutRules::marksParts()
{
    QFETCH(RuleMaker, rule);
    QFETCH(QString, text);
    QFETCH(QString, parts);
    for (const qsizetype chunk : { qsizetype(1), qsizetype(1024) }) {
        const std::unique_ptr<CutRule> made = rule();
        QVERIFY(made);
        QCOMPARE(partsOf(*made, text, chunk), parts);
    }
}

QTEST_GUILESS_MAIN(TestCutRules)
#include "tst_cutrules.moc"
