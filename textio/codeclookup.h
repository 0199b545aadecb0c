#pragma once

#include <QString>

class QTextCodec;

// The one place where a detector or codec name becomes a codec. Names the codec
// library knows under another name (e.g. "UHC" is Windows code page 949) are
// looked up under that name. Returns nullptr for the empty name or an unknown one.
QTextCodec *codecForCharsetName(const QString &name);

// The detector's name for files that are commonly written in a superset of that
// encoding, mapped to the superset, which decodes every byte sequence of the
// named encoding to the same character and the superset's extra sequences to
// their characters instead of U+FFFD or private-use code points. Any other name
// is given back unchanged.
QString supersetCharsetName(const QString &name);

// codecForCharsetName() of supersetCharsetName(): the codec an input is read with.
QTextCodec *codecForReading(const QString &name);
