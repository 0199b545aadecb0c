// Detection and chunk decoding: the text read chunk by chunk, at any chunk size
// and with the detected codec or one of many others, is the text of one call.
#include "fuzzcommon.h"

#include "textio/chunkdecoder.h"
#include "textio/codeclookup.h"
#include "textio/textcharset.h"
#include "textio/textdecode.h"

#include <QBuffer>
#include <QTextCodec>

namespace {
const char *const Codecs[] = {
    "UTF-8", "UTF-16", "UTF-16LE", "UTF-16BE", "UTF-32", "UTF-32LE", "UTF-32BE", "GB18030", "BIG5",
    "SHIFT_JIS", "EUC-JP", "EUC-KR", "UHC", "ISO-2022-JP", "HZ-GB-2312", "KOI8-R", "WINDOWS-1251",
    "WINDOWS-1252", "ISO-8859-1", "ISO-8859-7", "IBM866", "MAC-CYRILLIC", "TIS-620", "VISCII", "WINDOWS-1255",
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::initOnce();
    fuzz::Input input(data, size);
    const uint8_t choice = input.byte();
    const qsizetype chunkBytes = 1 + input.byte() % 64;
    const QByteArray bytes = input.rest();

    QTextCodec *codec = nullptr;
    const int pick = choice % 50; // half the runs detect
    if (pick < int(sizeof(Codecs) / sizeof(Codecs[0]))) {
        codec = codecForCharsetName(QString::fromLatin1(Codecs[pick]));
    } else {
        TextCharset found;
        if (found.detect(bytes, TextCharset::SampleBytes) < 0)
            return 0;
        codec = codecForCharsetName(found.codecName());
    }
    if (!codec)
        return 0;

    QBuffer buffer;
    buffer.setData(bytes);
    FUZZ_CHECK(buffer.open(QIODevice::ReadOnly), "open the buffer");
    ChunkDecoder decoder(codec, &buffer, chunkBytes);
    QString chunked;
    while (decoder.next(&chunked) >= 0) {
    }
    FUZZ_CHECK(!decoder.failed(), "a buffer never fails to read");

    const QString whole = decodeText(codec, bytes);
    FUZZ_CHECK(chunked == whole, "chunked decoding gives the text of one call");
    return 0;
}
