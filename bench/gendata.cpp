// Writes the benchmark inputs: the same bytes on every run for a given scale.
//
//   bench-gendata [--scale F] OUTDIR [log|novel|novel2x|crlf|join]...
//
// At scale 1: log.txt (1 GiB of ASCII log lines of 40 to 200 bytes), novel.txt
// (about 200 MiB of Chinese UTF-8 prose in 200,000 chapters "第N章 标题"),
// novel-gb18030.txt (the same text in GB18030), novel2x.txt (twice as many
// chapters, the first half equal to novel.txt), crlf.txt (100 MiB with CR LF
// line ends and runs of empty lines between sections), join-01.txt ...
// join-10.txt (100 MiB each; the even ones hold Chinese UTF-8).
// Plain C++ and glibc's iconv only, so that it builds and runs anywhere CI does.

#include <iconv.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// splitmix64: tiny, fast, and the same sequence on every platform.
struct Rng
{
    explicit Rng(uint64_t seed) : state(seed) {}
    uint64_t next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi].
    int range(int lo, int hi) { return lo + int(((next() >> 32) * uint64_t(hi - lo + 1)) >> 32); }
    // Each draw moves it on, so adding, dropping or reordering a draw changes everything a writer
    // generates after that point.
    uint64_t state;
};

// Buffered writer; large writes keep the generator disk-bound.
class Out
{
public:
    explicit Out(const std::string &path) : m_path(path), m_file(std::fopen(path.c_str(), "wb"))
    {
        if (!m_file) {
            std::fprintf(stderr, "bench-gendata: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
            std::exit(1);
        }
        m_buf.reserve(Chunk + 4096);
    }
    // Writes what is left below a full Chunk. The result of fclose is checked because the C
    // library may hold bytes back until then, so a full disk may show up only here.
    ~Out()
    {
        flush();
        if (std::fclose(m_file) != 0) {
            std::fprintf(stderr, "bench-gendata: cannot write %s\n", m_path.c_str());
            std::exit(1);
        }
    }
    void put(const char *data, size_t n)
    {
        m_buf.append(data, n);
        m_written += n;
        if (m_buf.size() >= Chunk)
            flush();
    }
    void put(const std::string &s) { put(s.data(), s.size()); }
    void put(char c) { put(&c, 1); }
    // Includes bytes still waiting in m_buf, so the writers can compare it with their target size
    // without flushing first.
    uint64_t written() const { return m_written; }

private:
    static constexpr size_t Chunk = 4 << 20;
    void flush()
    {
        if (!m_buf.empty() && std::fwrite(m_buf.data(), 1, m_buf.size(), m_file) != m_buf.size()) {
            std::fprintf(stderr, "bench-gendata: cannot write %s\n", m_path.c_str());
            std::exit(1);
        }
        m_buf.clear();
    }
    std::string m_path;
    FILE *m_file;
    std::string m_buf;
    uint64_t m_written = 0;
};

const char *const Words[] = {
    "request", "response", "user", "session", "cache", "miss", "hit", "timeout", "retry", "connect",
    "socket", "closed", "opened", "queue", "worker", "task", "done", "failed", "latency", "bytes",
    "payload", "header", "token", "expired", "refresh", "database", "query", "rows", "index", "scan",
    "commit", "rollback", "lock", "wait", "granted", "disk", "write", "read", "flush", "sync",
    "upstream", "downstream", "proxy", "route", "handler", "status", "ok", "error", "warning", "debug",
};
// INFO stands three times and so is drawn for half the lines on average. The names are padded to
// five characters to keep the columns aligned, and logLine() draws the index from a literal 0 to
// 5, which has to follow a change in length.
const char *const Levels[] = { "INFO ", "INFO ", "INFO ", "DEBUG", "WARN ", "ERROR" };

// Common characters of Chinese prose, each three bytes in UTF-8.
const char Hanzi[] =
    "的一是不了人我在有他这中大来上个国到说们为子和你地出道也时年得就那要下以生会自着去之过家学对可她里后小么心多天而能好"
    "都然没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头面公同三已老从动两长知民样现分将外但身些与高意进把法此"
    "实回二理美点月明其种声全工己话儿者向情部正名定女问力机给等几很业最间新什打便位因重被走电四门相次东政海口使教西再平真"
    "听世气信北少关并内加化由却代军产入先山五太水万市眼体别处总才场师书比住员九笑性通目华报立马命张活难神数件安表原车白应"
    "路期叫死常提感金何更反合放做系计或司利受光王果亲界及今京务制解各任至清物台象记边共风战干接它许八特觉望直服毛林题建南"
    "度统色字请交爱让认算论百吃义科怎元社术结六功指思非流每青管夫连远资队跟带花快条院变联言权往展该领传近留红治决周保达办"
    "运武半候七必城父强步完革深区即求品士转量空甚众技轻程告江语英基派满式李息写呢识极令黄德收脸钱党倒未持取设始版双历越史"
    "商千片容研像找友孩站广改议形委早房音火际则首单据导影失拿网香似斯专石若兵弟谁校读志飞观争究包组造落视济喜离虽坐集编宝"
    "谈府拉黑且随格尽剑讲布杀微怕母调局根曾准团段终乐切级克精哪官示冷域";

// One piece of Chinese text in both encodings.
struct Glyph
{
    std::string utf8;
    std::string gb;
};

class Chinese
{
public:
    Chinese()
    {
        m_iconv = iconv_open("GB18030", "UTF-8");
        if (m_iconv == iconv_t(-1)) {
            std::fprintf(stderr, "bench-gendata: iconv has no GB18030\n");
            std::exit(1);
        }
        // Cuts the table into three-byte characters; sizeof counts the closing zero, hence the -
        // 1. A character of another length in Hanzi would shift the cuts after it.
        for (size_t i = 0; i + 3 <= sizeof(Hanzi) - 1; i += 3)
            hanzi.push_back(make(std::string(Hanzi + i, 3)));
        comma = make("，");
        for (const char *p : { "。", "。", "。", "！", "？", "；" })
            stops.push_back(make(p));
        indent = make("　　");
        di = make("第");
        zhang = make("章");
        iconv_close(m_iconv);
    }
    std::vector<Glyph> hanzi;
    std::vector<Glyph> stops;
    Glyph comma, indent, di, zhang;

private:
    Glyph make(const std::string &utf8)
    {
        // GB18030 takes at most four bytes a character, so 16 are enough for the one or two
        // characters converted at a time.
        char out[16];
        char *in = const_cast<char *>(utf8.data());
        size_t inLeft = utf8.size();
        char *o = out;
        size_t outLeft = sizeof(out);
        if (iconv(m_iconv, &in, &inLeft, &o, &outLeft) == size_t(-1)) {
            std::fprintf(stderr, "bench-gendata: cannot convert to GB18030\n");
            std::exit(1);
        }
        return { utf8, std::string(out, size_t(o - out)) };
    }
    // Open only while the constructor runs; make() must not be called after that.
    iconv_t m_iconv;
};

// Appends to the UTF-8 text and, when asked for, to its GB18030 twin.
struct Twin
{
    std::string utf8;
    std::string gb;
    bool withGb = false;
    void add(const Glyph &g)
    {
        utf8 += g.utf8;
        if (withGb)
            gb += g.gb;
    }
    // ASCII has the same bytes in UTF-8 and GB18030, so one string serves both; other text has to
    // come as a Glyph.
    void add(const char *ascii)
    {
        utf8 += ascii;
        if (withGb)
            gb += ascii;
    }
};

// One paragraph of prose: indent, sentences of 6 to 30 characters, a line feed.
void paragraph(Rng &rng, const Chinese &zh, Twin &t, int sentences, const char *lineEnd)
{
    t.add(zh.indent);
    for (int s = 0; s < sentences; ++s) {
        const int n = rng.range(6, 30);
        for (int i = 0; i < n; ++i) {
            t.add(zh.hanzi[size_t(rng.range(0, int(zh.hanzi.size()) - 1))]);
            // A comma may follow the fifth character at the earliest, and not the last one, where
            // the stop comes. In a sentence of 6 characters that leaves i = 4 alone; the draw is
            // skipped for the others.
            if (i + 1 < n && i > 3 && rng.range(0, 9) == 0)
                t.add(zh.comma);
        }
        t.add(zh.stops[size_t(rng.range(0, int(zh.stops.size()) - 1))]);
    }
    t.add(lineEnd);
}

void writeNovel(const std::string &dir, const char *name, const char *gbName, long chapters)
{
    Chinese zh;
    // The seed does not depend on the number of chapters, and the GB18030 copy draws nothing, so a
    // longer novel begins with the bytes of a shorter one.
    Rng rng(0x4E6F76656CULL); // "Novel"
    Out out(dir + "/" + name);
    Out *gb = gbName ? new Out(dir + "/" + gbName) : nullptr;
    Twin t;
    t.withGb = gb != nullptr;
    for (long c = 1; c <= chapters; ++c) {
        t.utf8.clear();
        t.gb.clear();
        t.add(zh.di);
        t.add(std::to_string(c).c_str());
        t.add(zh.zhang);
        t.add(" ");
        const int titleLength = rng.range(2, 6);
        for (int i = 0; i < titleLength; ++i)
            t.add(zh.hanzi[size_t(rng.range(0, int(zh.hanzi.size()) - 1))]);
        t.add("\n");
        const int paragraphs = rng.range(3, 8);
        for (int p = 0; p < paragraphs; ++p)
            paragraph(rng, zh, t, rng.range(1, 5), "\n");
        out.put(t.utf8);
        if (gb)
            gb->put(t.gb);
    }
    // Its destructor writes the end of the file; without this the last part, still buffered, would
    // be lost. Null when no GB18030 copy was asked for.
    delete gb;
}

// An ASCII log line of exactly `length` bytes, line feed included.
void logLine(Rng &rng, uint64_t &clock, int length, std::string &line)
{
    clock += uint64_t(rng.range(0, 250));
    // Splits the milliseconds: a clock of 90061001 gives d = 2 and h = m = s = ms = 1. The day
    // wraps after 28, which keeps the date valid.
    const uint64_t ms = clock % 1000, s = (clock / 1000) % 60, m = (clock / 60000) % 60, h = (clock / 3600000) % 24,
                   d = 1 + (clock / 86400000) % 28;
    char prefix[64];
    const int n = std::snprintf(prefix, sizeof(prefix), "2024-03-%02u %02u:%02u:%02u.%03u %s [w-%02d] ", unsigned(d),
                                unsigned(h), unsigned(m), unsigned(s), unsigned(ms), Levels[rng.range(0, 5)],
                                rng.range(0, 31));
    line.assign(prefix, size_t(n));
    // One byte is kept for the line feed. The prefix has 37 bytes, so a length below 38 cuts into
    // it: 20 leaves 19 bytes, the date and the time to the second. A length below 2 is not
    // allowed, as line.back() needs a character.
    const size_t body = size_t(length - 1);
    while (line.size() < body) {
        if (rng.range(0, 4) == 0) {
            char num[24];
            const int k = std::snprintf(num, sizeof(num), "id=%u ", unsigned(rng.next() % 1000000));
            line.append(num, size_t(k));
        } else {
            line += Words[rng.range(0, int(sizeof(Words) / sizeof(*Words)) - 1)];
            line += ' ';
        }
    }
    // The loop may overshoot by part of a word; the cut brings the line to its exact length, and a
    // space left at the end becomes a dot.
    line.resize(body);
    if (line.back() == ' ')
        line.back() = '.';
    line += '\n';
}

void writeLog(const std::string &path, uint64_t bytes, uint64_t seed)
{
    Rng rng(seed);
    Out out(path);
    uint64_t clock = 0;
    std::string line;
    while (out.written() < bytes) {
        const uint64_t left = bytes - out.written();
        int length = rng.range(40, 200);
        // Keeps a remainder of under 40 bytes from being left over: with 150 bytes to go and a
        // length of 120, the line gets all 150. The file then has exactly the size asked for,
        // except that a target of 1 byte yields 2.
        if (left < uint64_t(length) + 40) // the last line takes the rest
            length = int(left < 2 ? 2 : left);
        logLine(rng, clock, length, line);
        out.put(line);
    }
}

// Log lines that carry Chinese messages: non-ASCII UTF-8 all through.
void writeMixed(const std::string &path, uint64_t bytes, uint64_t seed)
{
    Chinese zh;
    Rng rng(seed);
    Out out(path);
    uint64_t clock = 0;
    std::string line;
    Twin t;
    // The last line is not trimmed here, so the file may run past the target by part of a line.
    while (out.written() < bytes) {
        logLine(rng, clock, rng.range(40, 120), line);
        // The message goes on the same line, so the line feed comes off; paragraph() puts one back
        // at the end.
        line.pop_back();
        t.utf8 = line;
        t.utf8 += " | ";
        paragraph(rng, zh, t, rng.range(1, 2), "\n");
        out.put(t.utf8);
    }
}

// CR LF lines in sections of 50 to 500 lines, sections apart by 1 to 4 empty lines.
void writeCrlf(const std::string &path, uint64_t bytes)
{
    Rng rng(0x43524C46ULL); // "CRLF"
    Out out(path);
    uint64_t clock = 0;
    std::string line;
    long section = 0;
    while (out.written() < bytes) {
        char heading[48];
        const int n = std::snprintf(heading, sizeof(heading), "Section %ld\r\n", ++section);
        out.put(heading, size_t(n));
        const int lines = rng.range(50, 500);
        for (int i = 0; i < lines; ++i) {
            logLine(rng, clock, rng.range(20, 120), line);
            // The line feed becomes the CR and a new one follows, so lines are one byte longer
            // than asked for, 21 to 121.
            line.back() = '\r';
            line += '\n';
            out.put(line);
        }
        const int empty = rng.range(1, 4);
        for (int i = 0; i < empty; ++i)
            out.put("\r\n", 2);
    }
}

int usage()
{
    std::fprintf(stderr, "usage: bench-gendata [--scale F] OUTDIR [log|novel|novel2x|crlf|join]...\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    double scale = 1.0;
    std::string dir;
    std::vector<std::string> sets;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--scale" && i + 1 < argc) {
            // atof gives 0 for text that is no number; the negated test turns that away together
            // with negative values and NaN.
            scale = std::atof(argv[++i]);
            if (!(scale > 0))
                return usage();
        } else if (dir.empty() && arg[0] != '-') {
            // The first word without a leading dash is the directory, even if it reads "log";
            // names of sets count after it.
            dir = arg;
        } else if (arg == "log" || arg == "novel" || arg == "novel2x" || arg == "crlf" || arg == "join") {
            sets.push_back(arg);
        } else {
            return usage();
        }
    }
    if (dir.empty())
        return usage();
    if (sets.empty())
        sets = { "log", "novel", "novel2x", "crlf", "join" };

