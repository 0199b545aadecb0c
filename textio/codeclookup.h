#pragma once

#include <QString>

class QTextCodec;

// The one place where a detector or codec name becomes a codec. Names the codec
// library knows under another name (e.g. "UHC" is Windows code page 949) are
// looked up under that name. Returns nullptr for the empty name or an unknown one.
QTextCodec *codecForCharsetName(const QString &name);
