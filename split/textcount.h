#pragma once

#include "split/bytepass.h"

#include <QList>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <thread>

class MbcsStructure;
class QFile;
class QIODevice;
class QTextCodec;

// The counting pass before a split by a part count: the text's length in code
// units, and marks along it (TextMark) that let the parts' pass copy what lies
// between them unread. It reads and keeps nothing.
//
// Where a count can start afresh near the middle of the input, the two halves
// are counted on two threads: UTF-8 after an ASCII byte, and the legacy
// multi-byte encodings after a byte below 0x30, which is no trail byte in any
// of them. A decoder holds nothing there, so the halves' counts add up to the
// count from the start; where the first half still holds a character's start
// at its end after all, the whole input is counted again from the start.
class TextCount
{
public:
    // structure: the encoding's byte structure (MbcsStructure::forCodec);
    // null to count by decoding. chunkBytes: the size of a read.
    TextCount(QTextCodec *codec, const MbcsStructure *structure, qsizetype chunkBytes);

    void setStopped(std::function<bool()> stopped) { m_stopped = std::move(stopped); }
    // Bytes counted so far, told on the thread that runs the count.
    void setReport(std::function<void(qint64 bytes)> report) { m_report = std::move(report); }

    // Counts the open file from its start: -1 when a read failed or a stop came.
    qint64 run(QFile &input, QList<TextMark> *marks);
    // The last run counted two halves apart (on two threads where the helper
    // thread got a core in time).
    bool ranInHalves() const { return m_ranInHalves; }

private:
    struct Tally
    {
        qint64 units = 0;
        qint64 replaced = 0;
        QList<TextMark> marks; // bytes counted from the device's start
        bool clean = true;     // nothing of a character held at the end
        bool failed = false;
    };
    // Bytes read by each half of a count, made on the thread that reports.
    struct Progress
    {
        std::atomic<qint64> first{ 0 };
        std::atomic<qint64> second{ 0 };
        std::thread::id reporter = std::this_thread::get_id();
    };

    qint64 middle(QFile &input) const;
    bool inHalves(QFile &input, qint64 middle, Tally *whole);
    Tally count(QIODevice &device, bool atStart, std::atomic<qint64> *read, const Progress &progress) const;
    Tally countDecoded(QIODevice &device, bool atStart, std::atomic<qint64> *read, const Progress &progress) const;
    Tally countByStructure(QIODevice &device, std::atomic<qint64> *read, const Progress &progress) const;
    void report(const Progress &progress) const;
    bool stopped() const { return m_stopped && m_stopped(); }

    QTextCodec *m_codec;
    const MbcsStructure *m_structure;
    qsizetype m_chunkBytes;
    bool m_utf8;
    std::function<bool()> m_stopped;
    std::function<void(qint64)> m_report;
    bool m_ranInHalves = false;
};
