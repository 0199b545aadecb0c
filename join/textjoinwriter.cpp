#include "join/textjoinwriter.h"

#include "join/joinoutputfile.h"
#include "join/jointexts.h"
#include "tasks/logitems.h"
#include "textio/chunkdecoder.h"
#include "textio/textcharset.h"

#include <QFile>
#include <QTextCodec>
#include <QThread>
#include <QThreadPool>

namespace {
// The last UTF-16 unit of well-formed UTF-8 bytes.
QChar lastCharOfUtf8(QByteArrayView bytes)
{
    qsizetype lead = bytes.size() - 1;
    while (lead > 0 && bytes.size() - lead < 4 && (uchar(bytes.at(lead)) & 0xC0) == 0x80)
        --lead;
    // A U+FEFF there is text: the decoder must not take it for a mark.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    const QString last = utf8.decode(bytes.sliced(lead));
    return last.isEmpty() ? QChar() : last.back();
}

// A piece decodes to at most one UTF-16 unit per byte, and the chunk decoder
// adds at most this many held-back bytes to a read; reading this many bytes
// fewer than the chunk size keeps every decoded piece within it.
constexpr qsizetype MaxHeldBackBytes = 8;

// Into a buffer whose room is kept from piece to piece: fresh memory for every
// piece would cost the kernel time to hand out.
void encodeInto(QStringEncoder &encoder, QStringView text, QByteArray *bytes)
{
    bytes->resize(encoder.requiredSpace(text.size()));
    char *const end = encoder.appendToBuffer(bytes->data(), text);
    bytes->resize(end - bytes->constData());
}

void encodeInto(const QByteArray &codecName, QStringView text, QByteArray *bytes)
{
    QStringEncoder encoder(codecName.constData());
    encodeInto(encoder, text, bytes);
}

// Below this, handing half a piece to the other thread costs about what it
// saves. On an idle two-core machine the 137 MiB GB18030 join takes 0.58 s in
// halves against 0.71 s on one thread.
constexpr qsizetype DefaultParallelPieceBytes = 256 * 1024;
}

TextJoinWriter::TextJoinWriter()
    : m_parallelPieceBytes(QThread::idealThreadCount() > 1 ? DefaultParallelPieceBytes : 0),
      m_writeBehind(QThread::idealThreadCount() > 1)
{
}

TextJoinWriter::~TextJoinWriter()
{
    closeInput();
    cancelOutput();
}

int TextJoinWriter::fail(Error error, const QString &reason)
{
    m_error = error;
    if (error != WriteOutputError) {
        m_reason = reason;
        return -1;
    }
    // Every write after a failed one fails too: the first failure's words stay.
    if (!reason.isEmpty())
        m_reason = reason;
    else if (!m_writeFailed)
        m_reason = m_output ? m_output->errorString() : QString();
    m_writeFailed = true;
    return -1;
}

int TextJoinWriter::failOnInput(Error error, const QString &path, const QString &reason)
{
    QStringList items{ error == DetectInputError ? jointexts::logCannotDetectInput() : jointexts::logCannotOpenInput(),
                       logitems::quoted(path) };
    if (!reason.isEmpty())
        items << logitems::reasonLabel() << logitems::quoted(reason);
    logitems::failure(items);
    return fail(error, reason);
}

int TextJoinWriter::openOutput(const QString &path, const QString &codecName)
{
    m_error = NoError;
    m_reason.clear();
    cancelOutput();
    m_outputCodec = codecName.toUtf8();
    m_encoder = QStringEncoder(m_outputCodec.constData());
    m_writesUtf8 = QStringConverter::encodingForName(m_outputCodec.constData()) == QStringConverter::Utf8;
    m_lastWritten = QChar();
    m_writeFailed = false;
    // The empty name is checked here: QFile would also warn about it in the log.
    if (!path.isEmpty() && m_encoder.isValid()) {
        auto file = std::make_unique<JoinOutputFile>(path);
        file->setWriteBehind(m_writeBehind);
        file->setStandardOutput(m_standardOutput);
        if (file->open()) {
            m_output = std::move(file);
            return 0;
        }
        m_reason = file->errorString();
    }
    QStringList items{ jointexts::logCannotCreateOutput(), logitems::quoted(path) };
    if (!m_reason.isEmpty())
        items << logitems::reasonLabel() << logitems::quoted(m_reason);
    logitems::failure(items);
    return fail(CreateOutputError, m_reason);
}

