#pragma once

#include "settings/xcfgtextsplit.h"
#include "split/splitoptions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QTextCodec;

// The split in its plainest form, as a test oracle: the whole input decoded in
// one call, every part's text cut from it by the literal rules of the five
// ways. A part's body is the range of input bytes that its text decoded from,
// found by one ICU call with offsets over the whole input (or by counting, for
// the Unicode forms and single-byte tables); its head and tail are encoded in
// one call each. A part of a shift-state encoding is its text encoded in one
// call that ends in the initial state.
struct WholeTextSplit
{
    QList<QByteArray> parts; // the bytes of every part file, in order
    int code = 0;            // of the job: 0, or -1 with message
    QString message;
    bool lastRemoved = false; // the last part failed and is no part (empty in parts)
    qint64 replaced = 0;      // U+FFFD in the decoded text: bytes no decoder took
    QStringList warnings;     // head and tail characters the parts' encoding cannot write
};

// With options.repeatHeaderLines, the first lines of the text (as findLineEnd
// ends them) are part 1's start, the ways count from after them, and every later
// part has their bytes after its head. With options.outputEncoding, every part
// is its whole text encoded in that encoding, after a mark with byteOrderMark.
// With options.csvRecords the text is read as CSV records first: the ways and
// the header count records, and a cut falls only between two of them.
// With options.elideEmpty a part whose own text is empty is not among the parts.
// `chosen` names the input's encoding, as a user may; empty: detected.
WholeTextSplit wholeTextSplit(const QByteArray &input, const XCfgTextSplit &settings,
                              const SplitOptions &options = SplitOptions(), const QString &chosen = QString());

// For every code unit of text (the whole input decoded) the offset of the input
// bytes it decoded from, and the input's size last; empty when they cannot be
// told or do not decode to text.
QList<qint64> wholeTextOffsets(QTextCodec *codec, const QByteArray &input, const QString &text);
