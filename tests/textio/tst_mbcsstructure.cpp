#include "textio/codeclookup.h"
#include "textio/icuconverter.h"
#include "textio/mbcsstructure.h"
#include "textio/mbcstabledecoder.h"

#include <QRandomGenerator>
#include <QTextCodec>
#include <QtTest>

#include <map>

#include <unicode/ucnv.h>

#include <vector>

namespace {

// Where one character ends and how many code units it decoded to.
struct CharEnd
{
    qint64 end;
    int units;
    bool operator==(const CharEnd &other) const { return end == other.end && units == other.units; }
};
using CharEnds = std::vector<CharEnd>;

// ICU's decoding with offsets: units from one start offset are one character,
// which ends where the next begins.
CharEnds icuCharEnds(UConverter *converter, const QByteArray &bytes)
{
    ucnv_resetToUnicode(converter);
    std::vector<UChar> units(size_t(bytes.size()) * 2 + 16);
    std::vector<int32_t> offsets(units.size());
    UChar *out = units.data();
    const char *in = bytes.constData();
    UErrorCode error = U_ZERO_ERROR;
    ucnv_toUnicode(converter, &out, units.data() + units.size(), &in, in + bytes.size(), offsets.data(), true,
                   &error);
    CharEnds ends;
    const qsizetype produced = out - units.data();
    ends.reserve(size_t(produced));
    for (qsizetype i = 0; i < produced;) {
        qsizetype j = i + 1;
        while (j < produced && offsets[size_t(j)] == offsets[size_t(i)])
            ++j;
        const qint64 end = j < produced ? offsets[size_t(j)] : bytes.size();
        ends.push_back({ end, int(j - i) });
        i = j;
    }
    return ends;
}

// The walker's characters, one at a time, over blocks of the given sizes in turn.
CharEnds walkedCharEnds(const MbcsStructure &structure, const QByteArray &bytes, const QList<int> &blocks)
{
    MbcsWalker walker(structure);
    CharEnds ends;
    ends.reserve(size_t(bytes.size()));
    auto note = [&](qint64 unitsBefore) {
        if (walker.units() != unitsBefore)
            ends.push_back({ walker.end(), int(walker.units() - unitsBefore) });
    };
    qsizetype at = 0;
    for (int turn = 0; at < bytes.size(); ++turn) {
        const qsizetype size = qMin<qsizetype>(blocks[turn % blocks.size()], bytes.size() - at);
        qsizetype used = 0;
        do {
            const qint64 before = walker.units();
            used += walker.walk(bytes.constData() + at + used, size - used, before + 1);
            note(before);
        } while (used < size);
        at += size;
    }
    const qint64 before = walker.units();
    walker.finish();
    note(before);
    return ends;
}

QString hexAround(const QByteArray &bytes, qint64 at)
{
    const qint64 from = qMax<qint64>(0, at - 6);
    return QString::fromLatin1(bytes.mid(from, 12).toHex(' ')) + QStringLiteral(" (from byte %1)").arg(from);
}

// The first difference between the two, or an empty text.
QString firstDifference(const CharEnds &icu, const CharEnds &walked, const QByteArray &bytes)
{
    const size_t n = qMin(icu.size(), walked.size());
    for (size_t i = 0; i <= n; ++i) {
        if (i < n && icu[i] == walked[i])
            continue;
        if (i == n && icu.size() == walked.size())
            return QString();
        const qint64 at = i > 0 ? icu[i - 1].end : 0;
        const auto show = [](const CharEnds &ends, size_t k) {
            return k < ends.size() ? QStringLiteral("end %1, %2 units").arg(ends[k].end).arg(ends[k].units)
                                   : QStringLiteral("none");
        };
        return QStringLiteral("character %1: ICU %2, walked %3; bytes %4")
            .arg(i)
            .arg(show(icu, i), show(walked, i), hexAround(bytes, at));
    }
    return QString();
}

// Bytes at the edges of the lead and trail ranges of all the encodings.
const QByteArray kEdges = QByteArray::fromHex("00 0a 20 2f 30 35 39 3a 40 41 7e 7f 80 81 84 8e 8f 90 9a 9f a0 a1 a7 b0 "
                                              "b1 df e0 e3 e4 e5 fc fd fe ff");

QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (const int b : values)
        bytes.append(char(b));
    return bytes;
}

