#pragma once

#include <QByteArray>
#include <QString>

class QTextCodec;

// Decodes a whole input as one call of the codec would. A byte-order mark of the
// codec's own form is consumed and invalid sequences become U+FFFD. UTF-8, -16
// and -32 decode in one call of any size; other codecs count in int, so longer
// inputs go through one stateful decoder in pieces of pieceBytes.
QString decodeText(const QTextCodec *codec, const QByteArray &bytes, qsizetype pieceBytes = 0);

// The codec that writes text back in the input's own form. "UTF-16" and
// "UTF-32" take their byte order from the input's mark when reading but write in
// the machine's order; for writing, the order the mark announced is used.
QTextCodec *codecForWriting(QTextCodec *codec, const QByteArray &bytes);
