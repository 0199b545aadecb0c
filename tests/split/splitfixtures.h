#pragma once

#include "splitrun.h"

#include "settings/xcfgtextsplit.h"
#include "split/splitoptions.h"
#include "split/textsplitengine.h"
#include "textio/chunkdecoder.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

class TextSplitTask;

Q_DECLARE_METATYPE(XCfgTextSplit)

// Settings and texts that the split tests share.

QList<QByteArray> utf8Parts(const QStringList &parts);

// Settings of one way with its parameter; other fields default.
XCfgTextSplit way1(int parts, bool extend);
XCfgTextSplit way2(const QString &size, bool extend);
XCfgTextSplit way3(int lines, bool ignoreEmpty);
XCfgTextSplit way4(const QString &separator, int place);
XCfgTextSplit way5(const QString &pattern, int place);
// Any way over lines with "Chapter N" among them: 16 parts, 4000 characters,
// 256 lines, the separator "Chapter" or the expression "Chapter \\d+" in the
// lower part, no extending to line ends.
XCfgTextSplit wayOverChapters(int way);
XCfgTextSplit withHeadTail(XCfgTextSplit s, const QString &head, const QString &tail);

// The text with a UTF-16LE mark.
QByteArray utf16le(const QString &text);

// A UTF-8 lead-in that leaves the detector no doubt about the encoding.
extern const QString kChineseLead;

// The engine's real read size.
constexpr qsizetype kWindow = ChunkDecoder::DefaultChunkBytes;

// Sample prose in scripts whose legacy encodings the byte-exact tests cover.
extern const QString kJapaneseSample;
extern const QString kHantSample;
extern const QString kCzechSample;
extern const QString kVietnameseSample;

// The part files of one split, run with the given window size.
QList<QByteArray> splitParts(const XCfgTextSplit &settings, qsizetype chunk, int *code);

// Runs the job with the given read size (0: the engine's own) and options; the
// parts (none for a preview) and the job's outcome.
SplitRun runChunked(const XCfgTextSplit &settings, qsizetype chunk,
                    const std::function<void(TextSplitTask *, const FileTaskSign &)> &onSign = {},
                    const SplitOptions &options = SplitOptions());

QList<qsizetype> sizesOf(const QList<QByteArray> &parts);