void appendSeparated(QByteArray &into, std::initializer_list<int> bytes)
{
    into.append(bytesOf(bytes));
    into.append('\n');
}

enum class Family { Pairs, Triples, Quads, LongForms, Random };

// Every byte pair, each on its own line.
QByteArray pairs()
{
    QByteArray bytes;
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b)
            appendSeparated(bytes, { a, b });
    }
    return bytes;
}

// Every upper-half byte with an edge byte of a second place and every third byte.
QByteArray triples()
{
    const QByteArray seconds = QByteArray::fromHex("0a 30 39 3a 7f a0 a1 b0 b1 fe ff");
    QByteArray bytes;
    for (int a = 0x80; a < 256; ++a) {
        for (const char b : seconds) {
            for (int c = 0; c < 256; ++c)
                appendSeparated(bytes, { a, uchar(b), c });
        }
    }
    return bytes;
}

// Four-byte strings over the edges of the long forms, with every fourth byte.
QByteArray quads()
{
    const QByteArray leads = QByteArray::fromHex("81 8e 8f 90 a1 e3 fe");
    const QByteArray seconds = QByteArray::fromHex("30 39 40 7f 81 a1 a7 b0 b1 fe ff");
    const QByteArray thirds = QByteArray::fromHex("2f 30 80 81 a1 fe ff");
    QByteArray bytes;
    for (const char a : leads) {
        for (const char b : seconds) {
            for (const char c : thirds) {
                for (int d = 0; d < 256; ++d)
                    appendSeparated(bytes, { uchar(a), uchar(b), uchar(c), d });
            }
        }
    }
    return bytes;
}

bool hasLongForms(const QByteArray &encoding)
{
    return encoding == "GB18030" || encoding == "EUC-JP" || encoding == "EUC-TW";
}

// The valid space of the long forms, one after another: EUC-JP's 8E and 8F
// forms and EUC-TW's four bytes after 8E whole; GB18030's four bytes with
// every first, second and fourth byte, and the third bytes at the edges of
// the ranges of supplementary and unassigned code points and every seventh.
QByteArray longForms(const QByteArray &encoding)
{
    QByteArray bytes;
    if (encoding == "GB18030") {
        QList<int> thirds = { 0x81, 0x82, 0x99, 0x9a, 0x9b, 0xa4, 0xfd, 0xfe };
        for (int c = 0x83; c < 0xfe; c += 7)
            thirds.append(c);
        for (int a = 0x81; a <= 0xfe; ++a)
            for (int b = 0x30; b <= 0x39; ++b)
                for (const int c : thirds)
                    for (int d = 0x30; d <= 0x39; ++d)
                        bytes.append(bytesOf({ a, b, c, d }));
    } else if (encoding == "EUC-JP") {
        for (int b = 0xa1; b <= 0xfe; ++b)
            bytes.append(bytesOf({ 0x8e, b }));
        for (int b = 0xa1; b <= 0xfe; ++b)
            for (int c = 0xa1; c <= 0xfe; ++c)
                bytes.append(bytesOf({ 0x8f, b, c }));
    } else if (encoding == "EUC-TW") {
        for (int b = 0xa1; b <= 0xb0; ++b)
            for (int c = 0xa1; c <= 0xfe; ++c)
                for (int d = 0xa1; d <= 0xfe; ++d)
                    bytes.append(bytesOf({ 0x8e, b, c, d }));
    }
    return bytes;
}

// Random bytes, half of them from the upper half where the leads and trails are.
QByteArray randomText(int size)
{
    QRandomGenerator random(0x6d626373);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(random.bounded(2) ? random.bounded(256) : 0x80 | random.bounded(128));
    return bytes;
}

