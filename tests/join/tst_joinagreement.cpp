#include "everydayprose.h"
#include "joinrecords.h"

#include "join/textjointask.h"

#include <QFile>
#include <QHashSeed>
#include <QTemporaryDir>
#include <QtTest>

#include <iconv.h>

#include <memory>

namespace {

// What iconv makes of one file: the reference each input of a join must read as.
QByteArray iconvToUtf8(const QByteArray &bytes, const QString &charset)
{
    iconv_t cd = iconv_open("UTF-8", charset.toLatin1().constData());
    if (cd == iconv_t(-1))
        return QByteArray("<iconv knows no ") + charset.toLatin1() + '>';
    QByteArray in = bytes;
    QByteArray out(in.size() * 4 + 16, '\0');
    char *inp = in.data();
    size_t inLeft = size_t(in.size());
    char *outp = out.data();
    size_t outLeft = size_t(out.size());
    const size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (done == size_t(-1))
        return QByteArray("<iconv cannot read the bytes as ") + charset.toLatin1() + '>';
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

// The text, repeated until its bytes in the codec reach `bytes`.
QString textOfAbout(const char *codec, const char *text, qsizetype bytes)
{
    QString whole;
    while (encoded(codec, whole).size() < bytes)
        whole += QString::fromUtf8(text);
    return whole;
}

// Danish as Windows writes it: the euro sign and curly quotes at 80 to 9F,
// which ISO-8859-15 reads as C1 controls.
const char *const kDanish =
    "Vi mødtes på caféen ved søen, hvor en kop kaffe nu koster 45 € og et stykke kage 30 €.\n"
    "„Det er dyrt“, sagde Søren – men vi blev alligevel siddende i to timer.\n"
    "Bagefter gik vi langs åen, og børnene fodrede ænderne med gammelt brød.\n"
    "Om aftenen spiste vi rødgrød med fløde, og ingen ville gå hjem før midnat.\n";

} // namespace

// The encoding agreement of a join: where it decides, and that it decides
// the same way every time.
class TestJoinAgreement : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void againstIconv_data();
    void againstIconv();
    void sameEveryTime_data();
    void sameEveryTime();

private:
    QByteArray join(const QByteArrayList &inputs, const QString &chosen = QString());

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestJoinAgreement::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestJoinAgreement::cleanup()
{
    m_dir.reset();
}

// Joins the inputs (each detected on its own, or read in `chosen`) and gives
// the output's bytes.
QByteArray TestJoinAgreement::join(const QByteArrayList &inputs, const QString &chosen)
{
    QStringList paths;
    for (int i = 0; i < inputs.size(); ++i) {
        const QString path = m_dir->filePath(QStringLiteral("part%1.txt").arg(i + 1, 2, 10, QLatin1Char('0')));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(inputs.at(i)) != inputs.at(i).size())
            return QByteArray("<cannot write ") + path.toUtf8() + '>';
        paths << path;
    }
    TextJoinTask task;
    addInputs(task, paths);
    task.inputEncoding = chosen;
    task.settings.EntireFile = m_dir->filePath(QStringLiteral("out.txt"));
    const QStringList records = runJoin(task);
    if (records.last() != QLatin1String("end 0 "))
        return records.join(QLatin1Char('\n')).toUtf8();
    QFile out(task.settings.EntireFile);
    if (!out.open(QIODevice::ReadOnly))
        return QByteArray("<no output>");
    return out.readAll();
}

