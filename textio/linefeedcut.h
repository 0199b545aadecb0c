#pragma once

#include <QByteArrayView>

class QTextCodec;

// Encodings in which a line feed byte 0x0A is always a line feed of its own:
// never a byte inside another character, never a byte whose meaning depends on
// a shift state. Their bytes can be cut after any line feed and the two halves
// decoded apart, each from a fresh decoder.
bool lineFeedStandsAlone(const QTextCodec *codec);

// Where to cut bytes in two halves after a line feed, as close to their middle
// as one is: the index of the byte after it, or 0 when no line feed leaves
// bytes on both sides.
qsizetype lineFeedCut(QByteArrayView bytes);
