#include "textio/textencoding.h"

#include "textio/codeclookup.h"
#include "textio/textcharset.h"
#include "textio/unicodeform.h"
#include "textio/utf8check.h"

#include <QTextCodec>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct Mark
{
    const char *bytes;
    int size;
    const char *name;
};

// UTF-32LE before UTF-16LE: FF FE 00 00 starts with the UTF-16LE mark.
const Mark kMarks[] = {
    { "\xFF\xFE\x00\x00", 4, "UTF-32LE" },
    { "\x00\x00\xFE\xFF", 4, "UTF-32BE" },
    { "\xEF\xBB\xBF", 3, "UTF-8" },
    { "\xFF\xFE", 2, "UTF-16LE" },
    { "\xFE\xFF", 2, "UTF-16BE" },
};

const Mark *markAt(const QByteArray &head)
{
    for (const Mark &mark : kMarks) {
        if (head.size() >= mark.size && std::memcmp(head.constData(), mark.bytes, size_t(mark.size)) == 0)
            return &mark;
    }
    return nullptr;
}

// The mark of the codec's own form at byte 0: skipped, not text.
int markBytesFor(const QTextCodec *codec, const QByteArray &head)
{
    const Mark *mark = markAt(head);
    if (!mark)
        return 0;
    const QTextCodec *markCodec = QTextCodec::codecForName(mark->name);
    const int mib = codec->mibEnum();
    if (markCodec && markCodec->mibEnum() == mib)
        return mark->size;
    // "UTF-16" and "UTF-32" take either order from the mark.
    const auto form = unicodeEncodingOf(codec);
    const bool utf16 = form == QStringConverter::Utf16 && std::strncmp(mark->name, "UTF-16", 6) == 0;
    const bool utf32 = form == QStringConverter::Utf32 && std::strncmp(mark->name, "UTF-32", 6) == 0;
    return utf16 || utf32 ? mark->size : 0;
}

bool isAscii(const QByteArray &head)
{
    const char *p = head.constData();
    const qsizetype n = head.size();
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, sizeof word);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; i < n; ++i) {
        if (uchar(p[i]) >= 0x80)
            return false;
    }
    return true;
}

// Round 2: malformed UTF-8 in real text of another encoding is the rule, since
// legacy multi-byte and 8-bit text rarely forms valid lead and trail sequences;
// so well-formed bytes with any non-ASCII byte are UTF-8. The sample may end
// inside a character.
bool isUtf8Text(const QByteArray &head)
{
    const qsizetype cut = utf8CutPoint(head.constData(), head.size());
    return isWellFormedUtf8(QByteArrayView(head.constData(), cut));
}

// Round 3: BOM-less UTF-16 and UTF-32, after ICU's charset recognisers for
// them (csrucode.cpp: code points out of range or in the surrogate block count
// against UTF-32, NUL units against UTF-16, spaces, Latin-range units and line
// feeds for it), taken over the whole sample instead of its first 30 bytes, with
// two checks of ours: every UTF-16 unit must be valid (surrogates paired, no
// U+FFFE/U+FFFF), and text without zero bytes (CJK, whose units have none) must
// keep to the ideograph, kana, Hangul and CJK punctuation ranges, using at least
// some of that punctuation, as real CJK prose does and no 8-bit text read two
// bytes at a time does.
quint32 unitAt(const uchar *p, int size, bool bigEndian)
{
    quint32 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | p[bigEndian ? i : size - 1 - i];
    return v;
}

bool isUtf32(const QByteArray &head, bool bigEndian)
{
    const uchar *p = reinterpret_cast<const uchar *>(head.constData());
    const qsizetype units = head.size() / 4;
    qsizetype valid = 0;
    qsizetype nul = 0;
    for (qsizetype i = 0; i < units; ++i) {
        const quint32 c = unitAt(p + 4 * i, 4, bigEndian);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        ++valid;
        if (c == 0)
            ++nul;
    }
    // ICU's full confidence: more than three valid units and no invalid one.
    return valid > 3 && nul * 100 <= valid;
}

bool isCjkUnit(quint32 c)
{
    return (c >= 0x3000 && c <= 0x30FF)    // CJK punctuation, kana
        || (c >= 0x3400 && c <= 0x4DBF)    // extension A
        || (c >= 0x4E00 && c <= 0x9FFF)    // unified ideographs
        || (c >= 0xAC00 && c <= 0xD7A3)    // Hangul syllables
        || (c >= 0xFF00 && c <= 0xFFEF)    // full-width forms
        || (c >= 0x3130 && c <= 0x318F)    // Hangul compatibility jamo
        || (c >= 0x2000 && c <= 0x206F);   // general punctuation
}

bool isCjkPunctuation(quint32 c)
{
    return (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFF65);
}

