#pragma once

#include <QString>
#include <QStringView>

class QTextCodec;

// The characters of `text` that `codec` has no form for, each once, in the
// order they first occur (a surrogate pair as one character): a part in that
// encoding would hold the codec's replacement for them.
QString unwritableCharacters(QTextCodec *codec, QStringView text);