    const uint64_t MiB = 1 << 20;
    auto scaled = [scale](double amount) { return uint64_t(std::llround(amount * scale)); };
    for (const std::string &set : sets) {
        if (set == "log") {
            writeLog(dir + "/log.txt", scaled(1024.0 * MiB), 0x4C6F67ULL);
        } else if (set == "novel") {
            writeNovel(dir, "novel.txt", "novel-gb18030.txt", long(scaled(200000)));
        } else if (set == "novel2x") {
            // Doubled after rounding, to stay exactly twice the chapters of novel.txt: at scale
            // 0.000003, 0.6 rounds to 1 and gives 2, while doubling first would give 1.2 and so 1.
            writeNovel(dir, "novel2x.txt", nullptr, long(2 * scaled(200000)));
        } else if (set == "crlf") {
            writeCrlf(dir + "/crlf.txt", scaled(100.0 * MiB));
        } else {
            for (int i = 1; i <= 10; ++i) {
                char name[32];
                std::snprintf(name, sizeof(name), "/join-%02d.txt", i);
                // The file number is part of the seed, so files of the same kind differ in
                // content.
                if (i % 2)
                    writeLog(dir + name, scaled(100.0 * MiB), 0x4A6F696EULL + uint64_t(i));
                else
                    writeMixed(dir + name, scaled(100.0 * MiB), 0x4A6F696EULL + uint64_t(i));
            }
        }
    }
    return 0;
}
