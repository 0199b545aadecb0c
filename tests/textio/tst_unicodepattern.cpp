/*
 * Encodes everyday prose in many encodings, hands the bytes to detectEncoding and checks the
 * encoding, round, codec and mark length it reports. Each test is a pair: the _data function
 * builds named rows, and the function of the same name runs once per row. An empty QString as
 * second argument leaves the choice to detection, while chosenOrder passes a name as a user's
 * choice would. Two of the tests walk through growing prefixes of a row, so one row stands for
 * many inputs and a failure names the length that broke. The rows share no state, so they can be
 * added or reordered freely.
 */
#include "everydayprose.h"

#include "textio/textencoding.h"
#include "textio/unicodeform.h"

#include <QTextCodec>
#include <QtTest>

namespace {

// Goes by the form rather than the codec's name, so the little-endian, big-endian and unmarked
// variants of a form need no list of names here.
bool isWideForm(const QTextCodec *codec)
{
    const UnicodeForm form = unicodeFormOf(codec);
    return form == UnicodeForm::Utf16 || form == UnicodeForm::Utf32;
}

} // namespace

// The round for UTF-16 and UTF-32 without a byte-order mark: it takes no 8-bit
// text, however short, and still finds the forms in Latin, Cyrillic and CJK
// text; a form chosen without its byte order reads the order the bytes show.
class TestUnicodePattern : public QObject
{
    Q_OBJECT

private slots:
    void eightBitNeverWide_data();
    void eightBitNeverWide();
    void withoutMark_data();
    void withoutMark();
    void chosenOrder_data();
    void chosenOrder();
    void nulBytesNoText_data();
    void nulBytesNoText();
};

// Every prefix of 64 bytes or more of 8-bit text: none is UTF-16 or UTF-32.
void TestUnicodePattern::eightBitNeverWide_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // Takes the text as Unicode and the codec apart, so one text can be laid out in several byte
    // patterns. In the three Slovenian rows, for instance, š is byte 0xB9 in ISO-8859-2 but 0x9A
    // in windows-1250.
    auto row = [](const char *tag, const char *codec, const QString &text) {
        QTest::newRow(tag) << encoded(codec, text);
    };
    const QString slovenian = QStringLiteral(
        "Včeraj smo se z vlakom odpeljali v Ljubljano. Na postaji nas je čakal stric Žiga, ki je prinesel "
        "sveže češnje iz svojega vrta. Šli smo skozi staro mestno jedro, mimo Prešernovega trga in čez "
        "Tromostovje, kjer so ulični glasbeniki igrali harmoniko. Popoldne smo sedeli v kavarni ob reki, "
        "pili kavo in jedli potico, zvečer pa smo se vrnili domov, utrujeni, a zadovoljni.\n");
    row("Slovenian ISO-8859-16", "ISO-8859-16", slovenian);
    row("Slovenian ISO-8859-2", "ISO-8859-2", slovenian);
    row("Slovenian windows-1250", "windows-1250", slovenian);
    row("Czech ISO-8859-2", "ISO-8859-2", QStringLiteral(
        "Dnes bylo krásné počasí, a tak jsme se po obědě společně vydali do parku. Někteří lidé běhali, "
        "jiní četli knihy a několik starších pánů hrálo šachy pod starými stromy. Hodinu jsme seděli u "
        "jezera a dívali se, jak se po vodě pomalu pohybují malé loďky.\n"));
    row("Esperanto ISO-8859-3", "ISO-8859-3", QStringLiteral(
        "Ĉiuĵaŭde ni iras al la foiro, kie ŝi aĉetas freŝajn fruktojn kaj ĝardenajn legomojn. "
        "La ĉevaloj de la kamparanoj staras apud la ŝtona ponto, kaj la infanoj manĝas glaciaĵon. "
        "Poste ni ĉiuj kune promenas laŭ la rivero ĝis la suno subiras malantaŭ la montoj.\n"));
    row("French windows-1252", "windows-1252", QStringLiteral(
        "L’été dernier, nous sommes allés à la mer : « Quelle journée ! » disait grand-mère, "
        "en payant 15 € pour un café crème et deux croissants. Les enfants jouaient sur la plage "
        "pendant que les mouettes criaient au-dessus des bateaux du port.\n"));
    // The same Russian text gives quite different bytes in the next two rows: windows-1251 keeps
    // lower-case letters mainly at 0xE0 to 0xFF, KOI8-R at 0xC0 to 0xDF.
    row("Russian windows-1251", "windows-1251", QString::fromUtf8(kRussian));
    row("Russian KOI8-R", "KOI8-R", QString::fromUtf8(kRussian));
    row("Greek ISO-8859-7", "ISO-8859-7", QStringLiteral(
        "Σήμερα ο καιρός ήταν πολύ καλός, γι’ αυτό πήγαμε όλοι μαζί μια βόλτα στο πάρκο. Κάποιοι "
        "έτρεχαν, άλλοι διάβαζαν βιβλία και μερικοί έπαιζαν σκάκι κάτω από τα δέντρα. Ύστερα ήπιαμε "
        "καφέ δίπλα στη λίμνη και κοιτάζαμε τις βάρκες.\n"));
}