// Text as a novel has it: runs of two-byte characters and of ASCII, broken
// now and then by a line feed or by a byte that no run holds (an invalid one
// among them), which the walk takes sixteen bytes at a time where it can.
QByteArray runsText(int size)
{
    QRandomGenerator random(0x72756e73);
    QByteArray bytes;
    while (bytes.size() < size) {
        const int length = int(random.bounded(48));
        switch (random.bounded(5)) {
        case 0:
            for (int i = 0; i < length; ++i)
                bytes.append(char(0x20 + random.bounded(0x5f)));
            bytes.append('\n');
            break;
        case 1:
        case 2:
            for (int i = 0; i < 2 * length; ++i)
                bytes.append(char(0xa1 + random.bounded(0x5e)));
            break;
        case 3:
            for (int i = 0; i < 2 * length; ++i)
                bytes.append(char(0x81 + random.bounded(0x7e)));
            break;
        default:
            bytes.append(kEdges.at(random.bounded(int(kEdges.size()))));
        }
    }
    return bytes;
}

QByteArray input(Family family, const QByteArray &encoding)
{
    switch (family) {
    case Family::Pairs: return pairs();
    case Family::Triples: return triples();
    case Family::Quads: return quads();
    case Family::LongForms: return longForms(encoding);
    case Family::Random: return randomText(1 << 16);
    }
    return QByteArray();
}

const char *const kEncodings[] = {
    "GB18030", "GBK", "Big5", "Big5-HKSCS", "Shift_JIS", "windows-31j", "EUC-JP", "EUC-KR", "UHC", "EUC-TW",
};

struct Opened
{
    const MbcsStructure *structure = nullptr;
    IcuConverter converter;
};

Opened open(const QByteArray &encoding)
{
    const QTextCodec *codec = codecForCharsetName(QString::fromLatin1(encoding));
    return { MbcsStructure::forCodec(codec), openIcuConverter(codec) };
}

// What a decoding gives: its text, each unit's byte offset, and the bytes it
// took (a character the end cut is left over).
struct Decoded
{
    QString text;
    std::vector<qint32> offsets;
    qsizetype used = 0;
};

// ICU in one call, not flushed, as the program's decoder calls it.
Decoded icuDecoded(UConverter *converter, const QByteArray &bytes)
{
    ucnv_resetToUnicode(converter);
    Decoded decoded;
    decoded.text.resize(bytes.size() * 2 + 16);
    std::vector<int32_t> offsets(size_t(decoded.text.size()));
    UChar *const base = reinterpret_cast<UChar *>(decoded.text.data());
    UChar *out = base;
    const char *in = bytes.constData();
    UErrorCode error = U_ZERO_ERROR;
    ucnv_toUnicode(converter, &out, base + decoded.text.size(), &in, in + bytes.size(), offsets.data(), false,
                   &error);
    decoded.text.resize(out - base);
    decoded.offsets.assign(offsets.begin(), offsets.begin() + (out - base));
    decoded.used = bytes.size() - ucnv_toUCountPending(converter, &error);
    return decoded;
}

// Hands bytes to `decode` (from, to: the bytes it used) over blocks of the
// given sizes in turn; a character cut by a block's end is handed in again
// with the next block. The bytes used in all.
template <typename Decode>
qsizetype inBlocks(const QByteArray &bytes, const QList<int> &blocks, Decode decode)
{
    qsizetype from = 0;
    for (int turn = 0; from < bytes.size();) {
        qsizetype to = from;
        qsizetype used = 0;
        do {
            to = qMin<qsizetype>(bytes.size(), to + blocks[turn++ % blocks.size()]);
            used = decode(from, to);
        } while (used == 0 && to < bytes.size());
        if (used <= 0)
            break;
        from += used;
    }
    return from;
}

// The table decoder over blocks of the given sizes in turn.
Decoded tableDecoded(const MbcsTableDecoder &decoder, const QByteArray &bytes, const QList<int> &blocks)
{
    Decoded decoded;
    UnitOffsets offsets;
    decoded.used = inBlocks(bytes, blocks, [&](qsizetype from, qsizetype to) {
        const qsizetype used = decoder.decode(bytes.constData() + from, to - from, &decoded.text, &offsets);
        for (const qint32 offset : offsets)
            decoded.offsets.push_back(qint32(from) + offset);
        return used;
    });
    return decoded;
}

