#include "textio/linefeedcut.h"

#include "textio/icuconverter.h"

#include <QTextCodec>

#include <unicode/ucnv.h>

#include <cstring>

bool lineFeedStandsAlone(const QTextCodec *codec)
{
    if (!codec || isStatefulEncoding(codec))
        return false;
    // Multi-byte encodings whose trail bytes all lie above 0x2F (GB18030's four
    // byte form uses 0x30–0x39 in its second and fourth place), so that 0x0A
    // only ever stands for itself. Left out on purpose: ISO-2022-*, HZ, UTF-7
    // (shift states, where a half has no meaning of its own), UTF-16/32 (0x0A
    // is half of many characters there), and UTF-8, which is checked and
    // decoded without a converter's state anyway.
    static const char *const multiByte[] = {
        "GB18030", "GBK", "GB2312", "Big5", "Big5-HKSCS", "Shift_JIS", "windows-31j",
        "EUC-JP", "EUC-KR", "windows-949", "EUC-TW",
    };
    for (const char *name : multiByte) {
        if (QTextCodec::codecForName(name) == codec)
            return true;
    }
    // An ICU converter of one byte per character: every byte boundary is a
    // character boundary, whatever byte the code page uses for a line feed.
    const IcuConverter converter = openIcuConverter(codec);
    return converter && ucnv_getType(converter.get()) == UCNV_SBCS;
}

qsizetype lineFeedCut(QByteArrayView bytes, qsizetype near)
{
    const qsizetype n = bytes.size();
    if (n < 2)
        return 0;
    const char *const data = bytes.data();
    near = qBound<qsizetype>(0, near, n - 1);
    const void *before = memrchr(data, '\n', size_t(near));
    if (before)
        return static_cast<const char *>(before) - data + 1;
    const void *after = std::memchr(data + near, '\n', size_t(n - 1 - near));
    return after ? static_cast<const char *>(after) - data + 1 : 0;
}
