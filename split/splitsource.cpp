#include "split/splitsource.h"

#include "split/splittexts.h"
#include "split/textcount.h"
#include "tasks/logitems.h"
#include "textio/codeclookup.h"
#include "textio/icuconverter.h"
#include "textio/mbcsstructure.h"
#include "textio/textcharset.h"
#include "textio/textdecode.h"

#include <QFileInfo>

#include <cstdio>

#include <utility>

namespace {
// Text passed over moves a mebibyte at a time, as decoded text does: blocks
// of 128 KiB, small enough to stay in the processor's cache between their
// read and their write, cost the kernel more than the cache saved (a size
// split of a 1 GiB log took 15 % longer).
constexpr qsizetype PassBlockBytes = 1024 * 1024;
}

Outcome SplitSource::open(const QString &path, const QString &chosen, bool readTwice)
{
    m_path = path;
    const bool piped = PipedInput::names(path);
    if (piped && readTwice)
        return Outcome::failure(splittexts::pipedPartCount());
    if (Outcome opened = piped ? openPiped() : openFile(); !opened)
        return opened;

    // Detection looks at the head only; the text is decoded as the parts need it.
    const QByteArray head = piped ? m_piped.readHead(TextCharset::SampleBytes) : m_input.read(TextCharset::SampleBytes);
    if (head.isEmpty()) {
        const QString error = piped ? m_piped.readError()
                                    : m_input.error() != QFileDevice::NoError ? m_input.errorString() : QString();
        return Outcome::failure(splittexts::sourceEmpty(), error);
    }
    if (Outcome detected = detect(head, chosen); !detected)
        return detected;
    m_readBefore = 0;
    m_readTotal = piped ? -1 : m_input.size() * (readTwice ? 2 : 1);
    if (!restart())
        return Outcome::failure(splittexts::readFailed());
    if (!has(0) && !stopped())
        return Outcome::failure(failed() ? splittexts::readFailed() : splittexts::decodeFailed());
    return Outcome::success();
}