// A row's table decoder, its bytes and ICU's decoding of them, to compare with.
struct TableCase
{
    const MbcsTableDecoder *decoder = nullptr;
    QByteArray bytes;
    Decoded icu;
};

TableCase tableCase(const QByteArray &encoding, Family family)
{
    TableCase row;
    const QTextCodec *codec = codecForCharsetName(QString::fromLatin1(encoding));
    row.decoder = MbcsTableDecoder::forCodec(codec);
    row.bytes = input(family, encoding);
    if (const IcuConverter converter = openIcuConverter(codec))
        row.icu = icuDecoded(converter.get(), row.bytes);
    return row;
}

struct DecodedUtf8
{
    QByteArray utf8;
    qsizetype replacements = 0;
    qsizetype used = 0;
};

// As tableDecoded, straight to UTF-8.
DecodedUtf8 tableDecodedUtf8(const MbcsTableDecoder &decoder, const QByteArray &bytes, const QList<int> &blocks)
{
    DecodedUtf8 decoded;
    decoded.used = inBlocks(bytes, blocks, [&](qsizetype from, qsizetype to) {
        return decoder.decodeUtf8(bytes.constData() + from, to - from, &decoded.utf8, &decoded.replacements);
    });
    return decoded;
}

QString decodedDifference(const Decoded &icu, const Decoded &table, const QByteArray &bytes)
{
    if (icu.used != table.used)
        return QStringLiteral("bytes used: ICU %1, table %2").arg(icu.used).arg(table.used);
    const qsizetype n = qMin(icu.text.size(), table.text.size());
    for (qsizetype k = 0; k <= n; ++k) {
        if (k == n && icu.text.size() == table.text.size())
            return QString();
        if (k < n && icu.text[k] == table.text[k] && icu.offsets[size_t(k)] == table.offsets[size_t(k)])
            continue;
        const auto show = [k](const Decoded &d) {
            return k < d.text.size() ? QStringLiteral("U+%1 at %2").arg(d.text[k].unicode(), 4, 16, QLatin1Char('0'))
                                            .arg(d.offsets[size_t(k)])
                                     : QStringLiteral("none");
        };
        const qint64 at = k < icu.text.size() ? icu.offsets[size_t(k)] : icu.used;
        return QStringLiteral("unit %1: ICU %2, table %3; bytes %4").arg(k).arg(show(icu), show(table),
                                                                               hexAround(bytes, at));
    }
    return QString();
}

} // namespace

Q_DECLARE_METATYPE(Family)

// The byte structure of the legacy multi-byte encodings against ICU's decoding
// with offsets: every character's end and code units, valid or not, with the
// input whole and in blocks that cut sequences anywhere.
class TestMbcsStructure : public QObject
{
    Q_OBJECT

private slots:
    void matchesIcu_data();
    void matchesIcu();
    void cutAtInputEnd_data();
    void cutAtInputEnd();
    void tableDecodesAsIcu_data();
    void tableDecodesAsIcu();
    void tableDecodesToUtf8_data();
    void tableDecodesToUtf8();
    void unitPosition();
    void runsMatchIcu_data();
    void runsMatchIcu();
    void otherEncodings_data();
    void otherEncodings();
};

void TestMbcsStructure::matchesIcu_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<Family>("family");
    const std::pair<const char *, Family> families[] = {
        { "pairs", Family::Pairs },       { "triples", Family::Triples }, { "quads", Family::Quads },
        { "long forms", Family::LongForms }, { "random", Family::Random },
    };
    for (const char *encoding : kEncodings) {
        for (const auto &[name, family] : families) {
            if (family == Family::LongForms && !hasLongForms(encoding))
                continue;
            QTest::addRow("%s %s", encoding, name) << QByteArray(encoding) << family;
        }
    }
}

