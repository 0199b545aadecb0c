#include "split/partwriter.h"

#include "split/filterpart.h"
#include "textio/unicodeform.h"

#include <QTextCodec>

#include <unicode/ucnv.h>

namespace {
std::unique_ptr<PartOutput> outputFor(const QString &path, const PartForm &form)
{
    if (form.output)
        return form.output(path);
    if (form.filter.isEmpty())
        return std::make_unique<PartFile>(path, form.source);
    return std::make_unique<FilterPart>(path, form.filter);
}
}

PartWriter::PartWriter(const QString &path, QTextCodec *codec, bool measureOnly, const PartForm &form)
    : m_file(outputFor(path, form)), m_codec(codec), m_measure(measureOnly)
{
    m_transcoded = form.transcoded;
    m_byteOrderMark = form.byteOrderMark && unicodeFormOf(codec) != UnicodeForm::None;
    // UTF-16 codecs write a lone surrogate as the code unit it is, so a pair cut
    // in two still joins back to the input's bytes.
    m_keepsLoneSurrogates = unicodeFormOf(codec) == UnicodeForm::Utf16;
    m_shiftState = isStatefulEncoding(codec);
}

PartWriter::~PartWriter()
{
    if (isOpen())
        close();
}

bool PartWriter::open()
{
    // m_output is the buffer, and a failed write shows at once.
    if (m_measure)
        m_measuring = true;
    else if (!m_file->open())
        return false;
    if (m_shiftState) {
        // The library's encoder never returns to the initial state at the end.
        m_shiftEncoder = openIcuConverter(m_codec);
        if (m_shiftEncoder && ucnv_getType(m_shiftEncoder.get()) == UCNV_HZ) {
            // A fresh HZ converter announces ASCII with "~}" before its first
            // ASCII character; it is in that state already.
            char scratch[8];
            char *target = scratch;
            const UChar a = u'a';
            const UChar *source = &a;
            UErrorCode error = U_ZERO_ERROR;
            ucnv_fromUnicode(m_shiftEncoder.get(), &target, scratch + sizeof scratch, &source, source + 1,
                             nullptr, false, &error);
        }
    }
    // The mark in the codec's own form and byte order: U+FEFF encoded.
    if (m_byteOrderMark)
        write(QStringView(u"\uFEFF"));
    return true;
}

QString PartWriter::errorString() const
{
    return m_file->errorString();
}

QString PartWriter::failureText() const
{
    return m_file->failureText();
}

void PartWriter::writeRange(const TextRange &range)
{
    // Bytes held undecoded come only to a part that copies them.
    Q_ASSERT(copiesBytes() || !range.text.isEmpty() || range.spans.isEmpty());
    if (!copiesBytes()) {
        write(range.text);
        return;
    }
    for (const TextSpan &span : range.spans) {
        if (span.isBytes)
            writeBytes(span.bytes);
        else
            write(span.text);
    }
}

void PartWriter::write(QStringView text)
{
    while (!text.isEmpty() && !m_failed) {
        const qsizetype take = qMin(text.size(), PendingUnits - m_pending.size());
        m_pending.append(text.left(take));
        text = text.mid(take);
        if (m_pending.size() >= PendingUnits)
            encodePending(false);
    }
}

void PartWriter::writeBytes(QByteArrayView bytes)
{
    // The bytes start with a whole character, so a high surrogate still
    // pending has lost its low half.
    encodePending(true);
    put(bytes.data(), bytes.size());
}

qint64 PartWriter::copyFrom(int fd, qint64 offset, qint64 length)
{
    encodePending(true);
    flushOutput();
    if (m_failed || m_measure || !m_file || m_tap)
        return 0;
    const qint64 copied = m_file->copyFrom(fd, offset, length);
    if (copied < 0) {
        m_failed = true;
        return 0;
    }
    m_bytes += copied;
    return copied;
}

