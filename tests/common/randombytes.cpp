/*
 * Draws random choices and byte strings from the caller's generator, so the same seed gives the
 * same data. The lists given to pick must not be empty.
 */
#include "randombytes.h"

QString pick(QRandomGenerator &random, const QStringList &from)
{
    return from.at(int(random.bounded(int(from.size()))));
}

QByteArray pick(QRandomGenerator &random, const QList<QByteArray> &from)
{
    return from.at(int(random.bounded(int(from.size()))));
}

QByteArray randomBytes(QRandomGenerator &random, int count)
{
    static const QList<QByteArray> pieces {
        "a", "\n", "\r", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xC3\xA9", "\x80", "\xE4\xB8", "\xF0\x9F",
        "\xC0\x80", "\xED\xA0\x80", "\xFF", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", "\xF4\x90\x80\x80",
        "\xE0\x80\x80", "\xC2", "\xD8", "\xDC", QByteArray(1, '\0'), "\x81\x30", "\x84\x31\x95\x33", "\x1B$B",
        "a run of ASCII longer than sixteen bytes",
    };
    // count is the number of pieces, not bytes: the longest piece has 40 bytes, so a count of 2
    // gives 2 to 80. About one draw in three is a single random byte instead of a listed piece.
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += random.bounded(3) == 0 ? QByteArray(1, char(random.bounded(256)))
                                        : pieces.at(int(random.bounded(int(pieces.size()))));
    return bytes;
}
