/*
 * Runs a decoder on a second thread and hands its pieces over in order through a bounded queue.
 * The thread waits for room, decodes with the mutex released and queues the piece; take() removes
 * the front one and wakes the thread. Buffers given to recycle() are picked up by a later
 * decodeOne(). One mutex guards the queue, the flags and the spare lists, and one condition
 * variable serves both sides.
 */
#include "split/piecereader.h"

#include "tasks/helperthread.h"
#include "textio/chunkdecoder.h"

#include <QIODevice>
#include <QStringView>

#include <utility>

std::atomic<int> PieceReader::s_running{0};

PieceReader::PieceReader(ChunkDecoder *decoder, QIODevice *input, int depth, bool keepBytes)
    : m_decoder(decoder), m_input(input), m_depth(qMax(1, depth)), m_keepBytes(keepBytes)
{
}

bool PieceReader::start()
{
    if (!helperthread::start(&m_thread, [this] { run(); }))
        return false;
    ++s_running;
    return true;
}

PieceReader::~PieceReader()
{
    if (helperthread::quit(&m_thread, &m_mutex, &m_changed, &m_quit))
        --s_running;
}

PieceReader::Piece PieceReader::take()
{
    Piece piece;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Pieces still queued are handed out even after m_ended is set. Once the queue is empty,
        // m_ended keeps a further call from blocking, and it gets a default piece with units -1.
        m_changed.wait(lock, [this] { return !m_ready.empty() || m_ended; });
        if (m_ready.empty())
            return piece; // nothing more comes
        piece = std::move(m_ready.front());
        m_ready.pop_front();
    }
    m_changed.notify_all();
    return piece;
}

void PieceReader::recycle(QString text)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // One spare more than the depth may be kept: with a depth of 2 the third is still taken and a
    // fourth is dropped.
    if (m_spareText.size() <= m_depth)
        m_spareText.append(std::move(text));
}

void PieceReader::recycle(QByteArray buffer, UnitOffsets offsets)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!buffer.isNull() && m_spareBytes.size() <= m_depth)
        m_spareBytes.append(std::move(buffer));
    if (offsets.capacity() > 0 && m_spareOffsets.size() <= m_depth)
        m_spareOffsets.append(std::move(offsets));
}

void PieceReader::run()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_quit || qsizetype(m_ready.size()) < m_depth; });
            if (m_quit)
                break;
        }
        // Decoded without the lock, so that take() and recycle() need not wait for it. Only this
        // thread adds to the queue, so the room found above is still there afterwards.
        Piece piece = decodeOne();
        const bool last = piece.units < 0;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            // Quitting may have been asked for during the decoding; the piece is then dropped.
            if (m_quit)
                break;
            m_ready.push_back(std::move(piece));
            if (last)
                m_ended = true;
        }
        m_changed.notify_all();
        if (last)
            return;
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_ended = true;
}

PieceReader::Piece PieceReader::decodeOne()
{
    Piece piece;
    QByteArray spareBytes;
    UnitOffsets spareOffsets;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_spareText.isEmpty())
            piece.text = m_spareText.takeLast();
        if (!m_spareBytes.isEmpty())
            spareBytes = m_spareBytes.takeLast();
        if (!m_spareOffsets.isEmpty())
            spareOffsets = m_spareOffsets.takeLast();
    }
    // A spare text comes back with its old length and content; it is set to the gap alone before
    // the decoder adds to it.
    piece.text.resize(TextGap);
    piece.units = m_decoder->next(&piece.text);
    piece.inputPos = m_input->pos();
    if (piece.units < 0) {
        piece.failed = m_decoder->failed();
        piece.text = QString();
        return piece;
    }
    piece.utf8 = m_decoder->pieceIsUtf8();
    // Only the last `units` code units are counted, as the gap in front holds no decoded text.
    piece.replaced = m_decoder->replacedIn(QStringView(piece.text).right(piece.units));
    if (m_keepBytes && m_decoder->pieceIsMapped()) {
        // The decoder's buffer goes with the piece: no copy.
        piece.mapped = true;
        piece.bytes = m_decoder->pieceBytes();
        piece.byteStart = m_decoder->pieceStart();
        piece.nextByte = piece.byteStart + m_decoder->pieceNextByte();
        if (!piece.utf8)
            piece.offsets = m_decoder->takeOffsets(std::move(spareOffsets));
        piece.buffer = m_decoder->takeBuffer(std::move(spareBytes));
    }
    // Spares the piece did not use go back to the lists: the offsets of a UTF-8 piece, or both
    // when the piece has no mapped bytes.
    if (!spareBytes.isNull() || spareOffsets.capacity() > 0)
        recycle(std::move(spareBytes), std::move(spareOffsets));
    return piece;
}
