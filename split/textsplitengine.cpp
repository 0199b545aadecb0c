#include "split/textsplitengine.h"

#include "settings/splitchoices.h"
#include "split/partwriter.h"
#include "split/splitpaths.h"
#include "split/splitreport.h"
#include "split/splittexts.h"
#include "split/splitways.h"
#include "tasks/inputfiles.h"
#include "tasks/logitems.h"
#include "tasks/xtask.h"
#include "textio/codeclookup.h"
#include "textio/icuconverter.h"
#include "textio/textdecode.h"
#include "textio/textcharset.h"
#include "textio/textencoding.h"
#include "textio/unicodeform.h"
#include "textio/utf8check.h"

#include <QDir>
#include <QFileInfo>
#include <QTextCodec>

#include <cerrno>
#include <limits>

using logitems::quoted;

TextSplitEngine::TextSplitEngine(SplitReport *report) : m_report(report) {}

TextSplitEngine::~TextSplitEngine() = default;

int TextSplitEngine::fail(const QString &failure, const QString &why, const QString &file)
{
    code = -1;
    message = failure;
    reason = why;
    QStringList items{ quoted(failure), quoted(file.isEmpty() ? settings.File : file) };
    if (!why.isEmpty())
        items << logitems::reasonLabel() << quoted(why);
    logitems::failure(items);
    return -1;
}

void TextSplitEngine::logHeading(const QString &heading)
{
    logitems::info({ heading, quoted(settings.File) });
}

int TextSplitEngine::prepare()
{
    // Checked before anything is created, and by type only: opening a FIFO
    // without a writer would block for ever.
    if (isNonRegularFile(settings.File))
        return fail(splittexts::notRegularSource());
    // A name the user typed wrong is refused before anything is created.
    if (!chosenEncoding.isEmpty() && !codecForReading(chosenEncoding))
        return fail(unknownEncodingText(chosenEncoding));

    const QString &dir = settings.Path;
    if (dir.isEmpty())
        return fail(splittexts::cannotCreateDir(), QString(), dir);
    // A preview leaves the disk as it was: the folder is only named.
    if (options.measureOnly)
        return prepareText();
    // Folders made here are removed again if the split ends before its first part.
    m_createdDirs.clear();
    QString missing = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    while (!QFileInfo::exists(missing)) {
        m_createdDirs.append(missing);
        const QString parent = QFileInfo(missing).path();
        if (parent == missing)
            break;
        missing = parent;
    }
    errno = 0;
    if (!m_createdDirs.isEmpty() && !QDir().mkpath(dir)) {
        // mkpath returns as soon as a mkdir fails, its errno still set.
        const QString why = errno != 0 ? qt_error_string(errno) : QString();
        m_createdDirs.clear();
        return fail(splittexts::cannotCreateDir(), why, dir);
    }
    m_partOpened = false;
    if (prepareText() != 0) {
        removeCreatedDirs();
        return -1;
    }
    return 0;
}

void TextSplitEngine::removeCreatedDirs()
{
    // Deepest first; a folder someone else has put a file into meanwhile stays.
    for (const QString &created : std::as_const(m_createdDirs))
        QDir().rmdir(created);
    m_createdDirs.clear();
}