bool isUtf16(const QByteArray &head, bool bigEndian)
{
    const uchar *p = reinterpret_cast<const uchar *>(head.constData());
    const qsizetype units = head.size() / 2;
    if (units < 4)
        return false;
    qsizetype zeroHigh = 0; // units whose high byte is zero: ASCII and Latin-1
    qsizetype zeroLow = 0;  // units like U+0100 or U+4E00: rare in text
    qsizetype nul = 0;
    qsizetype cjk = 0;
    qsizetype punctuation = 0;
    bool nonAscii = false;
    std::vector<qsizetype> blocks(512, 0); // units per block of 128 code points
    for (qsizetype i = 0; i < units; ++i) {
        const quint32 c = unitAt(p + 2 * i, 2, bigEndian);
        nonAscii = nonAscii || p[2 * i] >= 0x80 || p[2 * i + 1] >= 0x80;
        if (c == 0)
            ++nul;
        else if ((c & 0xFF00) == 0)
            ++zeroHigh;
        else if ((c & 0x00FF) == 0)
            ++zeroLow;
        if (c == 0xFFFE || c == 0xFFFF)
            return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate needs a low one next, unless the sample ends here.
            if (i + 1 == units)
                break;
            const quint32 low = unitAt(p + 2 * (i + 1), 2, bigEndian);
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            ++i;
            ++cjk; // supplementary ideographs and emoji
            continue;
        }
        if (c >= 0xDC00 && c <= 0xDFFF)
            return false;
        ++blocks[c >> 7];
        if (isCjkUnit(c))
            ++cjk;
        if (isCjkPunctuation(c) || (c >= 0x2000 && c <= 0x206F))
            ++punctuation;
    }
    if (nul * 100 > units)
        return false;
    // Spaces and line feeds put zeros in every other byte of most UTF-16 text
    // in alphabets; they must fall on the high byte of a unit far more often
    // than on the low one (U+3000, U+4E00 and the like have a zero low byte).
    if (zeroHigh * 10 >= units)
        return zeroLow * 2 <= zeroHigh;
    // Text with few spaces is one script's units: 8-bit text read two bytes at
    // a time spreads over many blocks. Plain ASCII is never taken.
    if (!nonAscii || zeroLow * 10 > units)
        return false;
    if ((cjk + zeroHigh) * 100 >= units * 95)
        return punctuation > 0;
    const qsizetype top = *std::max_element(blocks.begin(), blocks.end());
    return (top + zeroHigh + punctuation) * 10 >= units * 9;
}

const char *unicodeForm(const QByteArray &head)
{
    // UTF-32 first: its text is also a valid run of UTF-16 units.
    if (isUtf32(head, false))
        return "UTF-32LE";
    if (isUtf32(head, true))
        return "UTF-32BE";
    const bool le = isUtf16(head, false);
    const bool be = isUtf16(head, true);
    if (le != be)
        return le ? "UTF-16LE" : "UTF-16BE";
    return nullptr;
}

QString roundText(EncodingRound round)
{
    switch (round) {
    case EncodingRound::Chosen: return QStringLiteral("指定");
    case EncodingRound::Mark: return QStringLiteral("字节顺序标记");
    case EncodingRound::Utf8: return QStringLiteral("UTF-8 校验");
    case EncodingRound::Unicode: return QStringLiteral("UTF-16/32 字节模式");
    case EncodingRound::Detector: return QStringLiteral("检测器");
    case EncodingRound::Agreed: return QStringLiteral("与其他文件一致");
    case EncodingRound::None: return QStringLiteral("未能识别");
    }
    return QString();
}

int decided(TextEncoding *encoding, EncodingRound round, const QString &name, const QByteArray &head)
{
    encoding->round = round;
    encoding->name = name;
    encoding->codec = codecForReading(name);
    encoding->markBytes = encoding->codec ? markBytesFor(encoding->codec, head) : 0;
    return 0;
}

} // namespace

QString TextEncoding::label() const
{
    QString text = name.isEmpty() ? QStringLiteral("—") : name;
    text += QStringLiteral("（") + roundText(round);
    if (codec) {
        const QString used = QString::fromLatin1(codec->name());
        if (used.compare(name, Qt::CaseInsensitive) != 0)
            text += QStringLiteral("，按 ") + used + QStringLiteral(" 解码");
    } else if (!name.isEmpty()) {
        text += QStringLiteral("，无此编码");
    }
    return text + QStringLiteral("）");
}

