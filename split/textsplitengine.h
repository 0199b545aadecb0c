#pragma once

#include "settings/xcfgtextsplit.h"
#include "textio/textcharset.h"

#include <QFile>
#include <QString>
#include <QStringView>

#include <atomic>
#include <functional>
#include <memory>

class PartWriter;
class QTextCodec;
class RegexSearch;
class TextSplitTask;

// The split of one input: loads and decodes the whole text, then writes one part
// file after another with the chosen way. Runs on the job's thread; only
// stopRequested is written from another thread.
class TextSplitEngine
{
public:
    TextSplitEngine();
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

    TextSplitTask *task = nullptr;
    XCfgTextSplit settings;
    std::atomic<bool> stopRequested{false};
    int code = 0;
    QString message;

    QFile input;
    TextCharset charset;
    QString text;
    qsizetype position = 0;
    qsizetype length = 0;
    QString lastMatch;
    qsizetype lastMatchLength = 0;
    QString partPath;

private:
    using BodyWriter = std::function<qint64(qint64 n)>;
    int runParts(const BodyWriter &writeBody);
    int fail(const QString &failure);
    void logHeading(const QString &heading);
    void writeText(QStringView part);
    void writeHead();

    QTextCodec *m_codec = nullptr; // writes the parts in the input's own form
    std::unique_ptr<PartWriter> m_part;
};
