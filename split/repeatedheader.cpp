#include "split/repeatedheader.h"

#include "split/partwriter.h"
#include "split/recordscan.h"
#include "split/splitsource.h"
#include "split/splittexts.h"

namespace {
// Past the line that starts at `from`, its terminator included; -1 when the
// text ends first, -2 when the line is too long to repeat.
qint64 pastLine(SplitSource &source, qint64 from)
{
    const DecodedWindow &text = source.text();
    qint64 i = from;
    while (source.has(i)) {
        const qint64 found = text.findTerminator(i, text.end());
        if (found < 0) {
            i = text.end();
            if (i > RepeatedHeader::MaxUnits)
                return -2;
            continue;
        }
        if (text.at(found) == QLatin1Char('\r') && source.has(found + 1) && text.at(found + 1) == QLatin1Char('\n'))
            return found + 2;
        return found + 1;
    }
    return -1;
}

// Past the first `lines` lines; the text's end when it ends first, -2 when a
// line is too long to repeat.
qint64 pastLines(SplitSource &source, int lines)
{
    qint64 end = 0;
    for (int line = 0; line < lines; ++line) {
        const qint64 next = pastLine(source, end);
        if (next == -2)
            return -2;
        if (next < 0)
            return source.text().end(); // the text ends within the header
        end = next;
    }
    return end;
}

// Past the first `records` CSV records; the text's end when it ends first,
// -2 when they are too long to repeat.
qint64 pastRecords(SplitSource &source, int records, QChar delimiter)
{
    RecordScan scan(delimiter);
    for (int record = 0; record < records;) {
        const RecordStep step = scan.next(source.text());
        if (step.kind == RecordStep::Found)
            ++record;
        else if (step.kind == RecordStep::TextEnd)
            return source.text().end();
        else if (step.at > RepeatedHeader::MaxUnits)
            return -2;
        else if (!source.more() && !source.atInputEnd())
            return source.text().end(); // a stop
    }
    return scan.at();
}

// The bytes a part gets for the range: the same steps as a part's writer.
QByteArray bytesOf(SplitSource &source, qint64 end)
{
    PartWriter capture(QString(), source.writer(), true);
    capture.keepBytes();
    capture.open();
    capture.writeRange(source.range(0, end));
    capture.close();
    return capture.bytes();
}
}

Valued<RepeatedHeader> readRepeatedHeader(SplitSource &source, int lines, const QChar *records)
{
    RepeatedHeader header;
    header.units = 0;
    if (lines <= 0)
        return header;
    const qint64 end = records ? pastRecords(source, lines, *records) : pastLines(source, lines);
    if (end == -2 || end > RepeatedHeader::MaxUnits)
        return Outcome::failure(splittexts::headerTooLong());
    header.units = end;
    header.text = source.text().view(0, end).toString();
    header.bytes = bytesOf(source, end);
    return header;
}