int TextSplitEngine::prepareText()
{
    input.setFileName(settings.File);
    if (!input.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fail(splittexts::cannotOpenSource(), input.errorString());
    const QFileInfo found(settings.File);
    m_inputSize = found.size();
    m_inputModified = found.lastModified();

    // Detection looks at the head only; the text is decoded as the parts need it.
    const QByteArray head = input.read(TextCharset::SampleBytes);
    if (head.isEmpty())
        return fail(splittexts::sourceEmpty(), input.error() != QFileDevice::NoError ? input.errorString() : QString());

    if (detectEncoding(head, chosenEncoding, &encoding) < 0)
        return fail(splittexts::unknownEncoding());
    m_codec = encoding.codec;
    if (!m_codec)
        return fail(splittexts::cannotDecode());
    // A byte-order mark and nothing after it: no text, as in an empty file.
    if (encoding.markBytes > 0 && head.size() == encoding.markBytes)
        return fail(splittexts::sourceEmpty());
    logitems::info({ splittexts::logInputEncoding(), encoding.label(), quoted(settings.File) });
    m_writer = codecForWriting(m_codec, head);

    position = 0;
    length = -1;
    // Way 1 reads the input twice: once to count, once to cut.
    m_readBefore = 0;
    m_readTotal = input.size() * (settings.SplitWay == SplitByPartNum ? 2 : 1);
    if (startText() != 0)
        return fail(splittexts::readFailed());
    if (atTextEnd(0)) {
        if (stopRequested)
            return 0; // the way's part loop ends at once
        return fail(m_window.failed() ? splittexts::readFailed() : splittexts::decodeFailed());
    }
    return 0;
}

int TextSplitEngine::startText()
{
    m_window.stop(); // the input is a reading thread's while it runs
    if (!input.seek(0))
        return -1;
    // Parts are the input's own bytes; only a shift-state encoding's text is
    // encoded again, so that every part starts and ends in the initial state.
    const int ahead = readAhead != ReadAheadByEncoding             ? readAhead
                      : unicodeFormOf(m_codec) == UnicodeForm::None ? DefaultReadAhead
                                                                    : 0;
    m_window.start(&input, m_codec, chunkBytes, !isStatefulEncoding(m_codec), ahead);
    position = 0;
    m_taken = 0;
    replaced = 0;
    return 0;
}

qint64 TextSplitEngine::countText()
{
    m_window.stop();
    if (!input.seek(0))
        return -1;
    ChunkDecoder decoder(m_codec, &input, chunkBytes);
    // Well-formed UTF-8 is counted from its bytes, several times faster than
    // decoding it; anything else is decoded and its text counted.
    decoder.setUtf8CheckedOnly(true);
    QString piece;
    qint64 total = 0;
    for (;;) {
        if (stopRequested)
            return -1;
        piece.resize(0);
        const qsizetype units = decoder.next(&piece);
        reportRead(input.pos());
        if (units < 0)
            break;
        total += decoder.pieceIsUtf8() ? utf16UnitsOfUtf8(decoder.pieceBytes()) : units;
    }
    if (decoder.failed())
        return -1;
    m_readBefore = input.size();
    if (startText() != 0)
        return -1;
    return total;
}

// The input's size or time moved since prepare(): its parts would not be the
// pieces of one text.
bool TextSplitEngine::inputChanged()
{
    const QFileInfo now(settings.File);
    return now.size() != m_inputSize || now.lastModified() != m_inputModified;
}

// Every read of the parts' pass comes through here, so this is where a stop
// is noticed, at most one chunk after it was asked for: the text then ends
// here for the part being written, and the part loop makes no more.
bool TextSplitEngine::fetch()
{
    flushTaken();
    m_window.release(position - m_keepBack);
    if (stopRequested) {
        // Whether more text would have followed is not known: the open part
        // may be short of its end.
        if (!m_window.atInputEnd())
            m_partCut = true;
        return false;
    }
    const bool grown = m_window.more();
    reportRead(m_window.bytesRead());
    return grown;
}

void TextSplitEngine::reportRead(qint64 inputPos)
{
    if (m_report)
        m_report->bytesRead(m_readBefore + inputPos, m_readTotal);
}

bool TextSplitEngine::atTextEnd(qint64 pos)
{
    while (pos >= m_window.end()) {
        if (!fetch())
            return true;
    }
    return false;
}

void TextSplitEngine::take(qint64 to)
{
    m_taken = qMax(m_taken, to);
}

void TextSplitEngine::flushTaken()
{
    if (m_taken <= position)
        return;
    if (m_part)
        m_window.write(*m_part, position, m_taken);
    position = m_taken;
}

void TextSplitEngine::takeRest()
{
    do
        take(m_window.end());
    while (!atTextEnd(m_window.end()));
    flushTaken();
}

int TextSplitEngine::openPart(qint64 n)
{
    m_part.reset();
    m_partCut = false; // from here on, a refused read cuts this part (its title too)
    const bool titled = options.nameFromMatch
                        && (settings.SplitWay == SplitBySeparateString || settings.SplitWay == SplitBySeparateRegex);
    if (n == 1)
        m_partPaths = PartPaths(settings.Path, settings.File);
    partPath = titled ? joinPath(settings.Path, partFileName(settings.File, n, titleOfPart(n))) : m_partPaths.path(n);
    m_partNumber = n;
    m_part = std::make_unique<PartWriter>(partPath, m_writer, options.measureOnly);
    if (!m_part->open())
        return fail(splittexts::cannotCreatePart(), m_part->errorString(), partPath);
    if (!options.measureOnly)
        m_partOpened = true;
    if (logitems::enabled())
        logitems::info({ options.measureOnly ? splittexts::logPartPreviewed() : splittexts::logPartStarted(),
                         quoted(partPath) });
    if (m_report)
        m_report->partStarted(settings.File, partPath);
    return 0;
}

// The text that names part n, read ahead in the window without taking it: the
// part's first line that holds more than white space. With the separator in the
// lower part, that is the line its match begins ("第3章 重逢").
QString TextSplitEngine::titleOfPart(qint64 n)
{
    const qint64 separator = n == 1                                         ? 0
                             : settings.SplitWay == SplitBySeparateString ? settings.SeparateString.size()
                                                                          : lastMatchLength;
    // Past a dropped separator; white space and empty lines before the line are skipped.
    qint64 i = position + (settings.SeparateStringPlace == SeparatorDropped ? separator : 0);
    if (n == 1 && m_headerUnits > 0)
        i += m_headerUnits; // the header names no part
    const qint64 limit = i + MaxTitleScan;
    while (i < limit && !atTextEnd(i) && m_window.at(i).isSpace())
        ++i;
    qint64 end = i;
    while (end < i + PartTitleUnits + 1 && !atTextEnd(end) && m_window.at(end) != QLatin1Char('\n')
           && m_window.at(end) != QLatin1Char('\r'))
        ++end;
    if (end <= i)
        return QString();
    // Only the part's own text names it: the next part's separator or match,
    // where the part ends before it, is not its title.
    const qint64 searchFrom = position + (n == 1 ? qMax<qint64>(m_headerUnits, 0)
                                                 : settings.SeparateStringPlace == SeparatorInUpperPart ? 0
                                                                                                        : separator);
    end = qMin(end, ownTextEnd(searchFrom, end));
    return end > i ? partTitle(m_window.view(i, end)) : QString();
}

// Where the part whose search for its end starts at `from` ends, when that is
// before `limit`; else limit. Looks ahead in the window without taking text.
qint64 TextSplitEngine::ownTextEnd(qint64 from, qint64 limit)
{
    const bool upper = settings.SeparateStringPlace == SeparatorInUpperPart;
    if (settings.SplitWay == SplitBySeparateString) {
        const QString &separator = settings.SeparateString;
        const qint64 searchEnd = limit + separator.size() - 1;
        atTextEnd(searchEnd - 1);
        const qint64 to = qMin(searchEnd, m_window.end());
        if (to <= from)
            return limit;
        const qint64 k = m_window.view(from, to).indexOf(separator);
        if (k < 0)
            return limit;
        return qMin(limit, from + k + (upper ? separator.size() : 0));
    }
    if (!m_expression)
        return limit;
    qint64 at = -1;
    qint64 matched = 0;
    if (!peekMatch(from, limit, &at, &matched))
        return limit;
    // An empty match where the search starts cuts nothing: the part's search looks on.
    if (matched == 0 && at == from) {
        qint64 next = from + 1;
        if (!atTextEnd(next) && m_window.at(from).isHighSurrogate() && m_window.at(next).isLowSurrogate())
            ++next;
        if (!peekMatch(next, limit, &at, &matched))
            return limit;
    }
    return qMin(limit, at + (upper ? matched : 0));
}

// The leftmost match at or after `from` when it starts before `limit`: a few
// characters past limit are searched, more while a match there is undecided,
// up to MaxTitleScan; one still undecided counts as found, so that a title
// never takes text that may be the next part's.
bool TextSplitEngine::peekMatch(qint64 from, qint64 limit, qint64 *at, qint64 *matched)
{
    if (atTextEnd(from))
        return false;
    for (qint64 ahead = 64;; ahead *= 4) {
        const qint64 want = limit + ahead;
        atTextEnd(want - 1);
        const qint64 begin = m_window.begin();
        const qint64 end = qMin(m_window.end(), want);
        const bool textEnd = m_window.atInputEnd() && end == m_window.end();
        qsizetype start = 0;
        qsizetype length = 0;
        const RegexSearch::Result result = m_expression->findIn(
            m_window.view(begin, end), qsizetype(from - begin), qsizetype(from - begin), begin == 0, textEnd,
            &start, &length);
        if (result != RegexSearch::Found && result != RegexSearch::Partial)
            return false;
        *at = begin + start;
        *matched = length;
        if (*at >= limit)
            return false;
        if (result == RegexSearch::Found || textEnd || ahead >= MaxTitleScan)
            return true;
    }
}

void TextSplitEngine::closePart()
{
    PartFigures figures;
    const bool cut = m_part && m_partCut;
    if (m_part) {
        if (m_part->close() != 0 && code == 0)
            fail(splittexts::cannotWritePart(), m_part->errorString(), partPath);
        if (m_part->measures())
            figures = m_part->figures();
        else if (code == 0)
            figures.bytes = m_part->byteCount(); // its listing needs no stat of the file
        m_part.reset();
    }
    if (m_window.failed() && code == 0)
        fail(splittexts::readFailed());
    if (cut) {
        removeCutPart();
        return;
    }
    // A part that failed has its failure's line, and is no finished part.
    if (!options.measureOnly && code == 0 && logitems::enabled())
        logitems::info({ splittexts::logPartFinished(), quoted(partPath) });
    if (m_report)
        m_report->partFinished(settings.File, partPath, code, message, figures);
}

// A part that a stop or a failure cut short is no part of the input as the way
// defines it: its file goes, and the parts before it stay whole. Removing one
// file keeps the stop as quick as it was.
void TextSplitEngine::removeCutPart()
{
    m_partCut = false;
    if (!options.measureOnly) {
        QFile::remove(partPath);
        logitems::info({ splittexts::logPartRemoved(), quoted(partPath) });
    }
    if (!m_report)
        return;
    if (code == 0)
        m_report->partFinished(settings.File, partPath, XTask::StoppedCode, splittexts::partRemoved(), PartFigures());
    else
        m_report->partFinished(settings.File, partPath, code, message, PartFigures());
}

int TextSplitEngine::finish()
{
    if (stopRequested)
        logitems::info({ splittexts::logStopped(), quoted(settings.File) });
    // Parts that may hold garbled text are never written in silence.
    replaced = m_window.replaced();
    if (replaced > 0)
        logitems::info({ replacedText(replaced), quoted(settings.File) });
    m_part.reset();
    if (!m_partOpened)
        removeCreatedDirs();
    m_window.stop();
    input.close();
    return 0;
}

void TextSplitEngine::writeText(QStringView part)
{
    if (!m_part)
        return;
    if (m_part->measures())
        m_part->noteText(part, false);
    m_part->write(part);
}

// Text of the input already cut (a separator that begins its part): its own bytes.
void TextSplitEngine::writeInput(qint64 from, qint64 to)
{
    if (m_part && from < to && !atTextEnd(to - 1))
        m_window.write(*m_part, from, to);
}

void TextSplitEngine::writeHead()
{
    if (settings.PartHeadAddText)
        writeText(settings.PartHeadText);
    if (m_headerUnits <= 0)
        return;
    // The first part holds the header as its own text; the way counts from after it.
    if (m_partNumber == 1) {
        m_taken = position;
        take(m_headerUnits);
        if (m_part)
            m_part->setNotingBody(false);
        flushTaken();
        if (m_part)
            m_part->setNotingBody(true);
        return;
    }
    if (!m_part)
        return;
    if (m_part->measures())
        m_part->noteText(m_headerText, false);
    if (m_part->copiesBytes())
        m_part->writeBytes(m_headerBytes);
    else
        m_part->write(m_headerText);
}

// Finds the first repeatHeaderLines lines at the text's start, keeping them in
// the window (nothing is taken yet), and keeps their text and bytes.
int TextSplitEngine::readHeader()
{
    m_headerUnits = 0;
    if (options.repeatHeaderLines <= 0)
        return 0;
    qint64 end = 0;
    for (int line = 0; line < options.repeatHeaderLines; ++line) {
        qint64 lineEnd = -1;
        qint64 i = end;
        while (lineEnd < 0 && !atTextEnd(i)) {
            const qint64 windowEnd = m_window.end();
            const qint64 found = m_window.findTerminator(i, windowEnd);
            if (found < 0) {
                i = windowEnd;
                if (i > MaxHeaderUnits)
                    return fail(splittexts::headerTooLong());
                continue;
            }
            lineEnd = found;
            if (m_window.at(lineEnd) == QLatin1Char('\r') && !atTextEnd(lineEnd + 1)
                && m_window.at(lineEnd + 1) == QLatin1Char('\n'))
                ++lineEnd;
        }
        if (lineEnd < 0) {
            end = m_window.end(); // the text ends within the header
            break;
        }
        end = lineEnd + 1;
    }
    if (end > MaxHeaderUnits)
        return fail(splittexts::headerTooLong());
    m_headerUnits = end;
    m_headerText = m_window.view(0, end).toString();
    // The bytes the window would write for the header into a part.
    PartWriter capture(QString(), m_writer, true);
    capture.keepBytes();
    capture.open();
    m_window.write(capture, 0, end);
    capture.close();
    m_headerBytes = capture.bytes();
    return 0;
}

int TextSplitEngine::runParts(const BodyWriter &writeBody)
{
    if (m_headerUnits < 0 && readHeader() != 0)
        return -1;
    for (qint64 n = 1; !stopRequested; ++n) {
        m_taken = position;
        if (atTextEnd(position))
            break;
        // More text than the counting pass found.
        if (length >= 0 && position >= length)
            return fail(splittexts::sourceChanged());
        if (openPart(n) != 0) {
            closePart();
            return -1;
        }
        if (writeBody(n) >= 0 && settings.PartTailAddText)
            writeText(settings.PartTailText);
        closePart();
        if (code != 0)
            return -1;
    }
    if (m_window.failed())
        return fail(splittexts::readFailed());
    if (!stopRequested && ((length >= 0 && position != length) || inputChanged()))
        return fail(splittexts::sourceChanged());
    return 0;
}

int TextSplitEngine::splitByPartNum()
{
    logHeading(splittexts::logByPartNum());
    // The part's size needs the text's length: a decoding pass that keeps nothing.
    length = countText();
    if (length < 0)
        return stopRequested ? 0 : fail(splittexts::readFailed());
    // With a repeated header the parts share the text after it.
    if (readHeader() != 0)
        return -1;
    const qint64 amount = ceilDiv(length - m_headerUnits, settings.PartNum);
    const bool extend = settings.PartExpandLineEnd;
    return runParts([&](qint64 n) { return writeChars(amount, n, extend); });
}

int TextSplitEngine::splitByPartSize()
{
    logHeading(splittexts::logByPartSize());
    const qint64 amount = parseSizeText(settings.PartSize);
    if (amount < 1)
        return fail(splittexts::badPartSize());
    const bool extend = settings.PartExpandLineEnd;
    return runParts([&](qint64 n) { return writeChars(amount, n, extend); });
}

int TextSplitEngine::splitByPartLine()
{
    logHeading(splittexts::logByPartLine());
    const qint64 lines = settings.PartLine;
    if (lines < 1)
        return fail(splittexts::badPartLine());
    const bool ignoreEmpty = settings.IgnoreEmptyLine;
    return runParts([&](qint64 n) { return writeLines(lines, n, ignoreEmpty); });
}

int TextSplitEngine::splitBySeparateString()
{
    logHeading(splittexts::logBySeparateString());
    const QString separator = settings.SeparateString;
    const int place = settings.SeparateStringPlace;
    if (separator.isEmpty())
        return fail(splittexts::emptySeparator());
    if (!isSeparatorPlace(place))
        return fail(splittexts::badSeparatorPlace());
    return runParts([&](qint64 n) { return writeToSeparator(separator, n, place); });
}

int TextSplitEngine::splitBySeparateRegex()
{
    logHeading(splittexts::logBySeparateRegex());
    const QString pattern = settings.SeparateRegex;
    const int place = settings.SeparateStringPlace;
    if (pattern.isEmpty())
        return fail(splittexts::emptyRegex());
    if (!isSeparatorPlace(place))
        return fail(splittexts::badSeparatorPlace());
    RegexSearch expression;
    if (expression.compile(pattern) != 0) {
        fail(splittexts::badRegex(), splittexts::regexReason(expression.errorText(), expression.errorOffset()));
        logitems::info({ splittexts::logRegex(), quoted(pattern), splittexts::logError(),
                         quoted(expression.errorText()), splittexts::logErrorOffset(),
                         QString::number(expression.errorOffset()) });
        return -1;
    }
    m_keepBack = qMax<qint64>(m_keepBack, expression.contextUnits());
    expression.setStopFlag(&stopRequested);
    m_expression = &expression;
    const int result = runParts([&](qint64 n) { return writeToMatch(expression, n, place); });
    m_expression = nullptr;
    return result;
}

// The first line terminator at or after `from` as findLineEnd() finds it in the
// whole text, or -1. Text that the scan passes belongs to the open part.
qint64 TextSplitEngine::scanLineEnd(qint64 from)
{
    qint64 i = from;
    for (;;) {
        const qint64 end = m_window.end();
        if (i < end) {
            const qint64 at = m_window.findTerminator(i, end);
            if (at >= 0) {
                if (m_window.at(at) == QLatin1Char('\n'))
                    return at;
                // A carriage return: one terminator with a line feed right after it.
                take(at);
                if (atTextEnd(at + 1))
                    return at;
                return m_window.at(at + 1) == QLatin1Char('\n') ? at + 1 : at;
            }
            i = end;
        }
        take(end);
        if (atTextEnd(end))
            return -1;
    }
}

// As findNextLineStart(): past the rest of the line and its run of terminators.
qint64 TextSplitEngine::scanNextLineStart(qint64 from)
{
    if (atTextEnd(from))
        return -1;
    qint64 i = from;
    for (;;) {
        const qint64 end = m_window.end();
        const qint64 at = m_window.findTerminator(i, end);
        if (at >= 0) {
            i = at;
            break;
        }
        take(end);
        if (atTextEnd(end))
            return -1;
        i = end;
    }
    for (;;) {
        const qint64 end = m_window.end();
        while (i < end && (m_window.at(i) == QLatin1Char('\n') || m_window.at(i) == QLatin1Char('\r')))
            ++i;
        if (i < end)
            return i;
        take(end);
        if (atTextEnd(end))
            return -1;
    }
}

qint64 TextSplitEngine::writeChars(qint64 amount, qint64 n, bool extend)
{
    Q_UNUSED(n);
    writeHead();
    const qint64 start = position;
    m_taken = position;
    const qint64 target = amount > std::numeric_limits<qint64>::max() - position
        ? std::numeric_limits<qint64>::max()
        : position + amount;
    while (m_taken < target && !atTextEnd(m_taken))
        take(qMin(target, m_window.end()));
    if (extend && !atTextEnd(m_taken)) {
        // The part ends at a line end: nothing to add when its last character
        // ends a line, the line feed of a CR LF that the cut splits, else the
        // rest of the line through its terminator.
        const QChar last = m_window.at(m_taken - 1);
        if (last == QLatin1Char('\r')) {
            if (m_window.at(m_taken) == QLatin1Char('\n'))
                take(m_taken + 1);
        } else if (last != QLatin1Char('\n')) {
            const qint64 end = scanLineEnd(m_taken);
            if (end < 0)
                takeRest();
            else
                take(end + 1);
        }
    }
    // Never between the halves of a pair: the part takes the whole character.
    if (m_taken > start && !atTextEnd(m_taken) && m_window.at(m_taken - 1).isHighSurrogate()
        && m_window.at(m_taken).isLowSurrogate())
        take(m_taken + 1);
    flushTaken();
    return position - start;
}

qint64 TextSplitEngine::writeLines(qint64 lines, qint64 n, bool ignoreEmpty)
{
    Q_UNUSED(n);
    writeHead();
    const qint64 start = position;
    m_taken = position;
    for (qint64 left = lines; left > 0; --left) {
        // Many lines to go: whole blocks of them at a time, where the text
        // allows (a block holds at most sixteen).
        if (left > LinesInABlock)
            take(m_window.skipLineEnds(m_taken, m_window.end(), &left, ignoreEmpty));
        // With ignoreEmpty a line is its text, its terminator and every empty
        // line after it.
        const qint64 next = ignoreEmpty ? scanNextLineStart(m_taken) : scanLineEnd(m_taken);
        if (next < 0) {
            takeRest();
            break;
        }
        take(ignoreEmpty ? next : next + 1);
    }
    flushTaken();
    return position - start;
}

qint64 TextSplitEngine::writeToSeparator(const QString &separator, qint64 n, int place)
{
    writeHead();
    const qint64 start = position;
    // The part before ended right before its separator (in the lower part or dropped).
    if (n > 1 && place != SeparatorInUpperPart) {
        if (place == SeparatorInLowerPart)
            writeInput(position, position + separator.size());
        position += separator.size();
    }
    m_taken = position;
    const qsizetype size = separator.size();
    qint64 at = -1;
    qint64 i = position;
    for (;;) {
        const qint64 end = m_window.end();
        if (end - i >= size) {
            const qsizetype k = m_window.view(i, end).indexOf(separator);
            if (k >= 0) {
                at = i + k;
                break;
            }
            // A separator may still start in its last size - 1 characters.
            i = end - size + 1;
        }
        take(i);
        if (atTextEnd(end))
            break;
    }
    if (at < 0)
        takeRest();
    else
        take(place == SeparatorInUpperPart ? at + size : at);
    flushTaken();
    return position - start;
}

// The leftmost match at or after `from` in the whole text, searched a window at
// a time. Text before a window's end that no match can start in belongs to the
// open part and is released: only the earliest start of a match that the
// window's end cuts is held, with the look-behind before it. Such a match grows
// the window to more than twice what the search saw past its start, so that a
// long match is scanned a few times in all, not once per piece read, up to
// options.maxMatch characters: past it, Error with m_longMatchAt set.
RegexSearch::Result TextSplitEngine::searchMatch(RegexSearch &expression, qint64 from, qint64 *at,
                                                 qint64 *matched)
{
    qint64 searchFrom = from;
    qint64 seen = 0; // text past searchFrom that the last search saw without an answer
    const qint64 maxMatch = qMax<qint64>(options.maxMatch, 1);
    for (;;) {
        const bool textEnd = m_window.atInputEnd();
        const qint64 begin = m_window.begin();
        qint64 end = m_window.end();
        // A high surrogate at the end waits for its low half: the expression
        // would take it for invalid text.
        if (!textEnd && end > begin && m_window.at(end - 1).isHighSurrogate())
            --end;
        // Never more than a match may span: past it the search fails below.
        if (!textEnd && end - searchFrom <= qMin(2 * seen, maxMatch)) {
            if (!fetch() && stopRequested)
                return RegexSearch::Stopped;
            continue;
        }
        qsizetype start = 0;
        qsizetype length = 0;
        expression.reachText(end);
        const qint64 handed = expression.searchedUnits();
        const RegexSearch::Result result =
            expression.findIn(m_window.view(begin, end), qsizetype(searchFrom - begin), qsizetype(from - begin),
                              begin == 0, textEnd, &start, &length);
        searchedUnits += expression.searchedUnits() - handed;
        qint64 next = searchFrom;
        switch (result) {
        case RegexSearch::Found:
            *at = begin + start;
            *matched = length;
            // The same limit whether or not the window held the whole match.
            if (length > maxMatch) {
                m_longMatchAt = *at;
                return RegexSearch::Error;
            }
            return result;
        case RegexSearch::Error:
        case RegexSearch::Stopped:
            return result;
        case RegexSearch::NoMatch:
            if (textEnd)
                return result;
            next = end;
            seen = 0;
            break;
        case RegexSearch::Partial:
            next = begin + start;
            seen = end - next;
            // A match that may begin here could span more than is held for
            // one: the split cannot tell where the part ends.
            if (seen > maxMatch) {
                m_longMatchAt = next;
                return RegexSearch::Error;
            }
            break;
        }
        // "\G" holds at `from` only: while a look-behind could still reach it
        // from the next start, the search stays there.
        if (expression.usesSearchStart() && next > from && next - from < expression.contextUnits()) {
            seen = end - from;
            next = from;
        }
        searchFrom = next;
        take(searchFrom);
        if (!fetch() && stopRequested)
            return RegexSearch::NoMatch;
    }
}

qint64 TextSplitEngine::writeToMatch(RegexSearch &expression, qint64 n, int place)
{
    writeHead();
    const qint64 start = position;
    if (n > 1 && place != SeparatorInUpperPart) {
        if (place == SeparatorInLowerPart)
            writeInput(position, position + lastMatchLength);
        position += lastMatchLength;
    }
    m_taken = position;
    qint64 at = -1;
    qint64 matched = 0;
    // The search may move position on as it reads: the cut is where it began.
    const qint64 cut = position;
    RegexSearch::Result result = searchMatch(expression, cut, &at, &matched);
    // An empty match at the cut would cut nothing: look again one character on.
    if (result == RegexSearch::Found && matched == 0 && at == cut) {
        if (atTextEnd(cut)) {
            result = RegexSearch::NoMatch;
        } else {
            qint64 next = cut + 1;
            if (!atTextEnd(next) && m_window.at(cut).isHighSurrogate() && m_window.at(next).isLowSurrogate())
                ++next;
            result = searchMatch(expression, next, &at, &matched);
        }
    }
    // A stop during the search ends the part with the text taken so far, short of its end.
    if (result == RegexSearch::Stopped) {
        m_partCut = true;
        flushTaken();
        return position - start;
    }
    if (result == RegexSearch::Error && m_longMatchAt >= 0) {
        m_taken = position;
        m_partCut = true;
        fail(splittexts::matchTooLong(settings.SeparateRegex, m_longMatchAt, options.maxMatch));
        logitems::info({ splittexts::logRegex(), quoted(settings.SeparateRegex), splittexts::logLongMatchAt(),
                         QString::number(m_longMatchAt) });
        return -1;
    }
    if (result == RegexSearch::Error) {
        m_taken = position;
        fail(splittexts::runawayRegex(), expression.errorText());
        logitems::info({ splittexts::logRegex(), quoted(settings.SeparateRegex),
                         splittexts::logError(), quoted(expression.errorText()) });
        return -1;
    }
    if (result == RegexSearch::NoMatch) {
        takeRest();
    } else {
        // The next part starts with the match's own bytes (in the lower part) or after
        // them: only its length is kept, not a copy of a possibly long text.
        lastMatchLength = matched;
        take(place == SeparatorInUpperPart ? at + matched : at);
    }
    flushTaken();
    return position - start;
}