// The rounds, in order. Each later round is only asked when the earlier ones
// could not be sure, and each one is surer than the next.
int detectEncoding(const QByteArray &sample, const QString &chosen, TextEncoding *encoding)
{
    *encoding = TextEncoding();
    const QByteArray head = sample.left(TextCharset::SampleBytes);

    // 0. The user's word beats every guess; an unknown name is an error, not a guess.
    if (!chosen.isEmpty()) {
        decided(encoding, EncodingRound::Chosen, chosen, head);
        return encoding->codec ? 0 : -1;
    }
    // 1. A byte-order mark says exactly which Unicode form follows.
    if (const Mark *mark = markAt(head))
        return decided(encoding, EncodingRound::Mark, QString::fromLatin1(mark->name), head);
    // 2. Well-formed UTF-8 with a non-ASCII byte is almost never anything else,
    //    while the detector misreads UTF-8 with few non-ASCII characters.
    const bool ascii = isAscii(head);
    if (!ascii && isUtf8Text(head))
        return decided(encoding, EncodingRound::Utf8, QStringLiteral("UTF-8"), head);
    // 3. The detector knows UTF-16 and UTF-32 only by their mark. Both need a
    //    zero byte or a non-ASCII one: plain ASCII text goes on to the detector.
    const bool zero = head.contains(char(0));
    if (zero || !ascii) {
        if (const char *form = unicodeForm(head))
            return decided(encoding, EncodingRound::Unicode, QString::fromLatin1(form), head);
    }
    // 4. The statistical detector for the legacy encodings.
    TextCharset detected;
    if (detected.detect(head, TextCharset::SampleBytes) != 0)
        return -1;
    // This uchardet has no ISO-2022-CN prober and names its 7-bit bytes ASCII;
    // its designator escapes occur in no other encoding.
    if (detected.charset.compare(QLatin1String("ASCII"), Qt::CaseInsensitive) == 0
        && (head.contains("\x1B$)A") || head.contains("\x1B$)G") || head.contains("\x1B$*H")))
        detected.charset = QStringLiteral("ISO-2022-CN");
    if (detected.charset.isEmpty())
        return 0;
    // 5. codecForReading() decodes the name with its superset.
    decided(encoding, EncodingRound::Detector, asciiReadAsUtf8(detected.charset), head);
    encoding->name = detected.charset;
    if (!encoding->codec)
        encoding->round = EncodingRound::None;
    return 0;
}

int detectFileEncoding(const QString &path, const QString &chosen, TextEncoding *encoding)
{
    *encoding = TextEncoding();
    QByteArray head;
    if (readFileHead(path, TextCharset::SampleBytes, &head) != 0)
        return -1;
    return detectEncoding(head, chosen, encoding);
}

QStringList encodingChoices()
{
    // Unicode, then Chinese (this program's users first), Japanese, Korean,
    // then the Windows and ISO code pages by how much text is written in them.
    return {
        QStringLiteral("UTF-8"), QStringLiteral("GB18030"), QStringLiteral("UTF-16LE"),
        QStringLiteral("UTF-16BE"), QStringLiteral("Big5-HKSCS"), QStringLiteral("Big5"),
        QStringLiteral("Shift_JIS"), QStringLiteral("EUC-JP"), QStringLiteral("UHC"),
        QStringLiteral("windows-1252"), QStringLiteral("windows-1251"), QStringLiteral("windows-1250"),
        QStringLiteral("ISO-8859-1"), QStringLiteral("ISO-8859-15"), QStringLiteral("KOI8-R"),
        QStringLiteral("windows-1253"), QStringLiteral("windows-1254"), QStringLiteral("windows-1255"),
        QStringLiteral("windows-1256"), QStringLiteral("windows-1257"), QStringLiteral("windows-1258"),
        QStringLiteral("TIS-620"), QStringLiteral("ISO-2022-JP"), QStringLiteral("HZ-GB-2312"),
        QStringLiteral("UTF-32LE"), QStringLiteral("UTF-32BE"),
    };
}

qsizetype replacementsIn(const QTextCodec *codec, QByteArrayView bytes, QStringView text)
{
    const qsizetype produced = text.count(QChar::ReplacementCharacter);
    if (produced == 0 || !codec)
        return produced;
    // U+FFFD written in the input as text, where the codec can write it at all.
    const QString replacement(QChar::ReplacementCharacter);
    const QByteArray form = codec->fromUnicode(replacement);
    if (form.isEmpty() || codec->toUnicode(form) != replacement)
        return produced;
    // A codec that writes a mark first writes it once: the second character's bytes are the literal.
    const QByteArray marked = codec->fromUnicode(replacement + replacement);
    const QByteArray literal = marked.right(marked.size() - form.size());
    qsizetype held = 0;
    for (qsizetype at = QByteArrayView(bytes).indexOf(literal); at >= 0;
         at = QByteArrayView(bytes).indexOf(literal, at + literal.size()))
        ++held;
    return qMax<qsizetype>(0, produced - held);
}