Outcome SplitSource::openFile()
{
    m_device = &m_input;
    m_input.setFileName(m_path);
    if (!m_input.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return Outcome::failure(splittexts::cannotOpenSource(), m_input.errorString());
#ifdef Q_OS_UNIX
    m_identity = regularFileIdentity(m_input.handle());
#else
    m_identity = fileIdentity(m_path);
#endif
    const QFileInfo found(m_path);
    m_size = found.size();
    m_modified = found.lastModified();
    return Outcome::success();
}

Outcome SplitSource::openPiped()
{
    m_device = &m_piped;
    if (!m_piped.openInput())
        return Outcome::failure(splittexts::cannotOpenSource(), m_piped.errorString());
    m_size = -1;
#ifdef Q_OS_UNIX
    // Standard input may be a file put there by the shell: its parts never go over it either.
    m_identity = regularFileIdentity(fileno(stdin));
#endif
    return Outcome::success();
}

Outcome SplitSource::detect(const QByteArray &head, const QString &chosen)
{
    if (detectEncoding(head, chosen, &m_encoding) < 0)
        return Outcome::failure(splittexts::unknownEncoding());
    m_codec = m_encoding.codec;
    if (m_encoding.round == EncodingRound::NotText)
        return Outcome::failure(splittexts::cannotDecode(), notTextText());
    m_mark = head.left(m_encoding.markBytes);
    if (!m_codec)
        return Outcome::failure(splittexts::cannotDecode());
    // A byte-order mark and nothing after it: no text, as in an empty file.
    if (m_encoding.markBytes > 0 && head.size() == m_encoding.markBytes)
        return Outcome::failure(splittexts::sourceEmpty());
    logitems::info({ splittexts::logInputEncoding(), m_encoding.label(), logitems::quoted(m_path) });
    m_writer = codecForWriting(m_codec, head);
    m_counter = UnitCounter(m_codec);
    // Text is passed over from files only: a pipe cannot go back to a character's start.
    if (m_counter.isValid() && m_device == &m_input) {
        m_pass = std::make_unique<BytePass>(m_input, m_counter,
                                            m_chunkBytes > 0 ? qMin(m_chunkBytes, PassBlockBytes) : PassBlockBytes);
        m_pass->setStopped([this] { return stopped(); });
        m_pass->setReport([this](qint64 byte) { reportRead(byte); });
    }
    return Outcome::success();
}

void SplitSource::close()
{
    m_window.stop();
    m_device->close();
}

bool SplitSource::restart()
{
    m_passFailed = false;
    if (!m_device->seek(0))
        return false;
    // Parts are the input's own bytes; only a shift-state encoding's text is
    // encoded again, so that every part starts and ends in the initial state.
    m_window.start(m_device, m_codec, m_chunkBytes, !isStatefulEncoding(m_codec));
    return true;
}

qint64 SplitSource::countText()
{
    m_window.stop();
    // One byte a code unit: the length is the input's, with nothing to read.
    if (m_counter.countsBytes() && m_device == &m_input) {
        m_readTotal = m_input.size();
        return restart() ? m_input.size() : -1;
    }
    if (!m_device->seek(0))
        return -1;
    const MbcsStructure *structure = m_encoding.markBytes == 0 ? MbcsStructure::forCodec(m_codec) : nullptr;
    TextCount count(m_codec, structure, m_chunkBytes);
    count.setStopped([this] { return stopped(); });
    count.setReport([this](qint64 bytes) { reportRead(bytes); });
    QList<TextMark> marks;
    const qint64 total = m_device == &m_input ? count.run(m_input, &marks) : -1;
    m_countedInHalves = count.ranInHalves();
    if (total < 0)
        return -1;
    // The count's marks let the parts' pass copy what lies between them unread.
    if (m_pass)
        m_pass->setMarks(std::move(marks));
    m_readBefore = m_input.size();
    return restart() ? total : -1;
}

bool SplitSource::has(qint64 pos)
{
    while (pos >= m_window.end()) {
        if (!more())
            return false;
    }
    return true;
}

// Every read of the parts' pass comes through here, so this is where a stop
// is noticed, at most one piece after it was asked for.
bool SplitSource::more()
{
    if (stopped() || m_passFailed)
        return false;
    const bool grown = m_window.more();
    reportRead(m_window.bytesRead());
    return grown;
}

qint64 SplitSource::passOver(qint64 from, qint64 to, const PassTarget &target)
{
    return pass(from, [this, from, to, &target](qint64 fromByte) { return m_pass->run(fromByte, from, to, target); });
}

qint64 SplitSource::passLines(qint64 from, const CutRule::Lines &lines, const PassTarget &target,
                              qint64 *passedLines)
{
    *passedLines = 0;
    if (lines.count <= 0 || !m_counter.findsLineEnds())
        return from;
    return pass(from, [this, lines, &target, passedLines](qint64 fromByte) {
        const BytePass::Passed passed = m_pass->runLines(fromByte, lines.count, lines.merged, target);
        *passedLines = passed.lines;
        return passed;
    });
}

// The text held from `from` on is read again as bytes: the rule has not
// looked at it, only the window decoded ahead.
qint64 SplitSource::pass(qint64 from, const PassRun &run)
{
    const qint64 fromByte = m_window.byteOf(from);
    if (!m_pass || fromByte < 0 || m_window.atInputEnd() || stopped())
        return from;
    const qint64 readFrom = m_input.pos();
    const BytePass::Passed passed = run(fromByte);
    m_passFailed = m_pass->failed();
    // Nothing passed: the window reads on where it was.
    if (passed.bytes == 0 && !m_passFailed) {
        if (!m_input.seek(readFrom))
            m_passFailed = true;
        return from;
    }
    m_passedBytes += passed.bytes;
    if (!m_window.restartAt(from, fromByte + passed.bytes, from + passed.units))
        m_passFailed = true;
    return m_window.end();
}

void SplitSource::reportRead(qint64 inputPos) const
{
    if (m_report)
        m_report(m_readBefore + inputPos, m_readTotal);
}

bool SplitSource::changed() const
{
    if (m_device == &m_piped)
        return false;
    const QFileInfo now(m_path);
    return now.size() != m_size || now.lastModified() != m_modified;
}
