/*
 * Presents part of an open file as a device by adding the start offset to each seek and capping
 * each read at the end offset, working from the file's own position.
 */
#include "split/fileslice.h"

#include <QFile>

FileSlice::FileSlice(QFile &file, qint64 from, qint64 to) : m_file(file), m_from(from), m_to(qMax(from, to))
{
}

// Read only, and unbuffered: the reader's blocks go straight to the file.
bool FileSlice::open(OpenMode mode)
{
    if (mode != (ReadOnly | Unbuffered) && mode != ReadOnly)
        return false;
    return QIODevice::open(ReadOnly | Unbuffered) && m_file.seek(m_from);
}

bool FileSlice::seek(qint64 pos)
{
    if (pos < 0 || pos > size() || !m_file.seek(m_from + pos))
        return false;
    return QIODevice::seek(pos);
}

qint64 FileSlice::readData(char *data, qint64 maxSize)
{
    // With an end of 150 and the file at 140, a request for 64 bytes reads 10.
    const qint64 left = m_to - m_file.pos();
    if (left <= 0)
        return 0;
    return m_file.read(data, qMin(maxSize, left));
}

qint64 FileSlice::writeData(const char *data, qint64 maxSize)
{
    Q_UNUSED(data);
    Q_UNUSED(maxSize);
    return -1;
}
