// Counting the UTF-16 code units of a legacy multi-byte text: by its byte
// structure against ICU's decoding (with and without offsets), in blocks of
// 1 MiB from memory, so that only the counting is timed.
//
//   bench-mbcscount FILE [ENCODING [RUNS]]     ENCODING defaults to GB18030
//
// Prints the median MB/s of each way, by wall-clock time and by the thread's
// CPU time (steadier on a shared machine), and the code units each counted.
#include "textio/icuconverter.h"
#include "textio/mbcsstructure.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>

#include <unicode/ucnv.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
constexpr qsizetype Block = 1 << 20;

// One walker takes the blocks in order; finish() has to come after the last of them and before
// units() is read.
qint64 countByStructure(const MbcsStructure &structure, const QByteArray &bytes)
{
    MbcsWalker walker(structure);
    for (qsizetype at = 0; at < bytes.size(); at += Block)
        walker.walk(bytes.constData() + at, std::min(Block, bytes.size() - at));
    walker.finish();
    return walker.units();
}

// A single converter runs through the blocks, because ICU keeps the bytes of a character cut at
// the end of one block and completes it with the next.
qint64 countByIcu(const char *encoding, const QByteArray &bytes, bool withOffsets)
{
    UErrorCode error = U_ZERO_ERROR;
    IcuConverter converter(ucnv_open(encoding, &error));
    // Two units a byte and 16 spare: the whole output of a block has to fit, as the loop makes one
    // call per block and does not go on after an overflow.
    std::vector<UChar> units(size_t(Block) * 2 + 16);
    std::vector<int32_t> offsets(withOffsets ? units.size() : 0);
    qint64 total = 0;
    for (qsizetype at = 0; at < bytes.size(); at += Block) {
        const qsizetype size = std::min(Block, bytes.size() - at);
        const char *in = bytes.constData() + at;
        UChar *out = units.data();
        // The flush argument is true for the last block alone; before that, an incomplete
        // character at the end of the input is left waiting for more bytes.
        ucnv_toUnicode(converter.get(), &out, units.data() + units.size(), &in, in + size,
                       withOffsets ? offsets.data() : nullptr, at + size == bytes.size(), &error);
        total += out - units.data();
    }
    // The code is not reset between calls: ICU functions return at once when it already holds a
    // failure, so a failed open or block ends in -1.
    return U_SUCCESS(error) ? total : -1;
}

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Sorts its own copy, so the caller's list keeps its order. With an even number of values it takes
// the upper middle one, index 2 of 4; an empty list is not allowed.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void measure(const char *way, int runs, qsizetype bytes, const std::function<qint64()> &count)
{
    std::vector<double> wall, cpu;
    qint64 units = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = cpuSeconds();
        units = count();
        const double cpuTime = cpuSeconds() - cpuStart;
        // MB is 10^6 bytes here: 200,000,000 bytes in 0.5 s give 400.
        wall.push_back(double(bytes) / 1e6 / (double(timer.nsecsElapsed()) / 1e9));
        cpu.push_back(double(bytes) / 1e6 / cpuTime);
    }
    std::printf("%-18s %6.0f MB/s wall, %6.0f MB/s CPU (medians of %d)  %lld code units\n", way, median(wall),
                median(cpu), runs, static_cast<long long>(units));
}
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench-mbcscount FILE [ENCODING [RUNS]]\n");
        return 2;
    }
    const char *encoding = argc > 2 ? argv[2] : "GB18030";
    // A RUNS that is no number reads as 0 and is raised to 1, so median() gets at least one value.
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench-mbcscount: cannot read %s\n", argv[1]);
        return 1;
    }
    const QByteArray bytes = file.readAll();
    const MbcsStructure *structure = MbcsStructure::forConverterName(encoding);
    if (!structure) {
        std::fprintf(stderr, "bench-mbcscount: no byte structure for %s\n", encoding);
        return 1;
    }
    std::printf("%s, %lld bytes\n", encoding, static_cast<long long>(bytes.size()));
    measure("byte structure", runs, bytes.size(), [&] { return countByStructure(*structure, bytes); });
    measure("ICU decoding", runs, bytes.size(), [&] { return countByIcu(encoding, bytes, false); });
    measure("ICU with offsets", runs, bytes.size(), [&] { return countByIcu(encoding, bytes, true); });
    return 0;
}
