/*
 * Looks a codec's MIB number up in one table and answers from the row found. All three public
 * functions go through that lookup, so a null codec or one without a row counts as no Unicode form
 * in each of them.
 */
#include "textio/unicodeform.h"

#include <QTextCodec>

namespace {
struct FormCodec
{
    int mib; // as IANA numbers the charset
    UnicodeForm form;
    QStringConverter::Encoding encoding;
};

const FormCodec kForms[] = {
    { 106, UnicodeForm::Utf8, QStringConverter::Utf8 },
    { 1013, UnicodeForm::Utf16, QStringConverter::Utf16BE },
    { 1014, UnicodeForm::Utf16, QStringConverter::Utf16LE },
    { 1015, UnicodeForm::Utf16, QStringConverter::Utf16 },
    { 1017, UnicodeForm::Utf32, QStringConverter::Utf32 },
    { 1018, UnicodeForm::Utf32, QStringConverter::Utf32BE },
    { 1019, UnicodeForm::Utf32, QStringConverter::Utf32LE },
};

const FormCodec *formCodec(const QTextCodec *codec)
{
    if (!codec)
        return nullptr;
    const int mib = codec->mibEnum();
    for (const FormCodec &entry : kForms) {
        if (entry.mib == mib)
            return &entry;
    }
    return nullptr;
}
}

UnicodeForm unicodeFormOf(const QTextCodec *codec)
{
    const FormCodec *entry = formCodec(codec);
    return entry ? entry->form : UnicodeForm::None;
}

std::optional<QStringConverter::Encoding> unicodeEncodingOf(const QTextCodec *codec)
{
    if (const FormCodec *entry = formCodec(codec))
        return entry->encoding;
    return std::nullopt;
}

bool takesOrderFromMark(const QTextCodec *codec)
{
    // An empty optional equals neither value, so a codec without a row gives false here. MIB 1013
    // gives Utf16BE and so false, 1015 gives Utf16 and so true.
    const auto encoding = unicodeEncodingOf(codec);
    return encoding == QStringConverter::Utf16 || encoding == QStringConverter::Utf32;
}
