/*
 * Holds UTF-8 prose in six language variants and turns it into test rows for encoding detection
 * and writing back. Each constant is repeated into a longer text, encoded with a named codec and
 * stored beside the name the detector should report. The rows go into the QtTest table of the
 * calling data function, columns first.
 */
#include "everydayprose.h"

#include <QTest>
#include <QTextCodec>

// The text ends in a newline, so repeating it adds whole lines rather than one ever longer line.
const char *const kHans =
    "今天天气很好，我们一起去公园散步。公园里有很多人，有的在跑步，有的在下棋，还有的在唱歌。"
    "孩子们在草地上玩耍，老人们坐在长椅上聊天。我们走了一个多小时，然后在湖边的茶馆里喝茶，"
    "看着湖面上的小船慢慢地划过。这是一个非常愉快的周末，大家都说下个星期还要再来。\n";
const char *const kHant =
    "今天天氣很好，我們一起去公園散步。公園裡有很多人，有的在跑步，有的在下棋，還有的在唱歌。"
    "孩子們在草地上玩耍，老人們坐在長椅上聊天。我們走了一個多小時，然後在湖邊的茶館裡喝茶，"
    "看著湖面上的小船慢慢地划過。這是一個非常愉快的週末，大家都說下個星期還要再來。\n";
const char *const kJapanese =
    "今日はとても良い天気でした。私たちは公園へ散歩に行きました。公園にはたくさんの人がいて、"
    "走っている人もいれば、本を読んでいる人もいました。子供たちは芝生の上で遊び、お年寄りは"
    "ベンチに座って話をしていました。私たちは一時間ほど歩いてから、湖のそばの喫茶店でお茶を飲みました。\n";
const char *const kKorean =
    "오늘은 날씨가 아주 좋았습니다. 우리는 함께 공원으로 산책을 갔습니다. 공원에는 많은 사람들이 "
    "있었고, 어떤 사람들은 달리기를 하고, 어떤 사람들은 책을 읽고 있었습니다. 아이들은 잔디밭에서 "
    "놀았고, 노인들은 벤치에 앉아 이야기를 나누었습니다. 우리는 한 시간쯤 걷고 나서 호숫가의 "
    "찻집에서 차를 마셨습니다.\n";
const char *const kRussian =
    "Сегодня была очень хорошая погода. Мы вместе пошли гулять в парк. В парке было много людей: "
    "одни бегали, другие читали книги, третьи играли в шахматы. Дети играли на траве, а старики "
    "сидели на скамейках и разговаривали. Мы гуляли около часа, а потом пили чай в маленьком кафе "
    "у озера и смотрели, как по воде медленно плывут лодки.\n";
const char *const kEnglish =
    "The weather was fine today, so we walked to the park together. Some people were running, "
    "others were reading, and a few were playing chess under the trees.\n";

QString repeated(const char *text, int times)
{
    return QString::fromUtf8(text).repeated(times);
}

QByteArray encoded(const char *codecName, const QString &text)
{
    QTextCodec *codec = QTextCodec::codecForName(codecName);
    Q_ASSERT(codec);
    return codec->fromUnicode(text);
}

void addEncodingFamilyRows()
{
    // Rows are filled by position, so the order of these columns must match the order of the
    // values streamed into each row below.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("detected");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("written"); // the text written back, no mark

    const QString hans = repeated(kHans, 3);
    const QString hant = repeated(kHant, 3);
    const QString japanese = repeated(kJapanese, 3);
    const QString korean = repeated(kKorean, 3);
    const QString russian = repeated(kRussian, 3);
    const QString english = repeated(kEnglish, 3);

    // Rows without a mark use the same bytes as input and as expected output. That holds only if
    // the codec can represent every character of the prose, since a codec substitutes those it
    // lacks. The codec name and the detected name are separate because they can differ, as in
    // windows-949 and UHC.
    auto plain = [](const char *name, const char *codec, const char *detected, const QString &text) {
        const QByteArray bytes = encoded(codec, text);
        QTest::newRow(name) << bytes << QString::fromLatin1(detected) << text << bytes;
    };
    plain("GB18030", "GB18030", "GB18030", hans);
    plain("Big5", "Big5", "BIG5", hant);
    plain("Shift_JIS", "Shift_JIS", "SHIFT_JIS", japanese);
    plain("UHC", "windows-949", "UHC", korean);
    plain("KOI8-R", "KOI8-R", "KOI8-R", russian);
    plain("windows-1251", "windows-1251", "WINDOWS-1251", russian);
    // English prose encoded as UTF-8 yields only ASCII bytes, so this row expects the narrower
    // name.
    plain("ASCII", "UTF-8", "ASCII", english);
    plain("UTF-8", "UTF-8", "UTF-8", hans);

    const QByteArray utf8 = hans.toUtf8();
    // The mark is put in front of the input alone; toUtf8 writes none, so the last column stays
    // without it.
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + utf8 << "UTF-8" << hans << utf8;
    const QByteArray le = encoded("UTF-16LE", hans);
    // Both UTF-16 byte orders are expected under one detected name, which leaves the order to the
    // mark.
    QTest::newRow("UTF-16LE with BOM") << QByteArray("\xFF\xFE") + le << "UTF-16" << hans << le;
    const QByteArray be = encoded("UTF-16BE", hans);
    QTest::newRow("UTF-16BE with BOM") << QByteArray("\xFE\xFF") + be << "UTF-16" << hans << be;
    const QByteArray be32 = encoded("UTF-32BE", hans);
    // The explicit length is needed because the mark begins with zero bytes: read as a C string it
    // would be empty.
    QTest::newRow("UTF-32BE with BOM")
        << QByteArray("\x00\x00\xFE\xFF", 4) + be32 << "UTF-32" << hans << be32;
}