int TextJoinWriter::openInput(const QString &path, const TextEncoding &encoding)
{
    m_error = NoError;
    m_reason.clear();
    closeInput();
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        return failOnInput(OpenInputError, path, file->errorString());
    // No name may mean no bytes to look at.
    if (!encoding.codec && encoding.round == EncodingRound::None && !readFileHead(path, TextCharset::SampleBytes))
        return failOnInput(DetectInputError, path, QString());
    if (encoding.round == EncodingRound::NotText)
        return failOnInput(DetectInputError, path, notTextText());
    // No name from any round: the locale's codec, as the user's other programs would read it.
    QTextCodec *codec = encoding.codec ? encoding.codec : QTextCodec::codecForLocale();
    // Only a mark at byte 0 is a mark: it is skipped here, and every U+FEFF
    // after it, at the start of a read piece too, is text.
    if (encoding.markBytes > 0 && file->skip(encoding.markBytes) != encoding.markBytes)
        return failOnInput(OpenInputError, path, file->errorString());
    m_input = std::move(file);
    m_inputCodec = codec;
    m_replaced = 0;
    m_lastInput = QChar();
    m_decoder = std::make_unique<ChunkDecoder>(codec, m_input.get(),
                                               qMax<qsizetype>(1, m_chunkChars - MaxHeldBackBytes), true);
    if (m_parallelPieceBytes > 0) {
        if (!m_pool) {
            // One thread kept for the whole join, not one per piece.
            m_pool = std::make_unique<QThreadPool>();
            m_pool->setMaxThreadCount(1);
            m_pool->setExpiryTimeout(-1);
        }
        m_decoder->setParallel(m_pool.get(), m_parallelPieceBytes);
    }
    return 0;
}

int TextJoinWriter::writeText(const QString &text)
{
    if (!m_output || m_writeFailed)
        return fail(WriteOutputError);
    if (text.isEmpty())
        return 0;
    // The encoder keeps a high surrogate that ends one text for the next one.
    const QByteArray bytes = m_encoder.encode(text);
    m_lastWritten = text.back();
    if (!m_output->write(bytes))
        return fail(WriteOutputError);
    return 0;
}

int TextJoinWriter::copyInput()
{
    if (!m_input || !m_decoder)
        return fail(ReadInputError);
    // The split decodes with the same decoder, so a join of its parts reads
    // the text the split wrote.
    QString text;
    for (;;) {
        text.resize(0);
        // Well-formed UTF-8 is copied as it is, so it need only be checked,
        // unless lines are being left out or the encoder holds half a character.
        const bool asUtf8 = m_skipLeft == 0 && !m_skipCR && !m_lastWritten.isHighSurrogate();
        m_decoder->setUtf8CheckedOnly(asUtf8);
        // Legacy multi-byte text decoded straight to UTF-8 alike.
        m_decoder->setUtf8Made(asUtf8 && m_writesUtf8);
        const qsizetype units = m_decoder->next(&text);
        if (m_readHook && !m_readHook(m_input->pos()))
            return fail(Stopped);
        if (units < 0)
            break;
        const qsizetype skipped = m_skipLeft > 0 || m_skipCR ? skippedIn(text) : 0;
        if (skipped > 0) {
            // Part of the piece goes: its bytes are no longer the text's form.
            m_replaced += replacementsIn(m_inputCodec, m_decoder->pieceBytes(), text);
            if (skipped < text.size())
                m_lastInput = text.back();
            if (writeText(text.mid(skipped)) != 0)
                return -1;
        } else if (copyPiece(text) != 0) {
            return -1;
        }
    }
    if (m_decoder->failed())
        return fail(ReadInputError, m_input->errorString());
    // The input ends inside a character.
    if (m_decoder->needsMoreData()) {
        ++m_replaced;
        m_lastInput = QChar(QChar::ReplacementCharacter);
        if (writeText(QString(QChar::ReplacementCharacter)) != 0)
            return -1;
    }
    // A write that fails is the failure of the input it copies, also when
    // the writes go out behind the reads.
    if (m_output && !m_output->waitForWrites())
        return fail(WriteOutputError);
    return 0;
}

