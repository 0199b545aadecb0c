// Detection of every prefix of a file: how many prefixes of at least MIN bytes
// each round decides as UTF-16 or UTF-32. bench/corpus-check.sh runs it over
// the samples that are neither UTF-16 nor UTF-32, where every such answer is wrong.
//
//   bench-detectprefixes MIN FILE...   prints per file: path, prefixes tried,
//                                      prefixes read as UTF-16/32, the shortest
//                                      such prefix (0: none); tab-separated
#include "textio/textencoding.h"
#include "textio/unicodeform.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench-detectprefixes MIN FILE...\n");
        return 2;
    }
    const int min = std::atoi(argv[1]);
    for (int a = 2; a < argc; ++a) {
        QFile file(QString::fromLocal8Bit(argv[a]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[a]);
            return 1;
        }
        const QByteArray bytes = file.readAll();
        long tried = 0;
        long wide = 0;
        long shortest = 0;
        for (qsizetype n = min; n <= bytes.size(); ++n) {
            TextEncoding found;
            if (detectEncoding(bytes.left(n), QString(), &found) < 0)
                return 1;
            ++tried;
            const UnicodeForm form = unicodeFormOf(found.codec);
            if (form == UnicodeForm::Utf16 || form == UnicodeForm::Utf32) {
                ++wide;
                if (shortest == 0)
                    shortest = long(n);
            }
        }
        std::printf("%s\t%ld\t%ld\t%ld\n", argv[a], tried, wide, shortest);
    }
    return 0;
}