void TestMbcsStructure::matchesIcu()
{
    QFETCH(QByteArray, encoding);
    QFETCH(Family, family);
    const Opened opened = open(encoding);
    QVERIFY(opened.structure);
    QVERIFY(opened.converter);
    const QByteArray bytes = input(family, encoding);

    const CharEnds icu = icuCharEnds(opened.converter.get(), bytes);
    QVERIFY(!icu.empty());
    const QString whole = firstDifference(icu, walkedCharEnds(*opened.structure, bytes, { int(bytes.size()) }), bytes);
    QVERIFY2(whole.isEmpty(), qPrintable(whole));
    // Blocks of 1 to 5 bytes and a larger one cut every kind of sequence at
    // every place.
    const QString cut = firstDifference(icu, walkedCharEnds(*opened.structure, bytes, { 1, 2, 3, 4093, 5 }), bytes);
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
}

void TestMbcsStructure::tableDecodesAsIcu_data()
{
    matchesIcu_data();
}

// The table decoder gives ICU's text and offsets, every sequence valid or
// not, with the input whole and in blocks that cut sequences anywhere.
void TestMbcsStructure::tableDecodesAsIcu()
{
    QFETCH(QByteArray, encoding);
    QFETCH(Family, family);
    const TableCase row = tableCase(encoding, family);
    QVERIFY(row.decoder);
    QVERIFY(!row.icu.text.isEmpty());
    const QString whole =
        decodedDifference(row.icu, tableDecoded(*row.decoder, row.bytes, { int(row.bytes.size()) }), row.bytes);
    QVERIFY2(whole.isEmpty(), qPrintable(whole));
    const QString cut = decodedDifference(row.icu, tableDecoded(*row.decoder, row.bytes, { 1, 2, 3, 4093, 5 }), row.bytes);
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
}

void TestMbcsStructure::tableDecodesToUtf8_data()
{
    matchesIcu_data();
}

// Straight to UTF-8, the table decoder gives the UTF-8 form of ICU's text and
// counts its U+FFFD, every sequence valid or not, whole and in cut blocks.
void TestMbcsStructure::tableDecodesToUtf8()
{
    QFETCH(QByteArray, encoding);
    QFETCH(Family, family);
    const TableCase row = tableCase(encoding, family);
    QVERIFY(row.decoder);
    QVERIFY(!row.icu.text.isEmpty());
    const QByteArray expected = row.icu.text.toUtf8();
    for (const QList<int> &blocks : { QList<int>{ int(row.bytes.size()) }, QList<int>{ 1, 2, 3, 4093, 5 } }) {
        const DecodedUtf8 table = tableDecodedUtf8(*row.decoder, row.bytes, blocks);
        QCOMPARE(table.used, row.icu.used);
        QCOMPARE(table.replacements, row.icu.text.count(QChar::ReplacementCharacter));
        if (table.utf8 != expected) {
            qsizetype at = 0;
            while (at < table.utf8.size() && at < expected.size() && table.utf8[at] == expected[at])
                ++at;
            QFAIL(qPrintable(QStringLiteral("blocks of %1: UTF-8 differs at byte %2 of %3")
                                 .arg(blocks.size()).arg(at).arg(expected.size())));
        }
    }
}

void TestMbcsStructure::cutAtInputEnd_data()
{
    QTest::addColumn<QByteArray>("encoding");
    for (const char *encoding : kEncodings)
        QTest::newRow(encoding) << QByteArray(encoding);
}

