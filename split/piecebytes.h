#pragma once

#include "textio/unitoffsets.h"

#include <QByteArray>
#include <QByteArrayView>

// The input's bytes of a decoded piece and how its code units map to them,
// as the decoder gave them, whichever thread decoded.
struct PieceBytes
{
    QByteArray buffer;    // holds bytes
    QByteArrayView bytes;
    qint64 byteStart = 0; // input offset of bytes
    qint64 nextByte = 0;  // input offset where the next piece's text starts
    UnitOffsets offsets;  // of every code unit from byteStart, unless utf8
    bool mapped = false;  // the input bytes of its text are known
    bool utf8 = false;    // well-formed UTF-8: bytes are the text's own form
};
