#include "splitfixtures.h"
#include "splitrun.h"

#include "settings/splitchoices.h"
#include "split/splittexts.h"
#include "split/textsplittask.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// A stop that arrives in the middle of a part: the parts before it stay as a
// whole split makes them, the part being written is removed.
class TestSplitStop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void stopInsideAPart_data();
    void stopInsideAPart();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_input;
};

namespace {
// Lines of 16 bytes with a chapter heading every 64 lines, 64 KiB in all; the
// first part of every way takes several reads. As CSV records: a quoted field
// over two lines in every four.
QByteArray sampleText(bool csv = false)
{
    QByteArray text;
    for (int line = 0; text.size() < 65536; ++line) {
        QByteArray next = line % 64 == 48 ? QByteArray("Chapter ") + QByteArray::number(line / 64).rightJustified(7, '0')
                                          : QByteArray::number(line).rightJustified(15, '.');
        if (csv && line % 4 == 1)
            next[0] = '"';
        if (csv && line % 4 == 2)
            next[14] = '"';
        text += next + '\n';
    }
    return text;
}

// Every file in the folder, by name.
QMap<QString, QByteArray> filesIn(const QString &dir)
{
    QMap<QString, QByteArray> files;
    for (const QFileInfo &info : QDir(dir).entryInfoList(QDir::Files))
        files.insert(info.fileName(), readFile(info.filePath()));
    return files;
}
}

void TestSplitStop::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_input = m_dir->filePath(QStringLiteral("in.txt"));
    QVERIFY(writeFile(m_input, sampleText()));
}

void TestSplitStop::stopInsideAPart_data()
{
    QTest::addColumn<XCfgTextSplit>("settings");
    QTest::addColumn<int>("stopPart"); // the part whose second read raises the stop
    QTest::addColumn<bool>("csv");     // by CSV records: the stop may fall within a quoted field
    QTest::addColumn<int>("perPart");  // chapters packed by count
    QTest::addColumn<QString>("packSize"); // or by size

    const struct
    {
        const char *name;
        int way;
    } ways[] = { { "parts", SplitByPartNum },       { "size", SplitByPartSize },
                 { "lines", SplitByPartLine },      { "separator", SplitBySeparateString },
                 { "expression", SplitBySeparateRegex } };
    for (const auto &way : ways) {
        QTest::addRow("%s, part 3", way.name) << wayOverChapters(way.way) << 3 << false << 0 << QString();
        QTest::addRow("%s, part 1", way.name) << wayOverChapters(way.way) << 1 << false << 0 << QString();
        QTest::addRow("%s, records, part 3", way.name) << wayOverChapters(way.way) << 3 << true << 0 << QString();
    }
    QTest::newRow("expression two to a part, part 3") << wayOverChapters(SplitBySeparateRegex) << 3 << false << 2 << QString();
    QTest::newRow("separator packed by size, part 2") << wayOverChapters(SplitBySeparateString) << 2 << false << 0
                                                      << QStringLiteral("3000");
}

// The stop is raised from the job's own progress record, after the second read
// of the chosen part's text: no timing decides where it lands.
void TestSplitStop::stopInsideAPart()
{
    QFETCH(XCfgTextSplit, settings);
    QFETCH(int, stopPart);
    QFETCH(bool, csv);
    QFETCH(int, perPart);
    QFETCH(QString, packSize);
    settings.File = m_input;
    SplitOptions options;
    options.csvRecords = csv;
    options.chaptersPerPart = perPart;
    options.packSize = packSize;
    if (csv)
        QVERIFY(writeFile(m_input, sampleText(true)));

    // The whole split, to compare against.
    settings.Path = m_dir->filePath(QStringLiteral("whole"));
    const SplitRun whole = runSplit(settings, {}, 256, 0, options);
    QCOMPARE(whole.code, 0);
    const QMap<QString, QByteArray> wholeParts = filesIn(settings.Path);
    QVERIFY(wholeParts.size() > stopPart);

    settings.Path = m_dir->filePath(QStringLiteral("stopped"));
    int started = 0;
    int readsInPart = 0;
    QString cutPart;
    const SplitRun run = runSplit(
        settings,
        [&](TextSplitTask *task, const FileTaskSign &info) {
            if (info.kind == FileTaskSign::ItemStarted && ++started == stopPart)
                cutPart = info.target;
            if (info.kind == FileTaskSign::TaskProgress && started == stopPart && ++readsInPart == 2)
                task->requestStop();
        },
        256, 0, options);
    QVERIFY(!cutPart.isEmpty());
    QCOMPARE(readsInPart, 2); // no read after the stop

    // Only the parts before the stopped one, each as the whole split wrote it.
    QMap<QString, QByteArray> expected;
    for (auto it = wholeParts.cbegin(); expected.size() < stopPart - 1; ++it)
        expected.insert(it.key(), it.value());
    QCOMPARE(filesIn(settings.Path), expected);
    QVERIFY(!QFileInfo::exists(cutPart));

    // The removed part is reported as stopped, not as finished.
    const FileTaskSign &last = run.signs.at(run.signs.size() - 2);
    QCOMPARE(last.kind, FileTaskSign::ItemFinished);
    QCOMPARE(last.target, cutPart);
    QCOMPARE(last.code, int(FileTask::StoppedCode));
    QCOMPARE(last.message, splittexts::partRemoved());
    QCOMPARE(run.code, 0);

    // The log says the split was stopped and which part went, and never that it was finished.
    const QString quotedPart = QLatin1Char('"') + cutPart + QStringLiteral("\" ");
    QVERIFY2(run.log.contains(splittexts::logPartRemoved() + QLatin1Char(' ') + quotedPart),
             qPrintable(run.log.join(QLatin1Char('\n'))));
    QVERIFY(run.log.contains(splittexts::logStopped() + QStringLiteral(" \"") + m_input + QStringLiteral("\" ")));
    QVERIFY(!run.log.contains(splittexts::logPartFinished() + QLatin1Char(' ') + quotedPart));
}

QTEST_GUILESS_MAIN(TestSplitStop)
#include "tst_splitstop.moc"
