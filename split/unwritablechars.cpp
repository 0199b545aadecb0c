#include "split/unwritablechars.h"

#include "textio/unicodeform.h"

#include <QTextCodec>

namespace {
// Written and read back: the one test that holds for every codec, those
// backed by ICU and those with shift states included.
bool writable(QTextCodec *codec, const QString &character)
{
    return codec->toUnicode(codec->fromUnicode(character)) == character;
}
}

QString unwritableCharacters(QTextCodec *codec, QStringView text)
{
    QString found;
    if (!codec || unicodeFormOf(codec) != UnicodeForm::None)
        return found; // a Unicode form writes every character
    for (qsizetype i = 0; i < text.size();) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const QString character = text.mid(i, pair ? 2 : 1).toString();
        i += character.size();
        // Half a pair is no character: the parts write it as U+FFFD.
        if (!character.at(0).isSurrogate() || pair) {
            if (!found.contains(character) && !writable(codec, character))
                found += character;
        }
    }
    return found;
}
