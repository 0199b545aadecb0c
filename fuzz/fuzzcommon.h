#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Shared by the libFuzzer targets: a wrong result is reported like a crash, so
// that libFuzzer keeps the input that shows it.
#define FUZZ_CHECK(condition, what)                                                           \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, __FILE__, __LINE__); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

namespace fuzz {

// Takes option bytes from the front of the input; what is left is the file.
class Input
{
public:
    Input(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    uint8_t byte()
    {
        if (m_size == 0)
            return 0;
        --m_size;
        return *m_data++;
    }
    QByteArray rest() const { return QByteArray(reinterpret_cast<const char *>(m_data), qsizetype(m_size)); }

private:
    const uint8_t *m_data;
    size_t m_size;
};

// A scratch folder of this process, made once and emptied by the caller.
QString scratchDir();
// Starts Qt's core once (codecs and QFile need no event loop, but the locale codec does).
void initOnce();
bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);
void emptyDir(const QString &path);

} // namespace fuzz