// Each upper-half byte alone, after it an edge byte, and after that one of a
// few third bytes, as a whole input: what a sequence cut by the end of the
// input decodes to.
void TestMbcsStructure::cutAtInputEnd()
{
    QFETCH(QByteArray, encoding);
    const Opened opened = open(encoding);
    QVERIFY(opened.structure);
    const QByteArray thirds = QByteArray::fromHex("0a 30 39 81 a1 fe ff");
    QList<QByteArray> inputs;
    for (int a = 0x80; a < 256; ++a) {
        inputs.append(QByteArray(1, char(a)));
        for (const char b : kEdges) {
            inputs.append(bytesOf({ a, uchar(b) }));
            for (const char c : thirds)
                inputs.append(bytesOf({ a, uchar(b), uchar(c) }));
        }
    }
    for (const QByteArray &bytes : inputs) {
        const CharEnds icu = icuCharEnds(opened.converter.get(), bytes);
        const QString difference = firstDifference(icu, walkedCharEnds(*opened.structure, bytes, { 1 }), bytes);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
}

// A code-unit position found in one walk: the end of the character that holds
// the position's unit.
void TestMbcsStructure::unitPosition()
{
    const Opened opened = open("Big5-HKSCS");
    QVERIFY(opened.structure);
    const QByteArray bytes = randomText(1 << 16);
    const CharEnds icu = icuCharEnds(opened.converter.get(), bytes);
    qint64 units = 0;
    for (size_t i = 0; i < icu.size(); i += 997) {
        units = 0;
        for (size_t k = 0; k <= i; ++k)
            units += icu[k].units;
        MbcsWalker walker(*opened.structure);
        const qsizetype firstBlock = bytes.size() / 3;
        qsizetype used = walker.walk(bytes.constData(), firstBlock, units);
        if (used == firstBlock && walker.units() < units)
            walker.walk(bytes.constData() + firstBlock, bytes.size() - firstBlock, units);
        QCOMPARE(walker.end(), icu[i].end);
        QCOMPARE(walker.units(), units);
    }
}

void TestMbcsStructure::runsMatchIcu_data()
{
    cutAtInputEnd_data();
}

// Walks without a unit limit, as a count or a pass makes them: at every
// block's end, the bytes and code units walked are those of ICU's characters
// up to there, and in all, the replaced characters those of the walk a
// character at a time.
void TestMbcsStructure::runsMatchIcu()
{
    QFETCH(QByteArray, encoding);
    const Opened opened = open(encoding);
    QVERIFY(opened.structure);
    QVERIFY(opened.converter);
    const QByteArray bytes = runsText(1 << 18);
    const CharEnds icu = icuCharEnds(opened.converter.get(), bytes);
    std::map<qint64, qint64> unitsBefore{ { 0, 0 } }; // by character end
    qint64 units = 0;
    for (const CharEnd &end : icu)
        unitsBefore[end.end] = units += end.units;
    MbcsWalker oneByOne(*opened.structure);
    while (oneByOne.walk(bytes.constData() + oneByOne.end(), bytes.size() - oneByOne.end(), oneByOne.units() + 1) > 0
           && oneByOne.carried() == 0) { }
    oneByOne.finish();

    for (const QList<int> &blocks : { QList<int>{ int(bytes.size()) }, QList<int>{ 4093 }, QList<int>{ 16, 17, 31, 1 } }) {
        MbcsWalker walker(*opened.structure);
        qsizetype at = 0;
        for (int turn = 0; at < bytes.size(); ++turn) {
            const qsizetype size = qMin<qsizetype>(blocks[turn % blocks.size()], bytes.size() - at);
            QCOMPARE(walker.walk(bytes.constData() + at, size), size);
            at += size;
            const auto known = unitsBefore.find(walker.end());
            QVERIFY2(known != unitsBefore.end(), qPrintable(hexAround(bytes, walker.end())));
            QCOMPARE(walker.units(), known->second);
        }
        walker.finish();
        QCOMPARE(walker.end(), bytes.size());
        QCOMPARE(walker.units(), units);
        QCOMPARE(walker.replaced(), oneByOne.replaced());
    }
}

void TestMbcsStructure::otherEncodings_data()
{
    QTest::addColumn<QByteArray>("encoding");
    for (const char *encoding : { "UTF-8", "ISO-8859-1", "windows-1252", "ISO-2022-JP", "HZ-GB-2312", "KOI8-R" })
        QTest::newRow(encoding) << QByteArray(encoding);
}

// Encodings of other structures have none here.
void TestMbcsStructure::otherEncodings()
{
    QFETCH(QByteArray, encoding);
    const QTextCodec *codec = codecForCharsetName(QString::fromLatin1(encoding));
    QVERIFY(codec);
    QVERIFY(!MbcsStructure::forCodec(codec));
}

QTEST_GUILESS_MAIN(TestMbcsStructure)
#include "tst_mbcsstructure.moc"
