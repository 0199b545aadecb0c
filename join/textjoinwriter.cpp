#include "join/textjoinwriter.h"

#include "tasks/logitems.h"
#include "textio/chunkdecoder.h"
#include "textio/codeclookup.h"

#include <QFile>
#include <QSaveFile>
#include <QTextCodec>

#include <cstring>

namespace {
// A decoder holds back at most this many bytes of a character cut by a read,
// and gives at most one UTF-16 unit per byte; reading this many bytes fewer
// than the chunk size keeps every decoded chunk within it.
constexpr qint64 MaxPendingBytes = 3;

struct ByteOrderMark
{
    QByteArray bytes;
    const char *codec;
};

// UTF-32 LE before UTF-16 LE: FF FE 00 00 starts with the UTF-16 LE mark.
const ByteOrderMark byteOrderMarks[] = {
    {QByteArray("\xFF\xFE\x00\x00", 4), "UTF-32LE"},
    {QByteArray("\x00\x00\xFE\xFF", 4), "UTF-32BE"},
    {QByteArray("\xEF\xBB\xBF", 3), "UTF-8"},
    {QByteArray("\xFF\xFE", 2), "UTF-16LE"},
    {QByteArray("\xFE\xFF", 2), "UTF-16BE"},
};
}

TextJoinWriter::TextJoinWriter() = default;

TextJoinWriter::~TextJoinWriter()
{
    closeInput();
    cancelOutput();
}

int TextJoinWriter::fail(Error error)
{
    m_error = error;
    if (error == WriteOutputError)
        m_writeFailed = true;
    return -1;
}

int TextJoinWriter::openOutput(const QString &path, const QString &codecName)
{
    m_error = NoError;
    cancelOutput();
    m_outputCodec = codecName.toUtf8();
    m_encoder = QStringEncoder(m_outputCodec.constData());
    m_lastWritten = QChar();
    m_writeFailed = false;
    // The empty name is checked here: QSaveFile would also warn about it in the log.
    if (!path.isEmpty() && m_encoder.isValid()) {
        auto file = std::make_unique<QSaveFile>(path);
        // Never truncate the named file in place: a failed join must leave it as it was.
        file->setDirectWriteFallback(false);
        if (file->open(QIODevice::WriteOnly)) {
            m_output = std::move(file);
            return 0;
        }
    }
    logitems::info({QStringLiteral("无法创建合并的新文件："), logitems::quoted(path)});
    return fail(CreateOutputError);
}

int TextJoinWriter::openInput(const QString &path)
{
    m_error = NoError;
    closeInput();
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        logitems::info({QStringLiteral("无法打开要合并的文件："), logitems::quoted(path)});
        return fail(OpenInputError);
    }
    m_input = std::move(file);
    m_charset = TextCharset();
    if (m_charset.detectFile(path, TextCharset::SampleBytes) != 0) {
        logitems::info({QStringLiteral("无法检测文件的编码格式："), logitems::quoted(path)});
        return fail(DetectInputError);
    }
    qint64 bomBytes = 0;
    QTextCodec *codec = inputCodec(&bomBytes);
    if (bomBytes > 0 && m_input->skip(bomBytes) != bomBytes) {
        logitems::info({QStringLiteral("无法打开要合并的文件："), logitems::quoted(path)});
        return fail(OpenInputError);
    }
    // The mark, if any, is gone; a U+FEFF after it is text and stays.
    m_decoder.reset(codec->makeDecoder(QTextCodec::IgnoreHeader));
    m_utf8Input = codec->mibEnum() == 106;
    return 0;
}

QTextCodec *TextJoinWriter::inputCodec(qint64 *bomBytes)
{
    const QByteArray head = m_input->peek(4);
    for (const ByteOrderMark &bom : byteOrderMarks) {
        if (!head.startsWith(bom.bytes))
            continue;
        if (QTextCodec *codec = codecForCharsetName(QString::fromLatin1(bom.codec))) {
            *bomBytes = bom.bytes.size();
            return codec;
        }
    }
    *bomBytes = 0;
    if (QTextCodec *codec = codecForCharsetName(m_charset.codecName()))
        return codec;
    return QTextCodec::codecForLocale();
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
    if (m_output->write(bytes) != bytes.size())
        return fail(WriteOutputError);
    return 0;
}

int TextJoinWriter::copyInput()
{
    if (!m_input || !m_decoder)
        return fail(ReadInputError);
    const qint64 chunkBytes = qMax<qint64>(1, m_chunkChars - MaxPendingBytes);
    // One buffer for the whole input; a UTF-8 piece ends before a character the
    // read cut, and the cut-off bytes go first into the next read.
    QByteArray buffer(chunkBytes + MaxPendingBytes, Qt::Uninitialized);
    qsizetype held = 0;
    for (;;) {
        const qint64 n = m_input->read(buffer.data() + held, chunkBytes);
        if (n < 0)
            return fail(ReadInputError);
        if (m_readHook && !m_readHook(m_input->pos()))
            return fail(Stopped);
        const qsizetype have = held + qsizetype(n);
        const qsizetype cut = n == 0 || !m_utf8Input ? have : utf8CutPoint(buffer.constData(), have);
        if (copyPiece(buffer.constData(), cut) != 0)
            return -1;
        if (n == 0)
            break;
        held = have - cut;
        std::memmove(buffer.data(), buffer.constData() + cut, size_t(held));
    }
    // The input ends inside a character.
    if (m_decoder->needsMoreData())
        return writeText(QString(QChar::ReplacementCharacter));
    return 0;
}

int TextJoinWriter::copyPiece(const char *bytes, qsizetype n)
{
    if (n <= 0)
        return 0;
    // Well-formed UTF-8 is its own UTF-8 form: copied, unless the encoder still
    // holds half a character from a text written before.
    if (m_utf8Input && !m_lastWritten.isHighSurrogate()
        && isWellFormedUtf8(QByteArrayView(bytes, n))) {
        if (!m_output || m_writeFailed)
            return fail(WriteOutputError);
        m_lastWritten = QChar();
        if (m_output->write(bytes, n) != n)
            return fail(WriteOutputError);
        return 0;
    }
    // A UTF-8 piece starts at a character, so it decodes on its own exactly as
    // within the whole input; Qt's stateful UTF-8 decoder would drop valid
    // characters after an invalid sequence that ends a piece.
    if (m_utf8Input)
        return writeText(QString::fromUtf8(bytes, n));
    return writeText(m_decoder->toUnicode(bytes, int(n)));
}

void TextJoinWriter::closeInput()
{
    m_utf8Input = false;
    m_decoder.reset();
    m_input.reset();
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
        if (m_output->write(bytes) != bytes.size())
            fail(WriteOutputError);
    }
    if (m_writeFailed || !m_output->flush()) {
        cancelOutput();
        return fail(WriteOutputError);
    }
    const bool committed = m_output->commit();
    m_output.reset();
    if (!committed)
        return fail(WriteOutputError);
    return 0;
}

void TextJoinWriter::cancelOutput()
{
    if (!m_output)
        return;
    // Deleting an open QSaveFile removes its temporary file. commit() after
    // cancelWriting() would do the same, but only after syncing every byte
    // written to the disk: seconds for a large join that is being stopped.
    m_output.reset();
}

void TextJoinWriter::setChunkChars(qsizetype chars)
{
    m_chunkChars = qBound<qsizetype>(1, chars, MaxChunkChars);
}
