#pragma once

#include <QByteArrayView>

class QTextCodec;

// Encodings in which a line feed byte 0x0A is always a line feed of its own:
// never a byte inside another character, never a byte whose meaning depends on
// a shift state. Their bytes can be cut after any line feed and the two halves
// decoded apart, each from a fresh decoder.
bool lineFeedStandsAlone(const QTextCodec *codec);

// Where to cut bytes in two after a line feed: the index of the byte after the
// last line feed before `near`, else after the first one from `near` on; 0 when
// no line feed leaves bytes on both sides.
qsizetype lineFeedCut(QByteArrayView bytes, qsizetype near);
