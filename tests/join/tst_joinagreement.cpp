#include "everydayprose.h"
#include "joinrecords.h"

#include "join/partgroups.h"
#include "join/textjointask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    // iconv keeps a UTF-8 mark as text; a mark never is.
    if (out.startsWith("\xEF\xBB\xBF"))
        out.remove(0, 3);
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

// The text cut every `chars` characters, each piece in the codec: the parts a
// split of the encoded text writes (it cuts where a character ends).
QByteArrayList cutInto(const char *codec, const QString &text, qsizetype chars)
{
    QByteArrayList parts;
    for (qsizetype at = 0; at < text.size(); at += chars)
        parts << encoded(codec, text.mid(at, chars));
    return parts;
}

// Part names of a split of `file`: "stem.01.ext" and on.
QStringList partNames(const QString &stem, qsizetype count, const QString &ext = QStringLiteral(".txt"))
{
    QStringList names;
    for (qsizetype n = 1; n <= count; ++n)
        names << QStringLiteral("%1.%2%3").arg(stem).arg(n, 2, 10, QLatin1Char('0')).arg(ext);
    return names;
}

// Danish as Windows writes it: the euro sign and curly quotes at 80 to 9F,
// which ISO-8859-15 reads as C1 controls.
const char *const kDanish =
    "Vi mødtes på caféen ved søen, hvor en kop kaffe nu koster 45 € og et stykke kage 30 €.\n"
    "„Det er dyrt“, sagde Søren – men vi blev alligevel siddende i to timer.\n"
    "Bagefter gik vi langs åen, og børnene fodrede ænderne med gammelt brød.\n"
    "Om aftenen spiste vi rødgrød med fløde, og ingen ville gå hjem før midnat.\n";
const char *const kGerman =
    "Über die Brücke gingen wir früh am Morgen, während die Straßen noch leer waren und die Bäcker öffneten.\n";

// Short texts of the kind uchardet's own samples are (88 and 136 bytes).
const char *const kShortHans = "北京是中华人民共和国的首都，也是全国的政治中心和文化中心，有三千多年的建城史。\n";
const char *const kShortHant = "臺北是臺灣的政治、經濟與文化中心，市內有許多歷史悠久的廟宇與古蹟，"
                               "夜市小吃也十分有名，每年吸引大量觀光客前來參觀。\n";

} // namespace

// The encodings a join reads its inputs with: the parts of one split are read
// as one text, every other input as its own bytes say, never as another's.
class TestJoinAgreement : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void againstIconv_data();
    void againstIconv();
    void groupsByName_data();
    void groupsByName();

private:
    QByteArray join(const QStringList &names, const QByteArrayList &inputs, const QString &chosen);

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

