// The size text: never negative, never a wrapped-round size, never read from a
// text with a sign. Half the inputs are free text; the other half a number and
// a unit whose value is known, or that is no unit and refused.
#include "fuzzcommon.h"

#include "split/splitways.h"

#include <limits>

namespace {
const char *const Units[] = {"", "K", "KB", "KiB", "M", "MB", "MiB", "G", "GB", "GiB", "B", "iB", "T"};
const int Shifts[] = {0, 10, 10, 10, 20, 20, 20, 30, 30, 30, 0, -1, -1}; // -1: refused
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input input(data, size);
    if (input.byte() & 1) {
        const QString text = QString::fromUtf8(input.rest());
        const qint64 size = parseSizeText(text);
        FUZZ_CHECK(size >= 0, "a size is never negative");
        FUZZ_CHECK(size == 0 || !(text.contains(QLatin1Char('-')) || text.contains(QLatin1Char('+'))),
                   "a sign is refused");
        return 0;
    }
    quint64 number = 0;
    for (int i = 0; i < 8; ++i)
        number = number << 8 | input.byte();
    number >>= input.byte() % 64; // small numbers as often as large ones
    const uint8_t choice = input.byte();
    const int unit = choice % (sizeof(Units) / sizeof(Units[0]));
    QString text = QString::number(number) + QString(QLatin1Char(' ')).repeated((choice >> 4) % 3)
        + QString::fromLatin1(Units[unit]);
    if (choice & 0x80)
        text = text.toLower();
    qint64 expected = 0;
    if (Shifts[unit] >= 0) {
        const unsigned __int128 value = static_cast<unsigned __int128>(number) << Shifts[unit];
        expected = value > std::numeric_limits<qint64>::max() ? 0 : qint64(value);
    }
    FUZZ_CHECK(parseSizeText(text) == expected, "number times its unit, or 0 when refused or too large");
    return 0;
}
