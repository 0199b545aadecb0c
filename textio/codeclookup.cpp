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
