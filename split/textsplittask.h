#pragma once

#include "settings/xcfgtextsplit.h"
#include "split/splitreport.h"
#include "split/textsplitengine.h"
#include "tasks/filetask.h"

// The split job that a split window queues on its pool. Its engine's reports
// become the job's records.
class TextSplitTask : public FileTask, private SplitReport
{
    Q_OBJECT
public:
    explicit TextSplitTask(QObject *parent = nullptr);
    ~TextSplitTask() override;

    int doTask() override;
    // Raises the engine's own flag together with the job's.
    void requestStop() override;
    // Bytes read and decoded at a time; tests make it tiny so that every
    // boundary case meets the edge of the engine's window.
    void setChunkBytes(qsizetype bytes) { m_engine.chunkBytes = bytes; }
    // Tests only: where the parts' bytes go in place of their files.
    void setPartOutputs(PartOutputMaker outputs) { m_engine.partOutputs = std::move(outputs); }
    // Input bytes that went into parts undecoded: tests check that it happens.
    qint64 passedBytes() const { return m_engine.passedBytes(); }
    bool countedInHalves() const { return m_engine.countedInHalves(); }
    // UTF-8 bytes that the expression searched undecoded: the same.
    qint64 searchedUtf8Bytes() const { return m_engine.searchedUtf8Bytes(); }

    XCfgTextSplit settings;
    // What the configuration file does not keep: preview, header, names.
    SplitOptions options;
    // The input's encoding as the user named it; empty: detected.
    QString inputEncoding;

private:
    void partStarted(const QString &input, const QString &part) override;
    void partFinished(const QString &input, const QString &part, int result, const QString &failure,
                      const PartFigures &measured) override;
    void bytesRead(qint64 done, qint64 total) override;
    void finding(qint64 part, const QString &text) override;

    TextSplitEngine m_engine{this};
};
