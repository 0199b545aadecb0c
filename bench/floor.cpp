// The file-creation floor of a chapter split: the same pieces as a split at
// every "第<digits>章" (the chapter line at the start of its part), found with a
// plain byte search in UTF-8 and written with open/write/close, one file each.
// Nothing is decoded, checked or buffered beyond the input itself, so the time
// left is what reading the input and creating the files costs at least.
//
//   bench-floor INPUT OUTDIR      prints the number of files written
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {
const char Chapter[] = "\xE7\xAC\xAC"; // 第
const char Mark[] = "\xE7\xAB\xA0";    // 章

// Where the next "第<digits>章" starts at or after `from`, or `end`.
const char *nextChapter(const char *from, const char *end)
{
    for (const char *p = from; p < end;) {
        const void *hit = memmem(p, size_t(end - p), Chapter, 3);
        if (!hit)
            return end;
        const char *at = static_cast<const char *>(hit);
        const char *q = at + 3;
        while (q < end && *q >= '0' && *q <= '9')
            ++q;
        if (q > at + 3 && end - q >= 3 && std::memcmp(q, Mark, 3) == 0)
            return at;
        p = at + 3;
    }
    return end;
}

bool writePiece(const std::string &path, const char *bytes, size_t n)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
        return false;
    while (n > 0) {
        const ssize_t w = ::write(fd, bytes, n);
        if (w <= 0) {
            ::close(fd);
            return false;
        }
        bytes += w;
        n -= size_t(w);
    }
    return ::close(fd) == 0;
}
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench-floor INPUT OUTDIR\n");
        return 2;
    }
    const int fd = ::open(argv[1], O_RDONLY);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const size_t size = size_t(st.st_size);
    const char *data = size ? static_cast<const char *>(::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0)) : "";
    if (data == MAP_FAILED) {
        std::perror("mmap");
        return 1;
    }
    const char *const end = data + size;
    const std::string prefix = std::string(argv[2]) + "/floor.";
    long files = 0;
    const char *start = data;
    // The first piece is the text before the first chapter, empty when the
    // input opens with one (as the split's first part is then).
    for (bool first = true; first || start < end; first = false) {
        // A chapter at start opens this piece: the next cut comes after it.
        const char *cut = nextChapter(first ? start : start + 1, end);
        char number[24];
        std::snprintf(number, sizeof number, "%06ld", ++files);
        if (!writePiece(prefix + number + ".txt", start, size_t(cut - start))) {
            std::perror("write");
            return 1;
        }
        start = cut;
    }
    std::printf("%ld\n", files);
    return 0;
}