void TextJoinWriter::setSkipLines(int lines)
{
    m_skipLeft = qMax(0, lines);
    m_skipCR = false;
}

// How many units at the start of text belong to lines still to be left out.
qsizetype TextJoinWriter::skippedIn(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size()) {
        if (m_skipCR) {
            m_skipCR = false;
            if (text.at(i) == QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (m_skipLeft == 0)
            break;
        const QChar c = text.at(i++);
        if (c == QLatin1Char('\n')) {
            --m_skipLeft;
        } else if (c == QLatin1Char('\r')) {
            --m_skipLeft;
            m_skipCR = true;
        }
    }
    return i;
}

int TextJoinWriter::copyPiece(const QString &text)
{
    if (m_decoder->pieceUtf8Made())
        return copyMadeUtf8();
    if (!text.isEmpty())
        m_lastInput = text.back();
    else if (m_decoder->pieceIsUtf8() && !m_decoder->pieceBytes().isEmpty())
        m_lastInput = lastCharOfUtf8(m_decoder->pieceBytes()); // only checked, not decoded
    // Well-formed UTF-8 is its own UTF-8 form: copied, unless the encoder still
    // holds half a character from a text written before.
    if (m_decoder->pieceIsUtf8() && !m_lastWritten.isHighSurrogate()) {
        const QByteArrayView bytes = m_decoder->pieceBytes();
        if (bytes.isEmpty())
            return 0;
        if (!m_output || m_writeFailed)
            return fail(WriteOutputError);
        m_lastWritten = QChar();
        // Written behind, the decoder's buffer goes out as it is, and the
        // decoder reads on into one written before.
        const bool written = m_output->writesBehind()
            ? m_output->write(m_decoder->takeBuffer(m_output->takeSpare()), bytes)
            : m_output->write(bytes);
        if (!written)
            return fail(WriteOutputError);
        return 0;
    }
    if (m_decoder->pieceHalfUnits() > 0)
        return writeHalvesApart(text);
    m_replaced += replacementsIn(m_inputCodec, m_decoder->pieceBytes(), text);
    return writeText(text);
}

// A piece the decoder made UTF-8 of: its bytes go out as they are.
int TextJoinWriter::copyMadeUtf8()
{
    m_replaced += replacementsAmong(m_inputCodec, m_decoder->pieceBytes(), m_decoder->pieceReplacements());
    const QByteArrayView first = m_decoder->pieceUtf8();
    const QByteArrayView second = m_decoder->pieceSecondUtf8();
    if (first.isEmpty() && second.isEmpty())
        return 0;
    if (!m_output || m_writeFailed)
        return fail(WriteOutputError);
    m_lastInput = lastCharOfUtf8(second.isEmpty() ? first : second);
    m_lastWritten = QChar(); // whole characters, no half pair
    // The halves go out one after the other, each in the buffer it was made in.
    bool written = true;
    if (m_output->writesBehind()) {
        if (!first.isEmpty())
            written = m_output->write(m_decoder->takeUtf8(m_output->takeSpare()));
        if (written && !second.isEmpty())
            written = m_output->write(m_decoder->takeSecondUtf8(m_output->takeSpare()));
    } else {
        written = m_output->write(first) && m_output->write(second);
    }
    if (!written)
        return fail(WriteOutputError);
    return 0;
}

// A piece whose halves were decoded apart is encoded in the same halves, the
// second on the helper thread by an encoder of its own. That encoder starts
// where the output's encoder holds nothing, and ends so, or it would differ:
// neither half may end in a high surrogate.
int TextJoinWriter::writeHalvesApart(const QString &text)
{
    const qsizetype cut = m_decoder->pieceHalfUnits();
    if (!m_pool || cut >= text.size() || text.at(cut - 1).isHighSurrogate() || text.back().isHighSurrogate()) {
        m_replaced += replacementsIn(m_inputCodec, m_decoder->pieceBytes(), text);
        return writeText(text);
    }
    if (!m_output || m_writeFailed) {
        m_replaced += replacementsIn(m_inputCodec, m_decoder->pieceBytes(), text);
        return fail(WriteOutputError);
    }
    // Each thread also counts the U+FFFD of its half, while that half is in its cache.
    const QStringView first = QStringView(text).first(cut);
    const QStringView second = QStringView(text).sliced(cut);
    const QByteArray codecName = m_outputCodec;
    QByteArray *const secondBytes = &m_halfBytes;
    qsizetype secondFffd = 0;
    m_handoff.start(m_pool.get(), [second, codecName, secondBytes, &secondFffd] {
        encodeInto(codecName, second, secondBytes);
        secondFffd = second.count(QChar::ReplacementCharacter);
    });
    encodeInto(m_encoder, first, &m_firstBytes);
    const qsizetype firstFffd = first.count(QChar::ReplacementCharacter);
    m_handoff.finish();
    m_replaced += replacementsAmong(m_inputCodec, m_decoder->pieceBytes(), firstFffd + secondFffd);
    m_lastWritten = text.back();
    if (!writeBuffer(&m_firstBytes) || !writeBuffer(&m_halfBytes))
        return fail(WriteOutputError);
    return 0;
}

// Written behind, the buffer goes out with its bytes, and one written before
// takes its place; else it stays, to be filled again.
bool TextJoinWriter::writeBuffer(QByteArray *buffer)
{
    if (!m_output->writesBehind())
        return m_output->write(*buffer);
    return m_output->write(std::exchange(*buffer, m_output->takeSpare()));
}

void TextJoinWriter::closeInput()
{
    m_decoder.reset();
    m_input.reset();
}

qsizetype TextJoinWriter::parallelPieces() const
{
    return m_decoder ? m_decoder->parallelPieces() : 0;
}

bool TextJoinWriter::isInputOpen() const
{
    return m_input != nullptr;
}

int TextJoinWriter::closeOutput()
{
    if (!m_output)
        return fail(WriteOutputError);
    // A high surrogate at the very end is still inside the encoder: write what
    // the encoder writes for a lone one.
    if (m_lastWritten.isHighSurrogate() && !m_writeFailed) {
        QStringEncoder lone(m_outputCodec.constData(), QStringConverter::Flag::Stateless);
        const QByteArray bytes = lone.encode(QStringView(&m_lastWritten, 1));
        m_lastWritten = QChar();
        if (!m_output->write(bytes))
            fail(WriteOutputError);
    }
    if (m_writeFailed || !m_output->flush()) {
        const QString why = m_writeFailed ? QString() : m_output->errorString(); // before the file goes
        cancelOutput();
        return fail(WriteOutputError, why);
    }
    const bool committed = m_output->commit();
    const QString why = committed ? QString() : m_output->errorString();
    m_output.reset();
    if (!committed)
        return fail(WriteOutputError, why);
    return 0;
}

void TextJoinWriter::cancelOutput()
{
    if (!m_output)
        return;
    // Dropping the output removes its temporary file at once. QSaveFile's
    // commit() after cancelWriting() would do the same, but only after syncing
    // every byte written to the disk: seconds for a large join being stopped.
    m_output.reset();
}

void TextJoinWriter::setChunkChars(qsizetype chars)
{
    m_chunkChars = qBound<qsizetype>(1, chars, MaxChunkChars);
}