// Writes the inputs under their names (which may name a folder), joins them in
// that order (each detected, or read in `chosen`) and gives the output's bytes.
QByteArray TestJoinAgreement::join(const QStringList &names, const QByteArrayList &inputs, const QString &chosen)
{
    QStringList paths;
    for (int i = 0; i < inputs.size(); ++i) {
        const QString path = m_dir->filePath(names.at(i));
        QDir().mkpath(QFileInfo(path).absolutePath());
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
// imposed, and no file is read in the encoding of a file it has nothing to do with.
void TestJoinAgreement::againstIconv_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArrayList>("inputs");
    QTest::addColumn<QStringList>("charsets"); // iconv's name for each input
    QTest::addColumn<QString>("chosen");

    const QStringList two{ QStringLiteral("first.txt"), QStringLiteral("second.txt") };

    // Two short samples of the kind that a vote between the files garbled.
    const QByteArray shortGb = encoded("GB18030", QString::fromUtf8(kShortHans));
    const QByteArray shortBig5 = encoded("Big5", QString::fromUtf8(kShortHant));
    QTest::newRow("short GB18030, short Big5") << QStringList{ "gb18030.txt", "big5.txt" }
                                               << QByteArrayList{ shortGb, shortBig5 }
                                               << QStringList{ "GB18030", "BIG5" } << QString();
    QTest::newRow("short Big5, short GB18030") << QStringList{ "big5.txt", "gb18030.txt" }
                                               << QByteArrayList{ shortBig5, shortGb }
                                               << QStringList{ "BIG5", "GB18030" } << QString();

    // A long GB18030 file beside short files of other encodings, 6 bytes to 1 KB.
    const QByteArray gb18030 = encoded("GB18030", textOfAbout("GB18030", kHans, 23 * 1024));
    const struct
    {
        const char *codec;
        const char *iconv;
        QString text;
    } others[] = {
        { "Big5", "BIG5", textOfAbout("Big5", kHant, 1024) },
        { "Big5", "BIG5", QString::fromUtf8(kShortHant) },
        { "Shift_JIS", "SHIFT_JIS", textOfAbout("Shift_JIS", kJapanese, 1024) },
        { "Shift_JIS", "SHIFT_JIS", QString::fromUtf8(kJapanese).left(60) },
        { "EUC-KR", "EUC-KR", textOfAbout("EUC-KR", kKorean, 1024) },
        { "EUC-KR", "EUC-KR", QString::fromUtf8(kKorean).left(60) },
        { "ISO-8859-1", "ISO-8859-1", textOfAbout("ISO-8859-1", kGerman, 1024) },
        { "ISO-8859-1", "ISO-8859-1", QString::fromUtf8(kGerman) },
        { "ISO-8859-1", "ISO-8859-1", QStringLiteral("Ça va\n") },
    };
    for (const auto &other : others) {
        const QByteArray bytes = encoded(other.codec, other.text);
        QTest::addRow("GB18030 beside %s of %d bytes", other.codec, int(bytes.size()))
            << two << QByteArrayList{ gb18030, bytes } << QStringList{ "GB18030", other.iconv } << QString();
        QTest::addRow("%s of %d bytes beside GB18030", other.codec, int(bytes.size()))
            << two << QByteArrayList{ bytes, gb18030 } << QStringList{ other.iconv, "GB18030" } << QString();
    }

    // Parts of one split, short enough that alone the detector misreads some:
    // read as the one text they are.
    const struct
    {
        const char *codec;
        const char *iconv;
        QString text;
        qsizetype chars;
    } splits[] = {
        { "GB18030", "GB18030", QString::fromUtf8(kHans).repeated(3), 5 },
        { "Big5", "BIG5", QString::fromUtf8(kHant).repeated(3), 5 },
        { "Shift_JIS", "SHIFT_JIS", QString::fromUtf8(kJapanese).repeated(3), 5 },
        { "EUC-KR", "EUC-KR", QString::fromUtf8(kKorean).repeated(3), 5 },
        { "ISO-8859-1", "ISO-8859-1", QString::fromUtf8(kGerman).repeated(4), 8 },
        { "windows-1252", "WINDOWS-1252", QString::fromUtf8(kDanish), 10 },
    };
    for (const auto &split : splits) {
        const QByteArrayList parts = cutInto(split.codec, split.text, split.chars);
        const QStringList names = partNames(QStringLiteral("text"), parts.size());
        QTest::addRow("parts of a %s split", split.codec)
            << names << parts << QStringList(parts.size(), QString::fromLatin1(split.iconv)) << QString();
        QByteArrayList backwards = parts;
        QStringList backwardNames = names;
        std::reverse(backwards.begin(), backwards.end());
        std::reverse(backwardNames.begin(), backwardNames.end());
        QTest::addRow("parts of a %s split, listed backwards", split.codec)
            << backwardNames << backwards << QStringList(parts.size(), QString::fromLatin1(split.iconv))
            << QString();
    }
    // Czech cut in the middle of its lines: parts too short for the detector.
    const QString czech = QStringLiteral(
        "Dnes bylo krásné počasí, a tak jsme se po obědě společně vydali do parku. Někteří lidé běhali, "
        "jiní četli knihy a několik starších pánů hrálo šachy pod starými stromy.\n").repeated(3);
    const QByteArrayList czechParts = cutInto("windows-1250", czech, 12);
    QTest::newRow("parts of a windows-1250 split")
        << partNames(QStringLiteral("cz"), czechParts.size()) << czechParts
        << QStringList(czechParts.size(), QStringLiteral("WINDOWS-1250")) << QString();

    // The mark of a split's input is on its first part only: it names the
    // form of them all, and is not text.
    const QString english = repeated(kEnglish, 6);
    QByteArrayList utf16Parts = cutInto("UTF-16LE", english, 100);
    utf16Parts.first().prepend("\xFF\xFE");
    QStringList utf16Charsets(utf16Parts.size(), QStringLiteral("UTF-16LE"));
    utf16Charsets.first() = QStringLiteral("UTF-16");
    QTest::newRow("parts of a UTF-16 split, mark on the first")
        << partNames(QStringLiteral("u"), utf16Parts.size()) << utf16Parts << utf16Charsets << QString();
    QByteArrayList utf8Parts = cutInto("UTF-8", QString::fromUtf8(kDanish), 40);
    utf8Parts.first().prepend("\xEF\xBB\xBF");
    QTest::newRow("parts of a UTF-8 split, mark on the first")
        << partNames(QStringLiteral("u"), utf8Parts.size()) << utf8Parts
        << QStringList(utf8Parts.size(), QStringLiteral("UTF-8")) << QString();

    // Named like parts of one split, but in two folders: nothing to do with each other.
    QTest::newRow("a.01.txt and a.02.txt in two folders")
        << QStringList{ "x/a.01.txt", "y/a.02.txt" } << QByteArrayList{ gb18030, shortBig5 }
        << QStringList{ "GB18030", "BIG5" } << QString();
    const QByteArrayList zhParts = cutInto("GB18030", QString::fromUtf8(kHans), 40);
    QTest::newRow("parts beside a file of another text")
        << partNames(QStringLiteral("zh"), zhParts.size()) + QStringList{ "big5.txt" }
        << zhParts + QByteArrayList{ shortBig5 }
        << QStringList(zhParts.size(), QStringLiteral("GB18030")) + QStringList{ "BIG5" } << QString();

    // Kept from before the parts of a split were read as one: a GBK text and
    // one in UTF-16 with its mark keep theirs, whichever is heavier.
    const QString hans = textOfAbout("GBK", kHans, 17 * 1024);
    const QString russian = textOfAbout("UTF-16LE", kRussian, 17 * 1024);
    const QByteArray gbk = encoded("GBK", hans);
    const QByteArray utf16Lighter = "\xFF\xFE" + encoded("UTF-16LE", russian.left(russian.size() * 8 / 10));
    const QByteArray utf16Heavier = "\xFF\xFE" + encoded("UTF-16LE", russian + russian.left(russian.size() / 4));
    QTest::newRow("GBK heavier than UTF-16 with mark")
        << two << QByteArrayList{ gbk, utf16Lighter } << QStringList{ "GBK", "UTF-16" } << QString();
    QTest::newRow("UTF-16 with mark first, heavier")
        << two << QByteArrayList{ utf16Heavier, gbk } << QStringList{ "UTF-16", "GBK" } << QString();
    QTest::newRow("GBK beside Chinese UTF-16LE without mark")
        << two << QByteArrayList{ gbk, encoded("UTF-16LE", hans + hans) } << QStringList{ "GBK", "UTF-16LE" }
        << QString();
    QTest::newRow("ASCII files beside UTF-16 files")
        << QStringList{ "a.txt", "b.txt", "c.txt", "d.txt" }
        << QByteArrayList{ QByteArray("Plain ASCII part one.\n"), encoded("UTF-16LE", english),
                           QByteArray("And a second one, also plain ASCII.\n"), encoded("UTF-16BE", english) }
        << QStringList{ "ASCII", "UTF-16LE", "ASCII", "UTF-16BE" } << QString();

    // A Unicode form chosen without its byte order: each part without a mark
    // takes the order from its zero bytes, else big-endian.
    QTest::newRow("UTF-16 chosen, big- and little-endian parts")
        << partNames(QStringLiteral("c"), 3)
        << QByteArrayList{ encoded("UTF-16BE", english), encoded("UTF-16LE", english), encoded("UTF-16BE", hans) }
        << QStringList{ "UTF-16BE", "UTF-16LE", "UTF-16BE" } << QStringLiteral("UTF-16");
    QTest::newRow("UTF-32 chosen, big- and little-endian parts")
        << partNames(QStringLiteral("c"), 2)
        << QByteArrayList{ encoded("UTF-32BE", english), encoded("UTF-32LE", hans) }
        << QStringList{ "UTF-32BE", "UTF-32LE" } << QStringLiteral("UTF-32");
    QTest::newRow("UTF-16 chosen, part with mark")
        << two << QByteArrayList{ "\xFF\xFE" + encoded("UTF-16LE", hans), encoded("UTF-16BE", english) }
        << QStringList{ "UTF-16", "UTF-16BE" } << QStringLiteral("UTF-16");
}

void TestJoinAgreement::againstIconv()
{
    QFETCH(QStringList, names);
    QFETCH(QByteArrayList, inputs);
    QFETCH(QStringList, charsets);
    QFETCH(QString, chosen);
    QCOMPARE(charsets.size(), inputs.size());
    QCOMPARE(names.size(), inputs.size());

    QByteArray expected;
    for (int i = 0; i < inputs.size(); ++i)
        expected += iconvToUtf8(inputs.at(i), charsets.at(i));
    const QByteArray joined = join(names, inputs, chosen);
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

// Which inputs are taken for the parts of one split, by their names alone.
void TestJoinAgreement::groupsByName_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("groups"); // indexes in the order of the text, groups apart by "|"

    QTest::newRow("a split's parts") << QStringList{ "/d/a.01.txt", "/d/a.02.txt", "/d/a.03.txt" } << "0 1 2";
    QTest::newRow("listed out of order") << QStringList{ "/d/a.03.txt", "/d/a.01.txt", "/d/a.02.txt" } << "1 2 0";
    QTest::newRow("three digits and more") << QStringList{ "/d/a.099.txt", "/d/a.100.txt", "/d/a.101.txt" }
                                           << "0 1 2";
    QTest::newRow("past 99 with two digits") << QStringList{ "/d/a.99.txt", "/d/a.100.txt" } << "0 1";
    QTest::newRow("no extension") << QStringList{ "/d/README.01", "/d/README.02" } << "0 1";
    QTest::newRow("standard input's parts") << QStringList{ "/d/stdin.01", "/d/stdin.02" } << "0 1";
    QTest::newRow("dots in the stem") << QStringList{ "/d/a.b.07.txt", "/d/a.b.08.txt" } << "0 1";
    QTest::newRow("two splits") << QStringList{ "/d/a.01.txt", "/d/b.01.txt", "/d/a.02.txt", "/d/b.02.txt" }
                                << "0 2|1 3";
    QTest::newRow("a gap cuts the run") << QStringList{ "/d/a.01.txt", "/d/a.02.txt", "/d/a.04.txt", "/d/a.05.txt" }
                                        << "0 1|2 3";
    QTest::newRow("one part alone") << QStringList{ "/d/a.01.txt", "/d/a.03.txt" } << "";
    QTest::newRow("two folders") << QStringList{ "/x/a.01.txt", "/y/a.02.txt" } << "";
    QTest::newRow("two extensions") << QStringList{ "/d/a.01.txt", "/d/a.02.csv" } << "";
    QTest::newRow("two stems") << QStringList{ "/d/a.01.txt", "/d/b.02.txt" } << "";
    QTest::newRow("one digit") << QStringList{ "/d/a.1.txt", "/d/a.2.txt" } << "";
    QTest::newRow("not a number of its own") << QStringList{ "/d/a01.txt", "/d/a02.txt" } << "";
    QTest::newRow("the same part twice") << QStringList{ "/d/a.01.txt", "/d/a.01.txt" } << "";
}

void TestJoinAgreement::groupsByName()
{
    QFETCH(QStringList, paths);
    QFETCH(QString, groups);

    QStringList found;
    for (const QList<int> &group : splitPartGroups(paths)) {
        QStringList indexes;
        for (const int i : group)
            indexes << QString::number(i);
        found << indexes.join(QLatin1Char(' '));
    }
    QCOMPARE(found.join(QLatin1Char('|')), groups);
}

QTEST_GUILESS_MAIN(TestJoinAgreement)
#include "tst_joinagreement.moc"
