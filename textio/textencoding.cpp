#include "textio/textencoding.h"

#include "textio/codeclookup.h"
#include "textio/textcharset.h"
#include "textio/strictdecode.h"
#include "textio/unicodeform.h"
#include "textio/unicodepattern.h"
#include "textio/utf8check.h"

#include <QTextCodec>

#include <algorithm>
#include <cstring>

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

// NUL bytes in more than one byte in 32: text in no 8-bit or legacy
// multi-byte encoding holds them, while binary data is full of them.
bool tooManyNuls(const QByteArray &head)
{
    return head.count(char(0)) * 32 > head.size();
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

QString roundText(EncodingRound round)
{
    switch (round) {
    case EncodingRound::Chosen: return QStringLiteral("指定");
    case EncodingRound::Mark: return QStringLiteral("字节顺序标记");
    case EncodingRound::Utf8: return QStringLiteral("UTF-8 校验");
    case EncodingRound::Unicode: return QStringLiteral("UTF-16/32 字节模式");
    case EncodingRound::Detector: return QStringLiteral("检测器");
    case EncodingRound::Group: return QStringLiteral("与同一分割的其他分卷一致");
    case EncodingRound::None: return QStringLiteral("未能识别");
    case EncodingRound::NotText: return QStringLiteral("NUL 字节太多，不是文本");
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

namespace {

// A UTF-16 or UTF-32 named without a byte order reads the order from a mark;
// without one, Qt would read the machine's order. The order the head shows, or
// big-endian, is named instead.
void orderWithoutMark(TextEncoding *encoding, const QByteArray &head)
{
    if (!takesOrderFromMark(encoding->codec) || encoding->markBytes > 0)
        return;
    const int unitBytes = unicodeFormOf(encoding->codec) == UnicodeForm::Utf16 ? 2 : 4;
    const bool bigEndian = bigEndianFor(head, unitBytes);
    const char *name = unitBytes == 2 ? (bigEndian ? "UTF-16BE" : "UTF-16LE") : (bigEndian ? "UTF-32BE" : "UTF-32LE");
    encoding->codec = QTextCodec::codecForName(name);
}

// The detector tells ISO-8859-1 from ISO-8859-15 by nothing: their letters
// differ in eight places. Byte A4 is the euro sign in ISO-8859-15 and the
// currency sign ¤, which no one writes, in ISO-8859-1; windows-1252 has its
// euro at 80, so text with bytes 80 to 9F is left to that reading.
bool readsAsLatin9(const QString &detected, const QByteArray &head)
{
    if (detected.compare(QLatin1String("ISO-8859-1"), Qt::CaseInsensitive) != 0 || !head.contains('\xA4'))
        return false;
    return std::none_of(head.cbegin(), head.cend(), [](char c) { return uchar(c) >= 0x80 && uchar(c) <= 0x9F; });
}

// The detector's answer for the head: its name (ISO-2022-CN where it only
// sees ASCII, ISO-8859-15 where ISO-8859-1 holds a euro sign; see below) or
// an empty one; -1 when it fails.
int detectorAnswer(const QByteArray &head, QString *name)
{
    TextCharset detected;
    if (detected.detect(head, TextCharset::SampleBytes) != 0)
        return -1;
    // This uchardet has no ISO-2022-CN prober and names its 7-bit bytes ASCII;
    // its designator escapes occur in no other encoding.
    if (detected.charset.compare(QLatin1String("ASCII"), Qt::CaseInsensitive) == 0
        && (head.contains("\x1B$)A") || head.contains("\x1B$)G") || head.contains("\x1B$*H")))
        detected.charset = QStringLiteral("ISO-2022-CN");
    if (readsAsLatin9(detected.charset, head))
        detected.charset = QStringLiteral("ISO-8859-15");
    *name = detected.charset;
    return 0;
}

} // namespace

// The rounds, in order. Each later round is only asked when the earlier ones
// could not be sure, and each one is surer than the next. Every input decides
// for itself, with one exception, round 6 below (detectPartsEncoding).
int detectEncoding(const QByteArray &sample, const QString &chosen, TextEncoding *encoding)
{
    *encoding = TextEncoding();
    const QByteArray head = sample.left(TextCharset::SampleBytes);

    // 0. The user's word beats every guess; an unknown name is an error, not a
    //    guess. A Unicode form named without its byte order takes the order
    //    from a mark, else from the head (the parts of a split carry no mark).
    if (!chosen.isEmpty()) {
        decided(encoding, EncodingRound::Chosen, chosen, head);
        if (!encoding->codec)
            return -1;
        orderWithoutMark(encoding, head);
        return 0;
    }
    // 1. A byte-order mark says exactly which Unicode form follows.
    if (const Mark *mark = markAt(head))
        return decided(encoding, EncodingRound::Mark, QString::fromLatin1(mark->name), head);
    // 2. Well-formed UTF-8 with a non-ASCII byte is almost never anything else,
    //    while the detector misreads UTF-8 with few non-ASCII characters.
    const bool ascii = isAscii(head);
    if (!ascii && isUtf8Text(head))
        return decided(encoding, EncodingRound::Utf8, QStringLiteral("UTF-8"), head);
    // 3. The detector knows UTF-16 and UTF-32 only by their mark, so their
    //    pattern is looked for first (unicodepattern.h says what evidence it
    //    needs). It needs a zero byte or a non-ASCII one: pairs of ASCII
    //    letters read as UTF-16 look like ideographs, so plain ASCII goes on.
    const UnicodePattern pattern = head.contains(char(0)) || !ascii ? unicodePattern(head) : UnicodePattern();
    //    NUL bytes are a share of no 8-bit or legacy multi-byte text, and the
    //    detector takes them for ASCII: where no Unicode form explains them,
    //    the head is no text, and no encoding is given it.
    if (!pattern.name && tooManyNuls(head)) {
        encoding->round = EncodingRound::NotText;
        return 0;
    }
    // 4. The statistical detector for the legacy encodings: not asked where
    //    the zero bytes of ASCII characters show a Unicode form.
    QString detected;
    if (pattern.evidence != UnicodeEvidence::ZeroBytes && detectorAnswer(head, &detected) != 0)
        return -1;
    //    A pattern without zero bytes is only a script, which 8-bit text read
    //    two bytes at a time can show too: an 8-bit answer that reads the head
    //    as plain text is at least as strong, and wins.
    if (pattern.name) {
        QTextCodec *legacy = pattern.evidence == UnicodeEvidence::Script
            ? codecForReading(asciiReadAsUtf8(detected)) : nullptr;
        if (!legacy || !isAsciiCompatible(legacy) || !decodesStrictly(legacy, head))
            return decided(encoding, EncodingRound::Unicode, QString::fromLatin1(pattern.name), head);
    }
    if (detected.isEmpty())
        return 0;
    // 5. codecForReading() decodes the name with its superset.
    decided(encoding, EncodingRound::Detector, asciiReadAsUtf8(detected), head);
    encoding->name = detected;
    if (!encoding->codec)
        encoding->round = EncodingRound::None;
    return 0;
}

// 6. The parts of one text (the numbered parts of one split, the parts one
//    manifest lists) are that text cut up: alone, a short part tells the
//    detector little, and parts deciding each for itself may each decide
//    otherwise, garbling the join of what was one text. So they are detected
//    once, by rounds 1 to 5 over their heads read in order as one stream (a
//    mark on the first part is the stream's), and every part is read with that
//    answer; a part whose own bytes do not decode strictly in it keeps its own
//    answer (the join logs it). Files that are not parts of one text never
//    weigh on each other: each keeps the answer of its own bytes, since a vote
//    between unrelated files only trades one garbling for another.
int detectPartsEncoding(const QByteArrayList &heads, TextEncoding *encoding)
{
    QByteArray stream;
    for (const QByteArray &head : heads) {
        if (stream.size() >= TextCharset::SampleBytes)
            break;
        stream += head.left(TextCharset::SampleBytes - stream.size());
    }
    if (detectEncoding(stream, QString(), encoding) != 0)
        return -1;
    if (encoding->codec)
        encoding->round = EncodingRound::Group;
    return 0;
}

std::optional<TextEncoding> partEncoding(const TextEncoding &stream, const QByteArray &head)
{
    TextEncoding part = stream;
    part.markBytes = stream.codec ? markBytesFor(stream.codec, head) : 0;
    if (!decodesStrictly(stream.codec, head.mid(part.markBytes)))
        return std::nullopt;
    return part;
}

Valued<TextEncoding> detectFileEncoding(const QString &path, const QString &chosen)
{
    const Valued<QByteArray> head = readFileHead(path, TextCharset::SampleBytes);
    if (!head)
        return head.outcome();
    TextEncoding encoding;
    if (detectEncoding(head.value(), chosen, &encoding) != 0)
        return Outcome::failure(chosen.isEmpty() ? detectorFailedText() : unknownEncodingText(chosen));
    return encoding;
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
    return replacementsAmong(codec, bytes, text.count(QChar::ReplacementCharacter));
}

qsizetype replacementsAmong(const QTextCodec *codec, QByteArrayView bytes, qsizetype produced)
{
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
