// Chapter headings: the numbers they carry, and which lines are headings.
#include "split/chapternumber.h"

#include <QtTest>

class TestChapters : public QObject
{
    Q_OBJECT

private slots:
    void numbers_data();
    void numbers();
};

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

QTEST_APPLESS_MAIN(TestChapters)
#include "tst_chapters.moc"
