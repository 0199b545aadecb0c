#pragma once

#include "split/piecebytes.h"
#include "textio/unitoffsets.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class ChunkDecoder;
class QIODevice;

// Reads and decodes an input on a thread of its own, a few pieces ahead of the
// split that scans them: the split's thread then only scans and writes. At most
// `depth` decoded pieces wait; their buffers come back for the pieces after them,
// so that memory stays bounded and nothing is allocated once it runs.
//
// A piece holds just what ChunkDecoder::next() gave on the caller's thread, so
// that the text and the bytes written stay the same whichever thread decoded.
class PieceReader
{
public:
    // Code units left free before a piece's text: the text still held from the
    // pieces before fits in front of it without moving the piece's own text.
    static constexpr qsizetype TextGap = 16384;

    struct Piece : PieceBytes
    {
        qsizetype units = -1;  // as next() returned: -1 when nothing more comes
        bool failed = false;   // a read failed (with units -1)
        QString text;          // TextGap units of room, then the decoded text
        qint64 replaced = 0;   // U+FFFD in the text, unless utf8
        qint64 inputPos = 0;   // the input's position after the read
    };

    // Neither is owned; both are the reader's alone from start() until it is
    // destroyed.
    PieceReader(ChunkDecoder *decoder, QIODevice *input, int depth, bool keepBytes);
    // Starts the thread; false when the system gives none.
    bool start();
    // Ends the thread without waiting for the input's end: at most the piece
    // being decoded is finished first.
    ~PieceReader();
    PieceReader(const PieceReader &) = delete;
    PieceReader &operator=(const PieceReader &) = delete;

    // The next piece, waiting for it if need be. After the last, the end piece.
    Piece take();
    // Buffers of pieces used up, for the next ones.
    void recycle(QString text);
    void recycle(QByteArray buffer, UnitOffsets offsets);

    // Reader threads that have not ended, in the whole process: tests check
    // that a stopped or failed split leaves none behind.
    static int running() { return s_running.load(); }

private:
    void run();
    Piece decodeOne();

    ChunkDecoder *m_decoder;
    QIODevice *m_input;
    const int m_depth;
    const bool m_keepBytes;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Piece> m_ready;
    bool m_quit = false;
    bool m_ended = false; // the thread has sent its last piece or quit
    QList<QString> m_spareText;
    QList<QByteArray> m_spareBytes;
    QList<UnitOffsets> m_spareOffsets;
    std::thread m_thread;
    static std::atomic<int> s_running;
};
