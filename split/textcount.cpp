#include "split/textcount.h"

#include "split/fileslice.h"
#include "textio/chunkdecoder.h"
#include "textio/handoff.h"
#include "textio/mbcsstructure.h"
#include "textio/unicodeform.h"
#include "textio/utf8check.h"

#include <QFile>
#include <QThreadPool>

namespace {
// How far past the middle a place to cut is looked for; past that, the
// input is counted in one piece.
constexpr qsizetype LookBytes = 64 * 1024;
}

TextCount::TextCount(QTextCodec *codec, const MbcsStructure *structure, qsizetype chunkBytes)
    : m_codec(codec),
      m_structure(structure),
      m_chunkBytes(chunkBytes > 0 ? chunkBytes : ChunkDecoder::DefaultChunkBytes),
      m_utf8(!structure && unicodeFormOf(codec) == UnicodeForm::Utf8)
{
}

qint64 TextCount::run(QFile &input, QList<TextMark> *marks)
{
    m_ranInHalves = false;
    Tally whole;
    const qint64 cut = middle(input);
    if (cut <= 0 || !inHalves(input, cut, &whole)) {
        if (!input.seek(0))
            return -1;
        Progress progress;
        whole = count(input, true, &progress.first, progress);
    }
    if (whole.failed)
        return -1;
    *marks = std::move(whole.marks);
    return whole.units;
}

// Just past the first byte at or after the middle after which a count starts
// afresh; 0 where the input is too short to halve or none is near.
qint64 TextCount::middle(QFile &input) const
{
    const qint64 size = input.size();
    if ((!m_utf8 && !m_structure) || size < 2 * m_chunkBytes || !input.seek(size / 2))
        return 0;
    const QByteArray look = input.read(LookBytes);
    const uchar below = m_utf8 ? 0x80 : 0x30;
    for (qsizetype i = 0; i < look.size(); ++i) {
        if (uchar(look.at(i)) < below)
            return size / 2 + i + 1;
    }
    return 0;
}

// The first half here, the second on a helper thread, each through a file
// handle of its own. False where it cannot be counted so: the first half
// ended inside a character, or the second handle cannot be had.
bool TextCount::inHalves(QFile &input, qint64 middle, Tally *whole)
{
    QFile second(input.fileName());
    if (!second.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !second.seek(middle))
        return false;
    FileSlice first(input, 0, middle);
    if (!first.open(QIODevice::ReadOnly))
        return false;
    Progress progress;
    Tally after;
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    Handoff handoff;
    handoff.start(&pool, [&] { after = count(second, false, &progress.second, progress); });
    Tally before = count(first, true, &progress.first, progress);
    handoff.finish();
    m_ranInHalves = true;
    if (before.failed || after.failed) {
        whole->failed = true;
        return true;
    }
    if (!before.clean)
        return false;
    *whole = std::move(before);
    for (const TextMark &mark : std::as_const(after.marks))
        whole->marks.append({ middle + mark.byte, whole->units + mark.units, whole->replaced + mark.replaced });
    whole->units += after.units;
    whole->replaced += after.replaced;
    return true;
}

TextCount::Tally TextCount::count(QIODevice &device, bool atStart, std::atomic<qint64> *read,
                                  const Progress &progress) const
{
    return m_structure ? countByStructure(device, read, progress) : countDecoded(device, atStart, read, progress);
}

// Well-formed UTF-8 is counted from its bytes, several times faster than
// decoding it; anything else is decoded and its text counted. Past the start,
// a U+FEFF is text, not a mark.
TextCount::Tally TextCount::countDecoded(QIODevice &device, bool atStart, std::atomic<qint64> *read,
                                         const Progress &progress) const
{
    ChunkDecoder decoder(m_codec, &device, m_chunkBytes, !atStart);
    decoder.setUtf8CheckedOnly(true);
    const qint64 origin = device.pos();
    Tally tally;
    QString piece;
    for (;;) {
        if (stopped()) {
            tally.failed = true;
            return tally;
        }
        piece.resize(0);
        const qsizetype units = decoder.next(&piece);
        read->store(device.pos() - origin, std::memory_order_relaxed);
        report(progress);
        if (units < 0)
            break;
        // A UTF-8 piece starts at a character, where decoding starts afresh.
        if (m_utf8)
            tally.marks.append({ decoder.pieceStart(), tally.units, tally.replaced });
        tally.units += decoder.pieceIsUtf8() ? utf16UnitsOfUtf8(decoder.pieceBytes()) : units;
        tally.replaced += decoder.replacedIn(QStringView(piece).right(units));
    }
    tally.failed = decoder.failed();
    return tally;
}

// A legacy multi-byte text's length follows from its lead and trail bytes,
// the same count its decoding gives, at several times the speed.
TextCount::Tally TextCount::countByStructure(QIODevice &device, std::atomic<qint64> *read,
                                             const Progress &progress) const
{
    QByteArray block(m_chunkBytes, Qt::Uninitialized);
    MbcsWalker walker(*m_structure);
    const qint64 origin = device.pos();
    Tally tally;
    tally.marks.append({ 0, 0, 0 });
    for (;;) {
        if (stopped()) {
            tally.failed = true;
            return tally;
        }
        const qint64 n = device.read(block.data(), block.size());
        if (n < 0) {
            tally.failed = true;
            return tally;
        }
        read->store(device.pos() - origin, std::memory_order_relaxed);
        report(progress);
        if (n == 0)
            break;
        // Without a unit limit a walk takes the whole block.
        if (walker.walk(block.constData(), n) != n) {
            tally.failed = true;
            return tally;
        }
        tally.marks.append({ walker.end(), walker.units(), walker.replaced() });
    }
    // The decoder is never flushed, as Qt's codecs are not: a character cut
    // by the input's end is no text, so the carried bytes count for nothing.
    tally.units = walker.units();
    tally.replaced = walker.replaced();
    tally.clean = walker.carried() == 0;
    return tally;
}

// Only from the thread that runs the count: the report is no thread's but its.
void TextCount::report(const Progress &progress) const
{
    if (m_report && std::this_thread::get_id() == progress.reporter)
        m_report(progress.first.load(std::memory_order_relaxed) + progress.second.load(std::memory_order_relaxed));
}
