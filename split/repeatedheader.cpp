#include "split/repeatedheader.h"

#include "split/partwriter.h"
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

Valued<RepeatedHeader> readRepeatedHeader(SplitSource &source, int lines)
{
    RepeatedHeader header;
    header.units = 0;
    if (lines <= 0)
        return header;
    qint64 end = 0;
    for (int line = 0; line < lines; ++line) {
        const qint64 next = pastLine(source, end);
        if (next == -2)
            return Outcome::failure(splittexts::headerTooLong());
        if (next < 0) {
            end = source.text().end(); // the text ends within the header
            break;
        }
        end = next;
    }
    if (end > RepeatedHeader::MaxUnits)
        return Outcome::failure(splittexts::headerTooLong());
    header.units = end;
    header.text = source.text().view(0, end).toString();
    header.bytes = bytesOf(source, end);
    return header;
}