void PartWriter::encodePending(bool last)
{
    if (m_failed || !isOpen()) {
        m_pending.clear();
        return;
    }
    qsizetype n = m_pending.size();
    // A high surrogate at the end may still meet its low half in the next write.
    if (!last && n > 0 && m_pending.at(n - 1).isHighSurrogate())
        --n;
    if (!m_keepsLoneSurrogates) {
        // Half a pair cannot be encoded; the codecs would drop it or the character
        // around it. It is written as U+FFFD instead.
        QChar *units = m_pending.data();
        for (qsizetype i = 0; i < n; ++i) {
            if (units[i].isHighSurrogate() && i + 1 < n && units[i + 1].isLowSurrogate())
                ++i;
            else if (units[i].isSurrogate())
                units[i] = QChar(QChar::ReplacementCharacter);
        }
    }
    if (m_shiftEncoder) {
        encodeShifted(n, last);
    } else if (n > 0) {
        // Made at the first text: a part that only copies bytes needs none.
        if (!m_encoder)
            m_encoder.reset(m_codec->makeEncoder(QTextCodec::IgnoreHeader));
        const QByteArray bytes = m_encoder->fromUnicode(m_pending.constData(), int(n));
        put(bytes.constData(), bytes.size());
    }
    m_pending.remove(0, n);
}

// Through ICU, flushed at the part's end: back to the initial state.
void PartWriter::encodeShifted(qsizetype n, bool last)
{
    UConverter *converter = m_shiftEncoder.get();
    const UChar *source = reinterpret_cast<const UChar *>(m_pending.constData());
    const UChar *const end = source + n;
    char buffer[4096];
    for (;;) {
        char *target = buffer;
        UErrorCode error = U_ZERO_ERROR;
        ucnv_fromUnicode(converter, &target, buffer + sizeof buffer, &source, end, nullptr, last, &error);
        put(buffer, target - buffer);
        if (error != U_BUFFER_OVERFLOW_ERROR)
            break;
    }
    if (last && ucnv_getType(converter) == UCNV_HZ)
        closeHzShift();
}

// HZ's converter stays in GB mode when flushed; what it writes before one more
// ASCII character tells.
void PartWriter::closeHzShift()
{
    char scratch[8];
    char *target = scratch;
    const UChar a = u'a';
    const UChar *source = &a;
    UErrorCode error = U_ZERO_ERROR;
    ucnv_fromUnicode(m_shiftEncoder.get(), &target, scratch + sizeof scratch, &source, source + 1, nullptr, true,
                     &error);
    if (target - scratch > 1 && scratch[0] == '~' && scratch[1] == '}')
        put("~}", 2);
}

void PartWriter::put(const char *bytes, qsizetype n)
{
    if (m_failed || n <= 0)
        return;
    m_bytes += n;
    if (m_tap)
        m_tap->take(QByteArrayView(bytes, n));
    if (m_measure) {
        if (m_keep)
            m_kept.append(bytes, n);
        return;
    }
    if (m_output.size() + n > OutputBytes || n >= DirectBytes)
        flushOutput();
    if (n >= DirectBytes) {
        if (!m_failed && !m_file->write(bytes, n))
            m_failed = true;
        return;
    }
    m_output.append(bytes, n);
}

void PartWriter::flushOutput()
{
    // Emptied in place, the buffer keeps its room; one never filled is left
    // alone (resizing a null array allocates).
    if (m_output.isEmpty())
        return;
    if (!m_failed && !m_file->write(m_output.constData(), m_output.size()))
        m_failed = true;
    m_output.resize(0);
}

int PartWriter::close()
{
    if (!isOpen())
        return m_failed ? -1 : 0;
    encodePending(true);
    if (m_measure) {
        m_measuring = false;
        m_encoder.reset();
        m_shiftEncoder.reset();
        return 0;
    }
    flushOutput();
    if (!m_file->close())
        m_failed = true;
    m_encoder.reset();
    m_shiftEncoder.reset();
    return m_failed ? -1 : 0;
}

void PartWriter::noteText(QStringView text, bool body)
{
    m_chars += text.size();
    if (!body || !m_notingBody || m_lineDone)
        return;
    // Only the first line is kept, and only its start: a part without a line
    // break may be gigabytes long.
    const qsizetype room = PartFigures::FirstLineUnits - m_firstLine.size();
    const qsizetype limit = qMin(text.size(), room + 1);
    qsizetype end = 0;
    while (end < limit && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
        ++end;
    if (end > room) {
        qsizetype keep = room;
        // Never half a pair.
        if (keep > 0 && text.at(keep - 1).isHighSurrogate())
            --keep;
        m_firstLine.append(text.left(keep));
        m_longerLine = true;
        m_lineDone = true;
    } else {
        m_firstLine.append(text.left(end));
        m_lineDone = end < text.size();
    }
}

PartFigures PartWriter::figures() const
{
    PartFigures figures;
    figures.chars = m_chars;
    figures.bytes = m_bytes;
    figures.firstLine = m_firstLine;
    figures.longerLine = m_longerLine;
    return figures;
}
