#pragma once

#include "settings/xcfgtextsplit.h"
#include "split/repeatedheader.h"
#include "split/outputfolder.h"
#include "split/partwriter.h"
#include "split/splitoptions.h"
#include "split/splitsource.h"
#include "tasks/outcome.h"
#include "textio/chunkdecoder.h"
#include "textio/textencoding.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class CutRule;
class QTextCodec;
struct ChapterFinding;
class ManifestWriter;
class PartSink;
class SplitReport;

// The split of one input: one loop that asks the way's cut rule where the open
// part ends in the text the source holds, and hands that text to the part
// sink, part after part, until the text ends or a stop comes. Memory stays
// bounded whatever the input's size. Positions count UTF-16 code units of the
// whole decoded text. Runs on the job's thread; only stopRequested is written
// from another. It reports through a SplitReport.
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
    // After a split that ended well, not stopped: its manifest, where the
    // options ask for one. 0, or -1 when it could not be written.
    int writeManifest();

    int splitByPartNum();
    int splitByPartSize();
    int splitByPartLine();
    int splitBySeparateString();
    int splitBySeparateRegex();

    XCfgTextSplit settings;
    SplitOptions options;
    std::atomic<bool> stopRequested{false};
    // Bytes read and decoded at a time; tests make it tiny to put every
    // boundary case at a window's edge.
    qsizetype chunkBytes = ChunkDecoder::DefaultChunkBytes;
    // The encoding the user named; empty: detected.
    QString chosenEncoding;
    // Tests only: where the parts' bytes go in place of their files.
    PartOutputMaker partOutputs;

    // The outcome: 0, or -1 and the failure text, with the reason in the
    // system's or the expression library's words where there is one.
    int resultCode() const { return m_outcome.code(); }
    const QString &resultMessage() const { return m_outcome.message(); }
    const QString &resultReason() const { return m_outcome.reason(); }
    // The input's encoding, once prepared.
    const TextEncoding &inputEncoding() const { return m_source.encoding(); }
    // Invalid sequences the parts' text holds as U+FFFD, once finished.
    qint64 replacedSequences() const { return m_replaced; }
    // What the parts hold that the user did not ask for, once prepared: head
    // or tail text the parts' encoding cannot write.
    const QStringList &warnings() const { return m_warnings; }
    // Code units handed to PCRE2 by the expression's searches, all windows
    // together: tests check the search's work against the text's length.
    qint64 searchedCodeUnits() const { return m_searchedUnits; }
    // Of them, UTF-8 bytes searched undecoded.
    qint64 searchedUtf8Bytes() const { return m_searchedBytes; }
    // UTF-8 bytes held undecoded that were counted through to find positions.
    qint64 countedUtf8Bytes() const { return m_source.text().countedBytes(); }
    // Input bytes that went into parts without being decoded.
    qint64 passedBytes() const { return m_source.passedBytes(); }
    bool countedInHalves() const { return m_source.countedInHalves(); }

    // The longest header repeated, in code units: it is held in memory whole.
    static constexpr qint64 MaxHeaderUnits = RepeatedHeader::MaxUnits;

private:
    // Logs the failure as one, naming `file` (the input when none), then `detail`.
    int fail(const Outcome &failure, const QString &file = QString(), const QStringList &detail = {});
    void logHeading(const QString &heading);
    void noteUnwritableTexts(QTextCodec *writer);
    void reportRead(qint64 done, qint64 total);
    Outcome readHeader();
    int runParts(CutRule &rule);
    int runUnits(CutRule &rule);
    void reportFindings(const QList<ChapterFinding> &findings);
    int cutParts(CutRule &rule);
    bool writePart(CutRule &rule, qint64 n);
    bool readMore(bool ruleSawEnd);
    bool passOver(CutRule &rule);
    void writeHead(qint64 n);
    bool writeTo(qint64 to, bool ownText = true);
    bool sourceChangedUnder();
    bool titled() const;
    Outcome prepareManifest();
    bool partsMayBeExact() const;
    QString manifestPath() const;

    SplitReport *m_report; // not owned; none when driven alone
    Outcome m_outcome = Outcome::success();
    SplitSource m_source;
    OutputFolder m_folder;
    std::unique_ptr<PartSink> m_sink;
    std::unique_ptr<ManifestWriter> m_manifest; // with SplitOptions::manifest
    RepeatedHeader m_header;
    CutRule *m_rule = nullptr; // the way's, while it runs
    qint64 m_position = 0;     // first character not yet in any part
    qint64 m_length = -1;      // the text's length, once counted (the count way)
    bool m_partCut = false;    // a stop ended the open part before its rule did
    qint64 m_replaced = 0;
    QStringList m_warnings;
    qint64 m_searchedUnits = 0;
    qint64 m_searchedBytes = 0;
};
