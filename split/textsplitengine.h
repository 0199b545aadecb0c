#pragma once

#include "settings/xcfgtextsplit.h"
#include "split/regexsearch.h"
#include "split/splitpaths.h"
#include "split/decodedwindow.h"
#include "split/splitoptions.h"
#include "textio/chunkdecoder.h"
#include "textio/textencoding.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class PartWriter;
class QTextCodec;
class SplitReport;

// The split of one input: decodes it a window at a time and writes one part
// file after another with the chosen way, so that memory stays bounded whatever
// the input's size. Positions count UTF-16 code units of the whole decoded
// text. Runs on the job's thread; only stopRequested is written from another.
// It reports through a SplitReport; its working state is its own.
class TextSplitEngine
{
public:
    explicit TextSplitEngine(SplitReport *report = nullptr);
    ~TextSplitEngine();
    TextSplitEngine(const TextSplitEngine &) = delete;
    TextSplitEngine &operator=(const TextSplitEngine &) = delete;

    int prepare();
    int openPart(qint64 n);
    void closePart();
    int finish();

    int splitByPartNum();
    int splitByPartSize();
    int splitByPartLine();
    int splitBySeparateString();
    int splitBySeparateRegex();

    // The writers of the ways: each writes one part's head text and body and
    // returns the number of characters the body took from the text, or -1
    // when the part cannot be completed.
    qint64 writeChars(qint64 amount, qint64 n, bool extend);
    qint64 writeLines(qint64 lines, qint64 n, bool ignoreEmpty);
    qint64 writeToSeparator(const QString &separator, qint64 n, int place);
    qint64 writeToMatch(RegexSearch &expression, qint64 n, int place);

    XCfgTextSplit settings;
    SplitOptions options;
    std::atomic<bool> stopRequested{false};
    // Bytes read and decoded at a time; tests make it tiny to put every
    // boundary case at a window's edge.
    qsizetype chunkBytes = ChunkDecoder::DefaultChunkBytes;
    // Pieces a thread of their own reads and decodes ahead of the scan; 0:
    // the job's thread decodes. The parts are the same bytes either way, so
    // tests run both. ReadAheadByEncoding: DefaultReadAhead where decoding
    // costs most of the time, none for the Unicode forms, whose decoding is
    // about as cheap as handing the text from one core to the other. Off by
    // default: measured on an idle two-core machine, the second thread cost
    // more CPU than it saved time, in UTF-8 and GB18030 alike.
    int readAhead = 0;
    static constexpr int ReadAheadByEncoding = -1;
    static constexpr int DefaultReadAhead = 2;
    // The encoding the user named; empty: detected.
    QString chosenEncoding;

    // The outcome: 0, or -1 and the failure text, with the reason in the
    // system's or the expression library's words where there is one.
    int resultCode() const { return code; }
    const QString &resultMessage() const { return message; }
    const QString &resultReason() const { return reason; }
    // The input's encoding, once prepared.
    const TextEncoding &inputEncoding() const { return encoding; }
    // Invalid sequences the parts' text holds as U+FFFD, once finished.
    qint64 replacedSequences() const { return replaced; }
    // Code units handed to PCRE2 by the expression's searches, all windows
    // together: tests check the search's work against the text's length.
    qint64 searchedCodeUnits() const { return searchedUnits; }

private:
    SplitReport *m_report; // not owned; none when driven alone
    int code = 0;
    QString message;
    QString reason;
    qint64 searchedUnits = 0;
    QFile input;
    TextEncoding encoding;
    qint64 replaced = 0;
    qint64 position = 0;    // first character not yet in any part
    qint64 length = -1;     // the text's length, once counted (way 1)
    qint64 lastMatchLength = 0; // the match that ended the part before
    qint64 m_longMatchAt = -1;  // where a match longer than options.maxMatch may begin
    QString partPath;

    using BodyWriter = std::function<qint64(qint64 n)>;
    int runParts(const BodyWriter &writeBody);
    int prepareText();
    void removeCreatedDirs();
    // Logs the failure as one, naming `file` (the input when none) and the reason.
    int fail(const QString &failure, const QString &why = QString(), const QString &file = QString());
    void removeCutPart();
    void logHeading(const QString &heading);
    void writeText(QStringView part);
    void writeInput(qint64 from, qint64 to);
    void writeHead();
    int readHeader();
    QString titleOfPart(qint64 n);
    qint64 ownTextEnd(qint64 from, qint64 limit);
    bool peekMatch(qint64 from, qint64 limit, qint64 *at, qint64 *matched);

    int startText();
    qint64 countText();
    bool fetch();
    void reportRead(qint64 inputPos);
    bool atTextEnd(qint64 pos);
    void take(qint64 to);
    void flushTaken();
    void takeRest();
    bool inputChanged();
    qint64 scanLineEnd(qint64 from);
    qint64 scanNextLineStart(qint64 from);
    RegexSearch::Result searchMatch(RegexSearch &expression, qint64 from, qint64 *at, qint64 *matched);

    QTextCodec *m_codec = nullptr;   // decodes the input
    QTextCodec *m_writer = nullptr;  // writes the parts in the input's own form
    DecodedWindow m_window;
    qint64 m_taken = 0;   // end of the text the open part has taken so far
    qint64 m_keepBack = 2; // characters before position the way may look at
    std::unique_ptr<PartWriter> m_part;
    qint64 m_inputSize = -1;  // the input as prepare() found it
    QDateTime m_inputModified;
    QStringList m_createdDirs; // folders prepare() made, deepest first
    bool m_partOpened = false; // a part file was created: the folders stay
    bool m_partCut = false;    // a stop or a failure ended the open part before the way did
    qint64 m_readBefore = 0; // bytes read by passes over the input before this one
    qint64 m_readTotal = 0;  // bytes all passes read
    qint64 m_partNumber = 0;
    PartPaths m_partPaths; // set up at part 1
    RegexSearch *m_expression = nullptr; // the regular-expression way's, while it runs
    // The input's first lines that every later part repeats: their text, and
    // their bytes as the input holds them (or encoded, in a shift-state encoding).
    qint64 m_headerUnits = -1; // -1: not read
    QString m_headerText;
    QByteArray m_headerBytes;
public:
    // The longest header repeated, in code units: it is held in memory whole.
    static constexpr qint64 MaxHeaderUnits = qint64(1) << 20;
    // The most line ends a block of skipLineEnds() holds.
    static constexpr qint64 LinesInABlock = 16;
    // White space looked through for a part's title before giving up.
    static constexpr qint64 MaxTitleScan = 4096;
};
