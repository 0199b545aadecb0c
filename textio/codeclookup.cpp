#include "textio/codeclookup.h"

#include "textio/tablecodec.h"

#include <QTextCodec>

namespace {
// Detector names that the codec library (ICU behind Qt's codec registry)
// knows only under another name.
struct CharsetAlias
{
    const char *detected;
    const char *codec;
};

const CharsetAlias kAliases[] = {
    // Unified Hangul Code is Windows code page 949.
    { "UHC", "windows-949" },
    // The library's TIS-620 is the Windows code page 874 table: it adds the
    // no-break space at A0 that ISO-8859-11 has, decodes the Thai letters alike
    // and gives every byte back unchanged when written.
    { "ISO-8859-11", "TIS-620" },
};
}

QTextCodec *codecForCharsetName(const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    // Encodings the library's registry does not reach: codecs of our own.
    if (name.compare(QLatin1String("EUC-TW"), Qt::CaseInsensitive) == 0)
        return IcuNamedCodec::eucTw();
    if (name.compare(QLatin1String("VISCII"), Qt::CaseInsensitive) == 0)
        return TableCodec::viscii();
    for (const CharsetAlias &alias : kAliases) {
        if (name.compare(QLatin1String(alias.detected), Qt::CaseInsensitive) == 0)
            return QTextCodec::codecForName(alias.codec);
    }
    return QTextCodec::codecForName(name.toUtf8());
}

namespace {
struct Superset
{
    const char *narrow;
    const char *wide;
};

// Each pair is proven by the codec tests over the narrow encoding's byte
// sequences.
const Superset kSupersets[] = {
    // Korean files are written by Windows in code page 949 (Unified Hangul Code).
    { "EUC-KR", "windows-949" },
    // Hong Kong text adds the HKSCS characters, which Big5 leaves as private-use
    // code points.
    { "BIG5", "Big5-HKSCS" },
    // GB18030 adds the rest of Unicode to GB2312. (Not GBK: its byte 80 is the
    // euro sign of code page 936, which GB18030 does not have.)
    { "GB2312", "GB18030" },
    // Web browsers read ISO-8859-1 as windows-1252: bytes 80 to 9F are C1 control
    // codes in the one, which no text holds, and quotes, dashes and the euro sign
    // in the other, which text written on Windows is full of.
    { "ISO-8859-1", "windows-1252" },
};
}

QString supersetCharsetName(const QString &name)
{
    for (const Superset &pair : kSupersets) {
        if (name.compare(QLatin1String(pair.narrow), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(pair.wide);
    }
    return name;
}

QTextCodec *codecForReading(const QString &name)
{
    return codecForCharsetName(supersetCharsetName(name));
}