// Each row's output must be what iconv gives file by file, each file read in
// the charset its row names: a mark or a user's choice is never overruled or
// imposed, UTF-16 never goes to a file without its own evidence, and an 8-bit
// answer is only given to a guess that reads in it as plain text.
void TestJoinAgreement::againstIconv_data()
{
    QTest::addColumn<QByteArrayList>("inputs");
    QTest::addColumn<QStringList>("charsets"); // iconv's name for each input
    QTest::addColumn<QString>("chosen");

    // A GBK text and one in UTF-16 with its mark, each about 17 KB: the agreement
    // weighs the heavier, and neither may be read in the other's encoding.
    const QString hans = textOfAbout("GBK", kHans, 17 * 1024);
    const QString russian = textOfAbout("UTF-16LE", kRussian, 17 * 1024);
    const QByteArray gbk = encoded("GBK", hans);
    const QByteArray utf16Lighter = "\xFF\xFE" + encoded("UTF-16LE", russian.left(russian.size() * 8 / 10));
    const QByteArray utf16Heavier = "\xFF\xFE" + encoded("UTF-16LE", russian + russian.left(russian.size() / 4));
    QTest::newRow("GBK heavier than UTF-16 with mark")
        << QByteArrayList{gbk, utf16Lighter} << QStringList{"GBK", "UTF-16"} << QString();
    QTest::newRow("UTF-16 with mark heavier than GBK")
        << QByteArrayList{gbk, utf16Heavier} << QStringList{"GBK", "UTF-16"} << QString();
    QTest::newRow("UTF-16 with mark first, heavier")
        << QByteArrayList{utf16Heavier, gbk} << QStringList{"UTF-16", "GBK"} << QString();
    // Chinese in UTF-16 without a mark has its line feeds for zero bytes.
    QTest::newRow("GBK beside Chinese UTF-16LE without mark")
        << QByteArrayList{gbk, encoded("UTF-16LE", hans + hans)} << QStringList{"GBK", "UTF-16LE"} << QString();

    // Plain ASCII parts (an even number of bytes, as UTF-16 would want) beside
    // the UTF-16 parts of another text.
    const QString english = repeated(kEnglish, 6);
    QTest::newRow("ASCII parts beside UTF-16 parts")
        << QByteArrayList{QByteArray("Plain ASCII part one.\n"), encoded("UTF-16LE", english),
                          QByteArray("And a second one, also plain ASCII.\n"), encoded("UTF-16BE", english)}
        << QStringList{"ASCII", "UTF-16LE", "ASCII", "UTF-16BE"} << QString();

    // Two multi-byte legacy encodings that the detector names surely: each file keeps its own.
    const QByteArray gb18030 = encoded("GB18030", textOfAbout("GB18030", kHans, 17 * 1024));
    const QByteArray big5 = encoded("Big5", textOfAbout("Big5", kHant, 12 * 1024));
    QTest::newRow("GB18030 beside Big5") << QByteArrayList{gb18030, big5} << QStringList{"GB18030", "BIG5"}
                                         << QString();
    QTest::newRow("Big5 beside GB18030") << QByteArrayList{big5, gb18030} << QStringList{"BIG5", "GB18030"}
                                         << QString();

    // The parts of a split of one windows-1252 text, cut at line ends: the
    // detector names some of them ISO-8859-15, which reads € as U+0080.
    const QByteArray danish = encoded("windows-1252", QString::fromUtf8(kDanish));
    QByteArrayList danishParts;
    for (qsizetype at = 0; at < danish.size();) {
        const qsizetype end = danish.indexOf('\n', at) + 1;
        danishParts << danish.mid(at, end - at);
        at = end;
    }
    QTest::newRow("parts of a windows-1252 split")
        << danishParts << QStringList(danishParts.size(), QStringLiteral("WINDOWS-1252")) << QString();
    // Czech cut in the middle of its lines: parts too short for the detector.
    const QString czech = QStringLiteral(
        "Dnes bylo krásné počasí, a tak jsme se po obědě společně vydali do parku. Někteří lidé běhali, "
        "jiní četli knihy a několik starších pánů hrálo šachy pod starými stromy.\n").repeated(3);
    const QByteArray cp1250 = encoded("windows-1250", czech);
    QByteArrayList czechParts;
    for (qsizetype at = 0; at < cp1250.size(); at += 100)
        czechParts << cp1250.mid(at, 100);
    QTest::newRow("parts of a windows-1250 split")
        << czechParts << QStringList(czechParts.size(), QStringLiteral("WINDOWS-1250")) << QString();

    // A Unicode form chosen without its byte order: each part without a mark
    // takes the order from its zero bytes, else big-endian.
    QTest::newRow("UTF-16 chosen, big- and little-endian parts")
        << QByteArrayList{encoded("UTF-16BE", english), encoded("UTF-16LE", english), encoded("UTF-16BE", hans)}
        << QStringList{"UTF-16BE", "UTF-16LE", "UTF-16BE"} << QStringLiteral("UTF-16");
    QTest::newRow("UTF-32 chosen, big- and little-endian parts")
        << QByteArrayList{encoded("UTF-32BE", english), encoded("UTF-32LE", hans)}
        << QStringList{"UTF-32BE", "UTF-32LE"} << QStringLiteral("UTF-32");
    QTest::newRow("UTF-16 chosen, part with mark")
        << QByteArrayList{"\xFF\xFE" + encoded("UTF-16LE", hans), encoded("UTF-16BE", english)}
        << QStringList{"UTF-16", "UTF-16BE"} << QStringLiteral("UTF-16");
}