void TestUnicodePattern::eightBitNeverWide()
{
    QFETCH(QByteArray, bytes);
    // Guards the loop below: with an empty or short array it would run not at all, or hardly, and
    // the row would still pass. At 201 bytes it checks 138 prefixes, 64 to 201.
    QVERIFY(bytes.size() > 200);
    // Steps by one byte, so odd lengths are tried as well as those that divide evenly into 2-byte
    // or 4-byte units.
    for (qsizetype n = 64; n <= bytes.size(); ++n) {
        TextEncoding found;
        QCOMPARE(detectEncoding(bytes.left(n), QString(), &found), 0);
        // Which 8-bit encoding is found does not matter here; only a wide answer fails. QFAIL
        // leaves the function, so the shortest failing prefix is the one reported.
        if (isWideForm(found.codec))
            QFAIL(qPrintable(QStringLiteral("the first %1 bytes read as %2").arg(n).arg(found.label())));
    }
}

// UTF-16 and UTF-32 without a mark, whole and every prefix of 64 bytes or more.
void TestUnicodePattern::withoutMark_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");

    const QString english = repeated(kEnglish, 2);
    const QString russian = QString::fromUtf8(kRussian);
    const QString hans = QString::fromUtf8(kHans);
    // Without its line feed: no ASCII character, so no zero byte at all.
    const QString bareHans = hans.trimmed();
    const QString japanese = QString::fromUtf8(kJapanese);
    const QString korean = QString::fromUtf8(kKorean);
    // The one string serves as codec name, as part of the row's tag and, as f, as the name
    // detection must report.
    for (const char *form : { "UTF-16LE", "UTF-16BE" }) {
        const QString f = QString::fromLatin1(form);
        QTest::addRow("%s English", form) << encoded(form, english) << f;
        QTest::addRow("%s Russian", form) << encoded(form, russian) << f;
        QTest::addRow("%s Chinese", form) << encoded(form, hans) << f;
        QTest::addRow("%s Chinese, no ASCII", form) << encoded(form, bareHans) << f;
        QTest::addRow("%s Japanese", form) << encoded(form, japanese) << f;
        QTest::addRow("%s Korean", form) << encoded(form, korean) << f;
        // gettext puts U+0004 between a message's context and the message.
        QTest::addRow("%s English with U+0004", form)
            << encoded(form, QStringLiteral("menu\u0004Open\n") + english) << f;
        // A single control character in ordinary text must not turn the answer;
        // nulBytesNoText_data holds the opposite case, where every space is a control.
        QTest::addRow("%s English with a form feed", form)
            << encoded(form, english + QStringLiteral("\f") + english) << f;
        // In UTF-16 this NUL is a whole unit of two zero bytes. The prefixes end before, inside
        // and after it, and the answer has to stay the same throughout.
        QTest::addRow("%s English with a NUL", form) << encoded(form, english + QChar(0) + english) << f;
    }
    QTest::newRow("UTF-32LE English") << encoded("UTF-32LE", english) << "UTF-32LE";
    QTest::newRow("UTF-32BE Chinese") << encoded("UTF-32BE", hans) << "UTF-32BE";
}

void TestUnicodePattern::withoutMark()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    // qMin gives a row shorter than 64 bytes one pass over its full length instead of none. Many
    // prefixes end inside a unit: 65 bytes of UTF-16 are 32 units and one loose byte, which must
    // not spoil the answer.
    for (qsizetype n = qMin<qsizetype>(64, bytes.size()); n <= bytes.size(); ++n) {
        TextEncoding found;
        QCOMPARE(detectEncoding(bytes.left(n), QString(), &found), 0);
        // The round is compared too, so the right name reached by another round of detection still
        // fails.
        if (found.name != name || found.round != EncodingRound::Unicode)
            QFAIL(qPrintable(QStringLiteral("the first %1 bytes read as %2").arg(n).arg(found.label())));
    }
}

