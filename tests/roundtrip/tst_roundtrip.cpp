#include "join/textjointask.h"
#include "settings/splitchoices.h"
#include "split/textsplittask.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every name the detector can give, and Big5-HKSCS.
const char *const kNames[] = {
    "ASCII", "UTF-8", "UTF-16", "UTF-32", "ISO-8859-1", "WINDOWS-1252", "ISO-8859-15", "GB18030",
    "HZ-GB-2312", "ISO-2022-CN", "BIG5", "BIG5-HKSCS", "EUC-TW", "EUC-JP", "SHIFT_JIS", "ISO-2022-JP",
    "UHC", "ISO-2022-KR", "WINDOWS-1250", "ISO-8859-2", "IBM852", "MAC-CENTRALEUROPE", "ISO-8859-16",
    "ISO-8859-13", "WINDOWS-1257", "ISO-8859-4", "WINDOWS-1251", "ISO-8859-5", "KOI8-R", "MAC-CYRILLIC",
    "IBM866", "IBM855", "WINDOWS-1253", "ISO-8859-7", "WINDOWS-1255", "ISO-8859-8", "WINDOWS-1256",
    "ISO-8859-6", "ISO-8859-3", "ISO-8859-9", "ISO-8859-10", "ISO-8859-11", "TIS-620", "WINDOWS-1258",
    "VISCII",
};

// What is known not to come back yet, and why; " named" rows have --encoding.
struct KnownFailure
{
    const char *row;
    const char *reason;
    bool atSplit = false; // the split already fails: no codec
};

const KnownFailure kKnownFailures[] = {
    { "ISO-8859-10", "the detector names ISO-8859-2 for Icelandic text" },
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A realistic sample in every encoding, split into parts of a few lines and the
// parts joined again: the join must give the sample's text, with the encoding
// named and, but for the known failures, without.
class TestRoundTrip : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void splitThenJoin_data();
    void splitThenJoin();

private:
    QTemporaryDir m_dir;
};

void TestRoundTrip::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QProcess script;
    script.start(QStringLiteral("bash"), { QStringLiteral(MAKE_SAMPLES), m_dir.filePath(QStringLiteral("samples")) });
    QVERIFY(script.waitForFinished(120000));
    QVERIFY2(script.exitCode() == 0, script.readAllStandardError().constData());
}

void TestRoundTrip::splitThenJoin_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("named");
    for (const char *name : kNames) {
        QTest::newRow(name) << QString::fromLatin1(name) << false;
        QTest::newRow(qPrintable(QStringLiteral("%1 named").arg(QLatin1String(name)))) << QString::fromLatin1(name) << true;
    }
}

void TestRoundTrip::splitThenJoin()
{
    QFETCH(QString, name);
    QFETCH(bool, named);
    const QString samples = m_dir.filePath(QStringLiteral("samples"));
    const QString input = samples + QLatin1Char('/') + name + QStringLiteral(".txt");
    const QByteArray expected = readAll(samples + QLatin1Char('/') + name + QStringLiteral(".utf8"));
    QVERIFY(!expected.isEmpty());
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QString outDir = m_dir.filePath(tag);

    TextSplitTask split;
    split.settings.File = input;
    split.settings.Path = outDir;
    split.settings.SplitWay = SplitByPartLine;
    split.settings.PartLine = 4;
    split.settings.IgnoreEmptyLine = false;
    split.inputEncoding = named ? name : QString();

    const KnownFailure *known = nullptr;
    for (const KnownFailure &failure : kKnownFailures) {
        if (tag == QLatin1String(failure.row))
            known = &failure;
    }
    if (known && known->atSplit)
        QEXPECT_FAIL("", known->reason, Abort);
    QCOMPARE(split.doTask(), 0);
    const QFileInfoList parts = QDir(outDir).entryInfoList(QDir::Files, QDir::Name);
    QVERIFY(parts.size() > 1);

    TextJoinTask join;
    join.settings.EntireFile = m_dir.filePath(tag + QStringLiteral(".joined"));
    join.inputEncoding = split.inputEncoding;
    for (const QFileInfo &part : parts)
        join.items.append(FileTaskItem{ nullptr, part.absoluteFilePath() });
    QCOMPARE(join.doTask(), 0);
    if (known && !known->atSplit)
        QEXPECT_FAIL("", known->reason, Abort);
    // iconv composes Vietnamese tone marks that the codec library keeps apart:
    // the same text, compared in one normal form.
    QCOMPARE(QString::fromUtf8(readAll(join.settings.EntireFile)).normalized(QString::NormalizationForm_C),
             QString::fromUtf8(expected).normalized(QString::NormalizationForm_C));
}

QTEST_GUILESS_MAIN(TestRoundTrip)
#include "tst_roundtrip.moc"