void TestJoinAgreement::againstIconv()
{
    QFETCH(QByteArrayList, inputs);
    QFETCH(QStringList, charsets);
    QFETCH(QString, chosen);
    QCOMPARE(charsets.size(), inputs.size());

    QByteArray expected;
    for (int i = 0; i < inputs.size(); ++i)
        expected += iconvToUtf8(inputs.at(i), charsets.at(i));
    const QByteArray joined = join(inputs, chosen);
    if (joined != expected) {
        // Where the texts part, for the failure message.
        qsizetype at = 0;
        while (at < joined.size() && at < expected.size() && joined.at(at) == expected.at(at))
            ++at;
        QFAIL(qPrintable(QStringLiteral("differ from byte %1: %2 … instead of %3 …")
                             .arg(at)
                             .arg(QString::fromUtf8(joined.mid(at, 60)), QString::fromUtf8(expected.mid(at, 60)))));
    }
}

// Two short inputs the detector names differently, of the same weight, each
// reading as plain text in the other's encoding: the first one in the list
// wins, in every run and whatever the hash seed.
void TestJoinAgreement::sameEveryTime_data()
{
    QTest::addColumn<QByteArrayList>("inputs");
    QTest::addColumn<QString>("charset"); // iconv's name for the encoding of the first

    const QByteArray german = encoded("ISO-8859-1", QStringLiteral(
        "Über die Brücke gingen wir früh am Morgen, während die Straßen noch leer waren und die Bäcker öffneten.\n"));
    QByteArray czech = encoded("ISO-8859-2", QStringLiteral(
        "Příliš žluťoučký kůň úpěl ďábelské ódy. Nechť již hříšné saxofony ďáblů rozezvučí síň úděsnými tóny.\n"));
    czech.prepend(QByteArray(german.size() - czech.size(), ' '));
    QTest::newRow("ISO-8859-1 first") << QByteArrayList{german, czech} << "WINDOWS-1252";
    QTest::newRow("ISO-8859-2 first") << QByteArrayList{czech, german} << "ISO-8859-2";
}

void TestJoinAgreement::sameEveryTime()
{
    QFETCH(QByteArrayList, inputs);
    QFETCH(QString, charset);
    QCOMPARE(inputs.at(0).size(), inputs.at(1).size());

    QByteArray expected;
    for (const QByteArray &input : inputs)
        expected += iconvToUtf8(input, charset);
    for (int run = 0; run < 3; ++run) {
        QHashSeed::resetRandomGlobalSeed();
        QCOMPARE(join(inputs), expected);
    }
}

QTEST_GUILESS_MAIN(TestJoinAgreement)
#include "tst_joinagreement.moc"