// "UTF-16" or "UTF-32" chosen for bytes without a mark: the byte order the
// bytes show, else big-endian; with a mark, the mark's.
void TestUnicodePattern::chosenOrder_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("codec"); // the codec it must be read with
    QTest::addColumn<int>("markBytes");

    const QString english = QString::fromUtf8(kEnglish);
    const QString hans = QString::fromUtf8(kHans).trimmed();
    QTest::newRow("UTF-16, big-endian Latin") << encoded("UTF-16BE", english) << "UTF-16" << "UTF-16BE" << 0;
    QTest::newRow("UTF-16, little-endian Latin") << encoded("UTF-16LE", english) << "UTF-16" << "UTF-16LE" << 0;
    QTest::newRow("UTF-16, big-endian CJK") << encoded("UTF-16BE", hans) << "UTF-16" << "UTF-16BE" << 0;
    QTest::newRow("UTF-16, little-endian CJK") << encoded("UTF-16LE", hans) << "UTF-16" << "UTF-16LE" << 0;
    // Both orders read the same two characters: big-endian gives U+3031 U+3130, little-endian
    // U+3130 U+3031. With nothing to prefer, big-endian is expected.
    QTest::newRow("UTF-16, nothing to tell") << QByteArray("\x30\x31\x31\x30") << "UTF-16" << "UTF-16BE" << 0;
    // With a mark the codec stays plain "UTF-16", since the mark settles the order, and markBytes
    // counts the two bytes FF FE.
    QTest::newRow("UTF-16, little-endian mark")
        << "\xFF\xFE" + encoded("UTF-16LE", english) << "UTF-16" << "UTF-16" << 2;
    QTest::newRow("UTF-32, little-endian") << encoded("UTF-32LE", hans) << "UTF-32" << "UTF-32LE" << 0;
    QTest::newRow("UTF-32, big-endian") << encoded("UTF-32BE", english) << "UTF-32" << "UTF-32BE" << 0;
}

void TestUnicodePattern::chosenOrder()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, chosen);
    QFETCH(QString, codec);
    QFETCH(int, markBytes);

    TextEncoding found;
    QCOMPARE(detectEncoding(bytes, chosen, &found), 0);
    QCOMPARE(found.round, EncodingRound::Chosen);
    // The name stays what was chosen, "UTF-16" for example, even where the codec below is the one
    // for a definite byte order.
    QCOMPARE(found.name, chosen);
    // Has to come before the next check, which dereferences the codec; QVERIFY returns from the
    // test when it is null.
    QVERIFY(found.codec);
    QCOMPARE(QString::fromLatin1(found.codec->name()), codec);
    QCOMPARE(found.markBytes, markBytes);
}

// NUL bytes that no Unicode form explains: never ASCII or another 8-bit or
// legacy encoding, but no text.
void TestUnicodePattern::nulBytesNoText_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // Every tenth byte a NUL.
    auto everyTenth = [](QByteArray bytes) {
        // Overwrites offsets 9, 19, 29 and so on, leaving the length alone. These are all odd, so
        // in a little-endian UTF-16 reading one unit in five would have a zero high byte: too few
        // for Latin text.
        for (qsizetype i = 9; i < bytes.size(); i += 10)
            bytes[i] = 0;
        return bytes;
    };
    QTest::newRow("ASCII") << everyTenth(repeated(kEnglish, 3).toLatin1());
    QTest::newRow("Latin-1") << everyTenth(encoded("ISO-8859-1", QStringLiteral("Über die Brücke gingen wir früh "
                                                                                 "am Morgen, während die Straßen noch "
                                                                                 "leer waren.\n").repeated(4)));
    QTest::newRow("GB18030") << everyTenth(encoded("GB18030", repeated(kHans, 2)));
    // The NULs come from the size-and-fill constructor because a plain literal would end at its
    // first NUL. The row is 13 + 64 + 13 = 90 bytes.
    QTest::newRow("runs of NUL") << QByteArray("log line one\n") + QByteArray(64, '\0') + "log line two\n";
    // UTF-16 with too many controls for text.
    QTest::newRow("UTF-16LE with a control in ten units")
        << encoded("UTF-16LE", repeated(kEnglish, 2).replace(QLatin1Char(' '), QChar(4)));
}

void TestUnicodePattern::nulBytesNoText()
{
    QFETCH(QByteArray, bytes);
    TextEncoding found;
    // Finding no text is a result, not an error: the call still returns 0 and the verdict is in
    // found.round, with no codec to decode by.
    QCOMPARE(detectEncoding(bytes, QString(), &found), 0);
    QVERIFY2(found.round == EncodingRound::NotText, qPrintable(found.label()));
    QVERIFY(!found.codec);
}

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestUnicodePattern)
#include "tst_unicodepattern.moc"
